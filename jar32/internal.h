// Pieces the engine's commands share: the failure carrying an exit code, the archive reader, the
// naming rules for members.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "jar32/console.h"
#include "jar32/crypto.h"
#include "jar32/format.h"
#include "jar32/options.h"
#include "platform/win32/jarfs.h"

namespace jar32 {

// A failure that ends the command with this exit code and message.
class Failure : public std::runtime_error {
public:
    Failure(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    int code;
};

// Thrown at a safe point when SIGINT/SIGTERM arrived.
void CheckSignals();

// The names of the files an archive is split into: the archive, then name01, name02 ...
std::string VolumeName(const std::string& archive, std::uint32_t number);

// An archive opened for reading, volumes and all. Blocks are read with positioned reads, so
// several threads may read at once.
class Archive {
public:
    // Throws Failure: 6 missing or not a regular file (the archive or a volume), 9 no signature, 2
    // damaged.
    static std::unique_ptr<Archive> Open(const std::string& linuxPath, const std::string& shownName);
    // The archive whose volumes are these files, in order (a new archive before it is renamed into
    // place); its header must give their number.
    static std::unique_ptr<Archive> OpenFiles(const std::vector<std::string>& files,
                                              const std::string& shownName);

    const format::Header& Header() const { return header_; }
    // Derives the key when the archive is protected, loads a sealed directory and proves an open
    // one unchanged. Throws Failure 3 on a wrong password, 2 when a password is needed and none was
    // given, or when the directory fails authentication.
    void Unlock(const std::optional<std::string>& password);
    // Takes the key a new archive was just written with, rather than deriving it again.
    void UseKey(const crypto::Key& key);
    bool HasDirectory() const { return loaded_; }
    // A protected archive of format version 1, whose open directory carries no authenticator:
    // members may have been added, dropped or changed in it unnoticed.
    bool DirectoryUnauthenticated() const
    {
        return header_.Protected() && !header_.Hidden() && !dirHeader_.authenticated;
    }
    const format::Directory& Dir() const { return directory_; }
    const std::vector<std::vector<format::Piece>>& Pieces() const { return pieces_; }
    const crypto::Key* Key() const { return key_ ? &*key_ : nullptr; }

    format::Bytes ReadPlainBlock(std::uint32_t index) const;
    // Reads the data of these members and returns those whose bytes do not match their CRC or
    // cannot be read (damaged, or failing authentication).
    std::vector<std::size_t> FailingMembers(std::vector<std::size_t> members) const;
    // The block as stored: its header's fields and its payload.
    format::BlockHeader ReadStoredBlock(std::uint32_t index, format::Bytes& payload) const;
    format::Bytes BlockAd(std::uint32_t index, const format::BlockHeader& header) const;

    const win32::jarfs::Info& FileInfo() const { return info_; }
    // The files of every volume, the first included.
    const std::vector<win32::jarfs::Info>& VolumeFiles() const { return volumeFiles_; }
    std::uint32_t VolumeCount() const { return static_cast<std::uint32_t>(volumes_.size()); }
    std::uint64_t PackedBytes() const;
    const std::string& ShownName() const { return shown_; }

private:
    struct Volume {
        std::string path;
        std::uint64_t device = 0, inode = 0; // the file checked when the archive was opened
        std::uint64_t logicalStart = 0;      // where its contents start in the logical archive
        std::uint64_t fileOffset = 0;        // where its contents start in the file
        std::uint64_t size = 0;              // bytes of contents
    };
    // Volumes kept open at once; the others are opened again when they are read.
    static constexpr std::size_t kOpenVolumes = 16;

    static std::unique_ptr<Archive> OpenVolumes(const std::function<std::string(std::uint32_t)>& pathOf,
                                                std::uint32_t count, const std::string& shownName);
    // The open file of a volume (opened again, and checked to be the same file, when it was closed).
    std::shared_ptr<const win32::jarfs::File> VolumeFile(std::size_t index) const;
    void ReadAt(void* out, std::size_t size, std::uint64_t offset) const;
    void LoadDirectory();
    // Once the key is known: loads a sealed directory, or checks an open one's authenticator.
    void KeyKnown();
    [[noreturn]] void Damaged(const std::string& why) const;

