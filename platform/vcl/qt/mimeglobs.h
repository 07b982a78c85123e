// The file-name patterns of the shared-mime-info database, for the shell's type names and icons.
//
// The types of files are told by their names alone, never by reading them, so that listing a
// folder never opens (or blocks on) a FIFO, a device or a slow file. The patterns come from the
// globs2 files of $XDG_DATA_HOME/mime and of each folder of $XDG_DATA_DIRS (default
// /usr/local/share:/usr/share), the more important first; a type's "__NOGLOBS__" line there drops
// its patterns of the less important folders. A name matches as the database's rules order it:
// the highest weight wins, then the longest pattern, then a pattern that matched the name's case
// exactly, then the first read. Patterns match without regard to (ASCII) case unless they carry
// the "cs" flag.
//
// Qt's own matcher looks at every pattern for every name; this one looks up literal names and
// "*.ext" suffixes in hash tables and tries the few other patterns one by one, so that a folder of
// 100,000 files is typed in a fraction of the time.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vcl_qt {

class MimeGlobs {
public:
    // The patterns of these globs2 files, the most important first (missing files are skipped).
    explicit MimeGlobs(std::vector<std::string> files);

    // The user's database (see above), read again when one of its files has changed (looked at
    // most once a second). Window thread only.
    static const MimeGlobs& Current();
    // The globs2 files of the user's database, the most important first.
    static std::vector<std::string> DatabaseFiles();

    // The MIME type of a file name (without folder); "" when no pattern matches.
    std::string_view Match(std::string_view name) const;

private:
    struct Glob {
        int weight;
        int length; // of the pattern: the longer one wins among equal weights
        int order;  // reading order: the first read wins among equals
        std::string type;
    };
    struct Pattern {
        std::string text; // lower case unless caseSensitive
        bool caseSensitive;
        Glob glob;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Table = std::unordered_map<std::string, std::vector<Glob>, Hash, std::equal_to<>>;

    void Read(const std::string& file, std::vector<std::string>& dropped, int& order);
    void Add(std::string pattern, bool caseSensitive, Glob glob);

    // Keyed by the whole name ("makefile") and by the extension after '*' (".tar.gz"); index 0
    // holds the case-insensitive patterns by their lower-case text, index 1 the case-sensitive.
    Table literal_[2];
    Table extension_[2];
    std::vector<Pattern> endings_;  // other suffixes ("*~", "*,v")
    std::vector<Pattern> prefixes_; // "readme*"
    std::vector<Pattern> others_;   // anything else ("*.so.[0-9]*"), matched by fnmatch
    std::vector<std::string> files_;
    std::vector<std::chrono::system_clock::time_point> stamps_;
};

} // namespace vcl_qt
