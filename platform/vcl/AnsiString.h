// AnsiString: the class library's 8-bit string, over std::string holding UTF-8.
//
// Positions count from 1 and lengths are in bytes, as the class library counts them. The class
// converts implicitly from const char*, std::string, char and integers (an integer becomes its
// decimal text), but never implicitly to std::string or const char*: use c_str() or str().
// Comparisons are byte-wise and case-sensitive.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* text) : s_(text ? text : "") {}
    AnsiString(const char* text, int length);
    AnsiString(const std::string& text) : s_(text) {}
    AnsiString(std::string&& text) noexcept : s_(std::move(text)) {}
    explicit AnsiString(std::string_view text) : s_(text) {}
    AnsiString(char c) : s_(1, c) {}
    // Any integer type but char and bool: its decimal text ("-12").
    template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>) AnsiString(T value) : s_(std::to_string(value))
    {
    }

    const char* c_str() const noexcept { return s_.c_str(); }
    const char* data() const noexcept { return s_.data(); }
    const std::string& str() const noexcept { return s_; }
    std::string& str() noexcept { return s_; }

    int Length() const noexcept { return static_cast<int>(s_.size()); }
    bool IsEmpty() const noexcept { return s_.empty(); }

    // 1-based; an index outside 1..Length() raises ERangeError.
    char& operator[](int index);
    char operator[](int index) const;

    // The text from position start, count bytes long, holding what exists there: a start below 1
    // counts as 1, a start past the end or a negative count gives "", a count past the end stops
    // at the end.
    AnsiString SubString(int start, int count) const;
    // Position of the first occurrence of sub (case-sensitive), 0 when absent or when sub is "".
    int Pos(const AnsiString& sub) const;
    // Position of the last byte of this string that is one of delimiters, 0 when none is.
    int LastDelimiter(const AnsiString& delimiters) const;

    // Blanks and control characters (bytes up to 0x20) removed at both ends, the start or the end.
    AnsiString Trim() const;
    AnsiString TrimLeft() const;
    AnsiString TrimRight() const;
    // ASCII letters only; other bytes (UTF-8 sequences included) stay as they are.
    AnsiString LowerCase() const;
    AnsiString UpperCase() const;

    // The class library's integer conversion (see StrToInt): raises EConvertError when the text
    // is not an integer.
    int ToInt() const;
    int ToIntDef(int defaultValue) const;

    // Inserts str before position index (1-based; past the end appends, below 1 prepends).
    AnsiString& Insert(const AnsiString& str, int index);
    // Removes count bytes from position index; out-of-range parts are ignored.
    AnsiString& Delete(int index, int count);

    AnsiString& operator+=(const AnsiString& rhs)
    {
        s_ += rhs.s_;
        return *this;
    }

private:
    std::string s_;
};

// Non-members at namespace scope, so that both sides convert ("text" + s, a property + "text").
inline AnsiString operator+(const AnsiString& a, const AnsiString& b)
{
    AnsiString r(a);
    r += b;
    return r;
}
inline bool operator==(const AnsiString& a, const AnsiString& b) noexcept
{
    return a.str() == b.str();
}
inline std::strong_ordering operator<=>(const AnsiString& a, const AnsiString& b) noexcept
{
    return a.str().compare(b.str()) <=> 0;
}

// For test output and diagnostics.
std::ostream& operator<<(std::ostream& os, const AnsiString& s);

template <> struct std::hash<AnsiString> {
    std::size_t operator()(const AnsiString& s) const noexcept { return std::hash<std::string>{}(s.str()); }
};
