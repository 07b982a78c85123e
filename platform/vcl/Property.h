// Properties that read and write like the class library's: `list->Count`, `list->Text = "a"`.
//
// A property is a member object that holds its owner's `this` and calls the owner's getter (and
// setter) member functions, named as template arguments:
//
//     class TStrings {
//         int GetCount() const;
//         AnsiString GetText() const;
//         void SetText(const AnsiString&);
//     public:
//         Property<&TStrings::GetCount> Count{this};                      // read-only
//         Property<&TStrings::GetText, &TStrings::SetText> Text{this};   // read-write
//     };
//
// Reading converts to the value type; members of a class-typed value are reached with `->`
// (`list->Text->Length()`) or through `Get()`. A getter may be virtual. Properties cannot be
// copied (they belong to their owner); assigning one property to another copies the value.
#pragma once

#include <type_traits>
#include <utility>

namespace vcl_detail {
template <class> struct Getter;
template <class C, class R> struct Getter<R (C::*)() const> {
    using Owner = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R> struct Getter<R (C::*)() const noexcept> : Getter<R (C::*)() const> {
};

template <class V> struct Arrow {
    V value;
    const V* operator->() const { return &value; }
};
} // namespace vcl_detail

template <auto GetFn, auto SetFn = nullptr> class Property {
    using Traits = vcl_detail::Getter<decltype(GetFn)>;
    using Owner = typename Traits::Owner;
    static constexpr bool writable = !std::is_same_v<decltype(SetFn), std::nullptr_t>;

public:
    using Value = typename Traits::Value;

    explicit Property(Owner* owner) noexcept : owner_(owner) {}
    Property(const Property&) = delete;

    Value Get() const { return (owner_->*GetFn)(); }
    operator Value() const { return Get(); }
    vcl_detail::Arrow<Value> operator->() const requires std::is_class_v<Value> { return {Get()}; }

    template <class U>
    requires writable && std::is_convertible_v<U&&, Value> Property& operator=(U&& value)
    {
        (owner_->*SetFn)(Value(std::forward<U>(value)));
        return *this;
    }
    Property& operator=(const Property& other) requires writable
    {
        (owner_->*SetFn)(other.Get());
        return *this;
    }
    template <class U>
    requires writable Property& operator+=(U&& value)
    {
        (owner_->*SetFn)(Value(Get() + std::forward<U>(value)));
        return *this;
    }

private:
    Owner* owner_;
};

namespace vcl_detail {
template <class> struct IndexedGetter;
template <class C, class R> struct IndexedGetter<R (C::*)(int) const> {
    using Owner = C;
    using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct IndexedGetter<R (C::*)(int) const noexcept> : IndexedGetter<R (C::*)(int) const> {
};

// What a writable indexed property hands out for a class-typed value: a copy of the element that
// also writes back when it is assigned to (`list->Strings[2] = "x"`, `+=`). Members of the value
// act on the copy, as they do on the class library's. Keep a read in a variable of the value type
// (`AnsiString s = list->Strings[0];`), not in `auto`, which would keep the write-back.
template <class Owner, class V, auto SetFn> class IndexedRef : public V {
public:
    IndexedRef(Owner* owner, int index, V value) : V(std::move(value)), owner_(owner), index_(index) {}
    IndexedRef(const IndexedRef&) = default;

    template <class U>
    requires std::is_convertible_v<U&&, V> IndexedRef& operator=(U&& value)
    {
        V v(std::forward<U>(value));
        (owner_->*SetFn)(index_, v);
        static_cast<V&>(*this) = std::move(v);
        return *this;
    }
    IndexedRef& operator=(const IndexedRef& other) { return *this = static_cast<const V&>(other); }
    template <class U> IndexedRef& operator+=(U&& value)
    {
        return *this = V(static_cast<const V&>(*this) + std::forward<U>(value));
    }

private:
    Owner* owner_;
    int index_;
};

// The same for a value that is not a class (a flag, a number, a pointer): converts to the value
// and writes back when assigned to.
template <class Owner, class V, auto SetFn> class IndexedScalarRef {
public:
    IndexedScalarRef(Owner* owner, int index, V value) : value_(value), owner_(owner), index_(index) {}
    IndexedScalarRef(const IndexedScalarRef&) = default;
    operator V() const { return value_; }
    IndexedScalarRef& operator=(V value)
    {
        (owner_->*SetFn)(index_, value);
        value_ = value;
        return *this;
    }
    IndexedScalarRef& operator=(const IndexedScalarRef& other) { return *this = other.value_; }

private:
    V value_;
    Owner* owner_;
    int index_;
};
} // namespace vcl_detail

// An indexed property: `Components[i]`, `Strings[i]`. The getter takes the index; the optional
// setter takes the index and the new value. Range checks belong to the owner's getter and setter.
template <auto GetFn, auto SetFn = nullptr> class IndexedProperty {
    using Traits = vcl_detail::IndexedGetter<decltype(GetFn)>;
    using Owner = typename Traits::Owner;
    static constexpr bool writable = !std::is_same_v<decltype(SetFn), std::nullptr_t>;

public:
    using Value = typename Traits::Value;

    explicit IndexedProperty(Owner* owner) noexcept : owner_(owner) {}
    IndexedProperty(const IndexedProperty&) = delete;
    IndexedProperty& operator=(const IndexedProperty&) = delete;

    Value operator[](int index) const requires(!writable) { return (owner_->*GetFn)(index); }
    vcl_detail::IndexedRef<Owner, Value, SetFn> operator[](int index) const
        requires(writable&& std::is_class_v<Value>)
    {
        return {owner_, index, (owner_->*GetFn)(index)};
    }
    vcl_detail::IndexedScalarRef<Owner, Value, SetFn> operator[](int index) const
        requires(writable && !std::is_class_v<Value>)
    {
        return {owner_, index, (owner_->*GetFn)(index)};
    }

private:
    Owner* owner_;
};
