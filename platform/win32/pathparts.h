// The pieces of a path, for the layer and jar32 alike: the folder and name parts of a Linux path,
// "." and "..", ASCII case folding and cutting a UTF-8 name to a length. One home each, so every
// caller splits, folds and cuts the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// The folder part of a Linux path: everything before its last '/', "/" for a name right under the
// root, and "." for a bare name ("/a/b" -> "/a", "/a" -> "/", "a" -> ".").
std::string LinuxFolderOf(std::string_view path);

// The name part of a Linux path: everything after its last '/', the whole path when it has none.
std::string LinuxNameOf(std::string_view path);

// True for "." and "..", the entries of a folder that stand for itself and its parent.
bool IsDotOrDotDot(std::string_view name);

// Resolves one component of a lexical path onto the components before it: true when it was "."
// (left out) or ".." (takes the last one back, and nothing above the first: ".." stops at a root).
// Any other component is the caller's to add.
bool TakeDots(std::vector<std::string>& parts, std::string_view part);

// ASCII case folding: 'A'-'Z' and 'a'-'z' only, whatever the locale, so UTF-8 and every other byte
// stay as they are (drive letters, key and value names, extensions, command words).
constexpr char AsciiLower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);
// Equal but for ASCII case.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) noexcept;

// The length of text cut to at most max bytes at the start of a UTF-8 character, so that a name
// or text cut to a fixed field ends in no broken character; text.size() when it fits.
std::size_t Utf8CutLength(std::string_view text, std::size_t max) noexcept;

} // namespace win32
