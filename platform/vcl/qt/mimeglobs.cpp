#include "platform/vcl/qt/mimeglobs.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <tuple>

#include "platform/win32/pathparts.h"

namespace vcl_qt {

namespace {

bool HasWildcard(std::string_view s)
{
    return s.find_first_of("*?[") != std::string_view::npos;
}

std::chrono::system_clock::time_point Stamp(const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                 std::chrono::nanoseconds(st.st_mtim.tv_nsec));
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

MimeGlobs::MimeGlobs(std::vector<std::string> files) : files_(std::move(files))
{
    std::vector<std::string> dropped; // types whose patterns a more important file dropped
    int order = 0;
    for (const auto& file : files_) {
        stamps_.push_back(Stamp(file));
        Read(file, dropped, order);
    }
}

void MimeGlobs::Read(const std::string& file, std::vector<std::string>& dropped, int& order)
{
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> droppedHere;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // weight:type:pattern[:flags[:...]]
        auto fields = Split(line, ':');
        if (fields.size() < 3 || fields[2].empty())
            continue;
        const std::string& type = fields[1];
        if (fields[2] == "__NOGLOBS__") {
            droppedHere.push_back(type);
            continue;
        }
        if (std::find(dropped.begin(), dropped.end(), type) != dropped.end())
            continue;
        char* end = nullptr;
        long weight = std::strtol(fields[0].c_str(), &end, 10);
        if (end == fields[0].c_str())
            continue;
        bool caseSensitive = false;
        if (fields.size() > 3)
            for (const auto& flag : Split(fields[3], ','))
                caseSensitive = caseSensitive || flag == "cs";
        Glob glob{static_cast<int>(weight), static_cast<int>(fields[2].size()), order++, type};
        Add(fields[2], caseSensitive, std::move(glob));
    }
    dropped.insert(dropped.end(), droppedHere.begin(), droppedHere.end());
}

void MimeGlobs::Add(std::string pattern, bool caseSensitive, Glob glob)
{
    if (!caseSensitive)
        pattern = win32::AsciiLowerCase(pattern);
    int table = caseSensitive ? 1 : 0;
    std::string_view rest(pattern);
    if (!HasWildcard(pattern)) {
        literal_[table][pattern].push_back(std::move(glob));
    } else if (rest[0] == '*' && !HasWildcard(rest.substr(1))) {
        if (rest.size() > 1 && rest[1] == '.')
            extension_[table][std::string(rest.substr(1))].push_back(std::move(glob));
        else
            endings_.push_back({std::string(rest.substr(1)), caseSensitive, std::move(glob)});
    } else if (rest.back() == '*' && !HasWildcard(rest.substr(0, rest.size() - 1))) {
        prefixes_.push_back({std::string(rest.substr(0, rest.size() - 1)), caseSensitive, std::move(glob)});
    } else {
        others_.push_back({std::move(pattern), caseSensitive, std::move(glob)});
    }
}

std::string_view MimeGlobs::Match(std::string_view name) const
{
    if (name.empty())
        return {};
    const std::string lower = win32::AsciiLowerCase(name);
    const std::string_view names[2] = {lower, name};
    // The best so far: the heaviest, then the longest pattern, then one that matched the case
    // exactly (so "*.c" for C beats the "*.C" for C++ that also matches in any case), then the
    // first read.
    const Glob* best = nullptr;
    bool bestExact = false;
    auto consider = [&](const Glob& g, bool exact) {
        auto key = [](const Glob& x, bool e) { return std::tuple(x.weight, x.length, e, -x.order); };
        if (!best || key(g, exact) > key(*best, bestExact)) {
            best = &g;
            bestExact = exact;
        }
    };
    auto considerAll = [&](const Table& table, std::string_view key, bool exact) {
        if (auto it = table.find(key); it != table.end())
            for (const Glob& g : it->second)
                consider(g, exact);
    };
    for (int t = 0; t < 2; ++t) {
        std::string_view n = names[t];
        considerAll(literal_[t], n, t == 1);
        for (std::size_t dot = n.find('.'); dot != std::string_view::npos; dot = n.find('.', dot + 1))
            considerAll(extension_[t], n.substr(dot), t == 1);
    }
    for (const Pattern& p : endings_) {
        std::string_view n = names[p.caseSensitive ? 1 : 0];
        if (n.size() >= p.text.size() && n.substr(n.size() - p.text.size()) == p.text)
            consider(p.glob, p.caseSensitive);
    }
    for (const Pattern& p : prefixes_) {
        std::string_view n = names[p.caseSensitive ? 1 : 0];
        if (n.substr(0, p.text.size()) == p.text)
            consider(p.glob, p.caseSensitive);
    }
    if (!others_.empty()) {
        const std::string original(name);
        for (const Pattern& p : others_)
            if (::fnmatch(p.text.c_str(), p.caseSensitive ? original.c_str() : lower.c_str(), 0) == 0)
                consider(p.glob, p.caseSensitive);
    }
    return best ? std::string_view(best->type) : std::string_view();
}

std::vector<std::string> MimeGlobs::DatabaseFiles()
{
    std::vector<std::string> files;
    auto add = [&](const std::string& dataDir) {
        if (!dataDir.empty() && dataDir[0] == '/')
            files.push_back(dataDir + "/mime/globs2");
    };
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        add(home);
    else if (const char* h = std::getenv("HOME"); h && *h)
        add(std::string(h) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    for (const auto& d : Split(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ':'))
        add(d);
    return files;
}

const MimeGlobs& MimeGlobs::Current()
{
    static std::unique_ptr<MimeGlobs> current;
    static std::chrono::steady_clock::time_point lastLook;
    auto now = std::chrono::steady_clock::now();
    if (current && now - lastLook < std::chrono::seconds(1))
        return *current;
    lastLook = now;
    auto files = DatabaseFiles();
    bool same = current && current->files_ == files;
    for (std::size_t i = 0; same && i < files.size(); ++i)
        same = Stamp(files[i]) == current->stamps_[i];
    if (!same)
        current = std::make_unique<MimeGlobs>(std::move(files));
    return *current;
}

} // namespace vcl_qt
