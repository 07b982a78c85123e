#include <algorithm>

#include "jar32/exitcodes.h"
#include "jar32/internal.h"
#include "platform/win32/paths.h"

namespace jar32 {

std::string ListingFolder(const std::string& member)
{
    std::size_t slash = member.rfind('\\');
    return slash == std::string::npos ? std::string("\\") : member.substr(0, slash + 1);
}

std::string LeafName(const std::string& member)
{
    std::size_t slash = member.rfind('\\');
    return slash == std::string::npos ? member : member.substr(slash + 1);
}

std::vector<std::string> SplitName(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

bool ExcludedName(const std::vector<std::string>& excludes, const std::string& memberName)
{
    for (const std::string& x : excludes) {
        if (x.empty())
            continue;
        bool hasFolder = x.find('\\') != std::string::npos;
        if (win32::WildcardMatch(x, hasFolder ? memberName : LeafName(memberName)))
            return true;
    }
    return false;
}

Selection::Selection(const std::vector<std::string>& names, const std::vector<std::string>& excludes)
    : excludes_(excludes)
{
    for (const std::string& n : names) {
        if (n == "*" || n == "*.*" || n == "\\*" || n == "\\*.*")
            all_ = true;
        patterns_.push_back(Pattern{n});
    }
    if (names.empty())
        all_ = true;
}

bool Selection::Matches(const std::string& pattern, const format::Member& m) const
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    bool rooted = !pattern.empty() && pattern[0] == '\\';
    std::string p = rooted ? pattern.substr(1) : pattern;
    if (p.empty())
        return false;
    if (!HasWildcard(p)) {
        // A name without wildcards is that one member, compared byte for byte as Linux names
        // are: the file "docs" never takes the folder "docs\" along, nor "a.txt" the member
        // "A.txt". Only a name ending in "\" names a folder: the folder and what lies in it.
        if (p.back() != '\\')
            return m.name == p;
        if (m.kind == format::Kind::Folder && m.name.size() + 1 == p.size() &&
            p.compare(0, m.name.size(), m.name) == 0)
            return true;
        return m.name.compare(0, p.size(), p) == 0;
    }
    bool memberInRoot = m.name.find('\\') == std::string::npos;
    if (p.find('\\') != std::string::npos)
        return win32::WildcardMatch(p, m.name);
    if (rooted)
        return memberInRoot && win32::WildcardMatch(p, m.name);
    return win32::WildcardMatch(p, LeafName(m.name));
}

bool Selection::Picks(const format::Member& m) const
{
    if (ExcludedName(excludes_, m.name))
        return false;
    bool picked = all_;
    for (const Pattern& p : patterns_) {
        if (Matches(p.text, m)) {
            p.used = true;
            picked = true;
        }
    }
    return picked;
}

std::vector<std::string> Selection::Unused() const
{
    std::vector<std::string> unused;
    for (const Pattern& p : patterns_)
        if (!p.used)
            unused.push_back(p.text);
    return unused;
}

std::string ArchiveLinuxPath(const std::string& windowsName)
{
    if (windowsName.empty())
        throw Failure(BadParameters, "No archive name given");
    std::optional<std::string> path = win32::ToLinuxPath(windowsName);
    if (!path)
        throw Failure(CannotOpen, "Cannot open archive " + windowsName + ": no such drive or folder");
    return *path;
}

std::optional<std::string> ResolvePassword(const Options& options, Console& console)
{
    if (!options.password)
        return std::nullopt;
    std::string password = *options.password;
    if (password == "?")
        password = console.AskPassword("Password: ");
    if (password.empty())
        throw Failure(BadParameters, "No password entered.");
    return password;
}

} // namespace jar32
