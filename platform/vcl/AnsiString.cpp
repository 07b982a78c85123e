#include "platform/vcl/AnsiString.h"

#include <algorithm>
#include <ostream>

#include "platform/vcl/SysUtils.h"
#include "platform/win32/pathparts.h"

namespace {
bool IsTrimmed(char c)
{
    // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as negative
    // and trim them as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}
} // namespace

AnsiString::AnsiString(const char* text, int length)
{
    if (text && length > 0)
        s_.assign(text, static_cast<std::size_t>(length));
}

char& AnsiString::operator[](int index)
{
    if (index < 1 || index > Length())
        throw ERangeError("String index out of range (" + std::to_string(index) + ")");
    return s_[static_cast<std::size_t>(index - 1)];
}

char AnsiString::operator[](int index) const
{
    if (index < 1 || index > Length())
        throw ERangeError("String index out of range (" + std::to_string(index) + ")");
    return s_[static_cast<std::size_t>(index - 1)];
}

AnsiString AnsiString::SubString(int start, int count) const
{
    // Raising start leaves count alone: on "abc", SubString(0, 2) gives "ab".
    if (start < 1)
        start = 1;
    // A start past the end must return here, because substr throws for an offset beyond the size;
    // a count that is too long it shortens itself.
    if (count < 0 || start > Length())
        return {};
    const auto from = static_cast<std::size_t>(start - 1);
    return AnsiString(s_.substr(from, static_cast<std::size_t>(count)));
}

int AnsiString::Pos(const AnsiString& sub) const
{
    if (sub.s_.empty())
        return 0;
    const auto at = s_.find(sub.s_);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

int AnsiString::LastDelimiter(const AnsiString& delimiters) const
{
    if (delimiters.s_.empty())
        return 0;
    const auto at = s_.find_last_of(delimiters.s_);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

AnsiString AnsiString::TrimLeft() const
{
    const auto first = std::find_if_not(s_.begin(), s_.end(), IsTrimmed);
    return AnsiString(std::string(first, s_.end()));
}

AnsiString AnsiString::TrimRight() const
{
    // base() points just past the last byte kept; for a text of blanks only it equals begin(),
    // giving "".
    const auto last = std::find_if_not(s_.rbegin(), s_.rend(), IsTrimmed).base();
    return AnsiString(std::string(s_.begin(), last));
}

AnsiString AnsiString::Trim() const
{
    return TrimLeft().TrimRight();
}

AnsiString AnsiString::LowerCase() const
{
    return AnsiString(win32::AsciiLowerCase(s_));
}

AnsiString AnsiString::UpperCase() const
{
    return AnsiString(win32::AsciiUpperCase(s_));
}

int AnsiString::ToInt() const
{
    return StrToInt(*this);
}

int AnsiString::ToIntDef(int defaultValue) const
{
    return StrToIntDef(*this, defaultValue);
}

AnsiString& AnsiString::Insert(const AnsiString& str, int index)
{
    // For "abc" the range is 1 to 4, so index 9 becomes 4 and appends, and index 0 becomes 1 and
    // prepends.
    const int at = std::clamp(index, 1, Length() + 1);
    s_.insert(static_cast<std::size_t>(at - 1), str.s_);
    return *this;
}

AnsiString& AnsiString::Delete(int index, int count)
{
    // erase throws for an offset beyond the size, and a negative count would turn into a huge
    // unsigned one; a count past the end just erases to the end.
    if (index < 1 || index > Length() || count <= 0)
        return *this;
    s_.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
    return *this;
}

std::ostream& operator<<(std::ostream& os, const AnsiString& s)
{
    return os << s.str();
}
