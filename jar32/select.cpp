#include <algorithm>

#include "jar32/exitcodes.h"
#include "jar32/internal.h"
#include "platform/win32/paths.h"

namespace jar32 {

// "a\b.txt" gives "a\", and a member in the root gives "\".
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

namespace {

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x01 && byte <= 0x1F;
}

} // namespace

std::string ShownName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        out += IsControl(c) ? win32::EscapeName(std::string_view(&c, 1)) : std::string(1, c);
    return out;
}

bool HasControlCharacter(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), IsControl);
}

// Empty parts are kept: "a\\b" with two backslashes gives "a", "" and "b", and an empty name gives
// one empty part.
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

Exclusions::Exclusions(const std::vector<std::string>& patterns)
{
    for (const std::string& x : patterns) {
        if (x.empty())
            continue;
        const bool path = x.find('\\') != std::string::npos;
        if (HasWildcard(x))
            (path ? wildPaths_ : wildLeaves_).push_back(x);
        else
            (path ? paths_ : leaves_).insert(win32::WildcardKey(x));
    }
}

bool Exclusions::Excludes(const std::string& memberName) const
{
    const std::string leaf = LeafName(memberName);
    if (!leaves_.empty() && leaves_.count(win32::WildcardKey(leaf)))
        return true;
    if (!paths_.empty() && paths_.count(win32::WildcardKey(memberName)))
        return true;
    for (const std::string& x : wildLeaves_)
        if (win32::WildcardMatch(x, leaf))
            return true;
    for (const std::string& x : wildPaths_)
        if (win32::WildcardMatch(x, memberName))
            return true;
    return false;
}

Selection::Selection(const std::vector<std::string>& names, const std::vector<std::string>& excludes)
    : excludes_(excludes)
{
    for (const std::string& n : names) {
        if (n == "*" || n == "*.*" || n == "\\*" || n == "\\*.*")
            all_ = true;
        const std::size_t index = patterns_.size();
        patterns_.push_back(Pattern{n});
        if (HasWildcard(n)) {
            wild_.push_back(index);
            continue;
        }
        // "\docs\a.txt" and "docs\a.txt" are one name; "\" alone names nothing.
        std::string p = !n.empty() && n[0] == '\\' ? n.substr(1) : n;
        if (p.empty())
            continue;
        // A name without wildcards is that one member, compared byte for byte as Linux names are:
        // the file "docs" never takes the folder "docs\" along, nor "a.txt" the member "A.txt".
        // Only a name ending in "\" names a folder: the folder and what lies in it.
        if (p.back() != '\\') {
            exact_[p].push_back(index);
            continue;
        }
        p.pop_back();
        if (folderLengths_.size() <= p.size())
            folderLengths_.resize(p.size() + 1, false);
        folderLengths_[p.size()] = true;
        folders_[p].push_back(index);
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
    bool memberInRoot = m.name.find('\\') == std::string::npos;
    if (p.find('\\') != std::string::npos)
        return win32::WildcardMatch(p, m.name);
    if (rooted)
        return memberInRoot && win32::WildcardMatch(p, m.name);
    return win32::WildcardMatch(p, LeafName(m.name));
}

bool Selection::Use(const Index& index, const std::string& key) const
{
    auto it = index.find(key);
    if (it == index.end())
        return false;
    for (std::size_t i : it->second)
        patterns_[i].used = true;
    return true;
}

bool Selection::Picks(const format::Member& m) const
{
    if (excludes_.Excludes(m.name))
        return false;
    bool picked = all_;
    for (std::size_t i : wild_) {
        if (Matches(patterns_[i].text, m)) {
            patterns_[i].used = true;
            picked = true;
        }
    }
    if (!exact_.empty() && Use(exact_, m.name))
        picked = true;
    if (m.kind == format::Kind::Folder && !folders_.empty() && Use(folders_, m.name))
        picked = true;
    // Every folder the member lies in, for the lengths that some name has.
    for (std::size_t at = m.name.find('\\'); at != std::string::npos && at < folderLengths_.size();
         at = m.name.find('\\', at + 1)) {
        if (folderLengths_[at] && Use(folders_, m.name.substr(0, at)))
            picked = true;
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

// No value means no password option was given; an empty password is refused, never returned.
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
