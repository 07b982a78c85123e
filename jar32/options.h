// What one run of jar32 is asked to do: the command line (or @argument file) read into a plain
// record. The command-line reader fills it; the archive engine acts on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace jar32 {

enum class Command {
    List = 'l',
    Add = 'a',
    Freshen = 'f',
    Move = 'm',
    Update = 'u',
    Delete = 'd',
    Extract = 'x',
    ExtractFlat = 'e',
    Test = 't'
};

// What x and e do with a file that is already where a member goes: ask (-y answers yes), keep it
// (-jk, also under -y) or replace it without asking (-jo).
enum class ExistingFiles { Ask, Keep, Replace };

// -f1 replaces members older than the file on disk, -f2 members that differ from it (time or size).
enum class ReplaceRule { Older = 1, Different = 2 };

struct Options {
    Command command = Command::List;
    std::string archive;            // exactly as given, Windows form ("C:\a\b.j", "b.j")
    std::vector<std::string> names; // what to act on: list-file entries and bare names, raw
                                    // (wildcards kept, "\*" folder suffix kept); empty: all
    bool listFileGiven = false;     // an @LISTFILE was named (then an empty list is an error)

    std::optional<std::string> password;  // -gPASSWORD; "?" is resolved to a prompt by the reader
    bool assumeYes = false;               // -y
    bool recurse = false;                 // -r
    std::vector<std::string> excludes;    // -xWILDCARD, and the lines of -x!FILE
    std::optional<std::string> workDir;   // -wFOLDER: where the new archive is built
    std::optional<std::string> outputDir; // -oFOLDER: extraction destination
    bool onlyNew = false;                 // -n
    bool queryEach = false;               // -q
    bool fullPaths = false;               // -jf
    bool lockArchive = false;             // -jl
    bool hideContents = false;            // -jx
    int level = 2;                        // -m1 (fast) .. -m4 (best)
    int stamp = 0;                        // 0 none, 1 -s (newest member's time), 2 -s1 (keep original)
    std::optional<ReplaceRule> freshen;   // -f1 / -f2
    std::optional<ReplaceRule> update;    // -u1 / -u2
    std::optional<int> archiveBits;       // -b0 / -b1: accepted; Linux files carry no archive bit
    long long volumeKiB = 0;              // -v2880 etc.; 0 no volumes; -1 for -va (fit free space)
    // -jk / -jo for x and e: the last one given counts.
    ExistingFiles existing = ExistingFiles::Ask;
};

} // namespace jar32
