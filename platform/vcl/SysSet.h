// The class library's small sets of enumeration values: `TShiftState() << ssCtrl << ssShift`,
// `Shift.Contains(ssCtrl)`. Values must lie in 0..63.
#pragma once

#include <cstdint>
#include <initializer_list>

// Value v is bit v of one 64-bit word, so adding a value twice or removing an absent one changes
// nothing.
template <class E> class Set {
public:
    constexpr Set() noexcept = default;
    constexpr Set(std::initializer_list<E> values) noexcept
    {
        for (E v : values)
            bits_ |= Bit(v);
    }

    // Changes this set and returns it, so calls chain; operator+ builds a new set instead.
    constexpr Set& operator<<(E v) noexcept
    {
        bits_ |= Bit(v);
        return *this;
    }
    constexpr Set& operator>>(E v) noexcept
    {
        bits_ &= ~Bit(v);
        return *this;
    }
    constexpr bool Contains(E v) const noexcept { return (bits_ & Bit(v)) != 0; }
    constexpr bool Empty() const noexcept { return bits_ == 0; }
    constexpr void Clear() noexcept { bits_ = 0; }

    constexpr Set operator+(const Set& o) const noexcept { return FromBits(bits_ | o.bits_); }
    constexpr Set operator*(const Set& o) const noexcept { return FromBits(bits_ & o.bits_); }
    // {0, 1, 3} is binary 1011; taking away {1}, binary 0010, leaves 1001, which is {0, 3}.
    constexpr Set operator-(const Set& o) const noexcept { return FromBits(bits_ & ~o.bits_); }
    constexpr bool operator==(const Set& o) const noexcept = default;

    constexpr std::uint64_t Bits() const noexcept { return bits_; }
    static constexpr Set FromBits(std::uint64_t bits) noexcept
    {
        Set s;
        s.bits_ = bits;
        return s;
    }

private:
    // The one must be 64 bits wide to reach values above 31; a shift by 64 or more is undefined.
    static constexpr std::uint64_t Bit(E v) noexcept { return std::uint64_t{1} << static_cast<unsigned>(v); }
    std::uint64_t bits_ = 0;
};