    std::string shown_;
    win32::jarfs::Info info_;
    format::Header header_;
    format::Trailer trailer_;
    std::vector<Volume> volumes_;
    mutable std::mutex openMutex_;
    mutable std::list<std::pair<std::size_t, std::shared_ptr<const win32::jarfs::File>>>
        open_; // newest first
    std::vector<win32::jarfs::Info> volumeFiles_;
    std::uint64_t logicalSize_ = 0;
    format::BlockHeader dirHeader_;
    format::Bytes dirPayload_;
    bool loaded_ = false;
    format::Directory directory_;
    std::vector<std::vector<format::Piece>> pieces_;
    std::optional<crypto::Key> key_;
};

// Member names.
// The folder of a member as the listing shows it: "\" for the root, else "docs\".
std::string ListingFolder(const std::string& member);
std::string LeafName(const std::string& member);
// A member name as jar32 prints it in its messages: control characters as the listing shows them
// (U+F000 plus the byte, as the path layer escapes them), everything else as it is. Names jar32
// stores hold none, so it changes nothing for them; a crafted name cannot break a line or reach
// the terminal as an escape sequence.
std::string ShownName(const std::string& name);
// Whether a name holds a control character (U+0001 to U+001F): never a name of a file jar32 makes.
bool HasControlCharacter(const std::string& name);
// Splits a Windows-form relative name at '\' and '/'.
std::vector<std::string> SplitName(const std::string& name);
bool HasWildcard(const std::string& text);

// The -x patterns. Those without wildcards are looked up in sets of their keys (the case-blind
// form in which the wildcard match compares), so the time per name grows with the wildcards
// alone, not with the number of plain patterns.
class Exclusions {
public:
    explicit Exclusions(const std::vector<std::string>& patterns);
    // A pattern with a '\' is matched against the whole member name, others against its last part.
    bool Excludes(const std::string& memberName) const;

private:
    std::unordered_set<std::string> leaves_; // keys of plain patterns for the last part
    std::unordered_set<std::string> paths_;  // keys of plain patterns for the whole name
    std::vector<std::string> wildLeaves_;
    std::vector<std::string> wildPaths_;
};

// Which members a list of names (as the listing gives them, or wildcards) and -x patterns pick.
// Names without wildcards are looked up by the member's name and by each of its folders, so a
// list of many names costs each member a few lookups, not a comparison with every name.
class Selection {
public:
    Selection(const std::vector<std::string>& names, const std::vector<std::string>& excludes);
    bool Picks(const format::Member& member) const;
    // Patterns that picked nothing, for a warning.
    std::vector<std::string> Unused() const;
    bool Everything() const { return all_; }

private:
    struct Pattern {
        std::string text;
        mutable bool used = false;
    };
    using Index = std::unordered_map<std::string, std::vector<std::size_t>>;
    bool Matches(const std::string& pattern, const format::Member& member) const;
    bool Use(const Index& index, const std::string& key) const;
    bool all_ = false;
    std::vector<Pattern> patterns_;
    std::vector<std::size_t> wild_; // patterns with wildcards, matched one by one
    Index exact_;                   // plain names: the whole member name
    Index folders_;                 // plain names ending in "\", without it: that folder and what lies in it
    std::vector<bool> folderLengths_; // the lengths of the keys in folders_
    Exclusions excludes_;
};

// The listing of the l command.
int List(const Options& options, Console& console);
// x, e and t.
int Extract(const Options& options, Console& console);
// a, f, m, u and d: everything that builds a new archive.
int Change(const Options& options, Console& console);

// The password of the options, asking for it when it is "?"; nullopt when none was given.
std::optional<std::string> ResolvePassword(const Options& options, Console& console);
std::string ArchiveLinuxPath(const std::string& windowsName);

} // namespace jar32
