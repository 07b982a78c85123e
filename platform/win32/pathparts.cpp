#include "platform/win32/pathparts.h"

namespace win32 {

std::string LinuxFolderOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string LinuxNameOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsDotOrDotDot(std::string_view name)
{
    return name == "." || name == "..";
}

bool TakeDots(std::vector<std::string>& parts, std::string_view part)
{
    if (part == ".")
        return true;
    if (part != "..")
        return false;
    if (!parts.empty())
        parts.pop_back();
    return true;
}

std::string AsciiLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

std::string AsciiUpperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

std::size_t Utf8CutLength(std::string_view text, std::size_t max) noexcept
{
    if (text.size() <= max)
        return text.size();
    std::size_t keep = max;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep; // a continuation byte: the character began before it
    return keep;
}

} // namespace win32
