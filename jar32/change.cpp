// a, f, m, u and d: every command that changes an archive builds a complete new one beside it (or
// in -w) and renames it into place; the old archive stays whole until that rename.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <thread>
#include <unordered_map>

#include "jar32/args.h"
#include "jar32/exitcodes.h"
#include "jar32/internal.h"
#include "jar32/writer.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace jar32 {

namespace fs = win32::jarfs;

namespace {

// One thing found on disk that may become a member. Gatherer fills a list of these; Change picks
// from it, and under Move goes back to linuxPath to remove what was packed. info is the state at
// gathering time, so a file is looked at again when it is opened for packing.
struct Source {
    std::string stored; // member name, Windows form
    std::string linuxPath;
    fs::Info info;
    bool folder = false;
};

// Whether the file at path is still the one packed: the same file, size and modification time,
// all of it read.
bool UnchangedSincePacked(const std::string& path, const fs::Info& packed, std::uint64_t bytesRead)
{
    // A file that can no longer be inspected counts as changed, so Move leaves it where it is. The
    // byte count catches a read that ended early or ran past the recorded size: packed.size 100
    // with 80 bytes read gives false even if size and time agree again now.
    fs::Info now;
    try {
        now = fs::Inspect(path);
    } catch (const fs::IoError&) {
        return false;
    }
    return now.kind == fs::Kind::File && now.device == packed.device && now.inode == packed.inode &&
           now.size == packed.size && now.mtimeNs == packed.mtimeNs && bytesRead == packed.size;
}

// Whether the file at path still holds what was packed: the same file, size and modification
// time, and the same bytes. The bytes are read again because a coarse clock (ext2/ext3, FAT, some
// network file systems) leaves the time as it was when a file is rewritten within one tick.
bool StillAsPacked(const std::string& path, const fs::Info& packed, std::uint64_t bytesRead,
                   std::uint32_t crc)
{
    if (!UnchangedSincePacked(path, packed, bytesRead))
        return false;
    try {
        fs::File in = fs::File::OpenRead(path);
        fs::Info now = in.Stat();
        if (now.device != packed.device || now.inode != packed.inode)
            return false;
        std::vector<std::uint8_t> buffer(1u << 20);
        std::uint32_t sum = 0;
        std::uint64_t total = 0;
        for (;;) {
            std::size_t got = in.Read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            sum = format::Crc32(sum, buffer.data(), got);
            total += got;
        }
        if (total != packed.size || sum != crc)
            return false;
    } catch (const fs::IoError&) {
        return false;
    }
    return UnchangedSincePacked(path, packed, bytesRead); // and still there, as it was
}

// The new archive as a reader will see it, before it replaces anything: every member as written,
// and the data of the members whose files m is to remove, read back against the CRC taken while
// packing. Anything else fails the change with 5, the old archive and the sources as they were.
void ReadBack(const std::vector<std::string>& files, const std::string& shown, const crypto::Key* key,
              const format::Directory& written, const std::vector<std::size_t>& check)
{
    std::string why;
    try {
        std::unique_ptr<Archive> back = Archive::OpenFiles(files, shown);
        if (back->Header().Protected()) {
            if (!key)
                throw Failure(InternalError, "a protected archive was written without a key");
            back->UseKey(*key);
        }
        const auto& members = back->Dir().members;
        if (members.size() != written.members.size())
            why = "it lists " + std::to_string(members.size()) + " members instead of " +
                  std::to_string(written.members.size());
        for (std::size_t i = 0; why.empty() && i < members.size(); ++i) {
            const format::Member& m = members[i];
            const format::Member& w = written.members[i];
            if (m.name != w.name || m.kind != w.kind || m.size != w.size || m.crc != w.crc)
                why = w.name + " is not listed as it was written";
        }
        if (why.empty())
            for (std::size_t i : back->FailingMembers(check)) {
                why = members[i].name + ": its data does not read back";
                break;
            }
    } catch (const Failure& f) {
        if (f.code == Interrupted || f.code == Terminated)
            throw;
        why = f.what();
    } catch (const format::FormatError& e) {
        why = e.what();
    } catch (const fs::IoError& e) {
        why = e.what();
    }
    if (!why.empty())
        throw Failure(WriteError,
                      "The new archive does not read back (" + why + "): " + shown + " is left as it was");
}

// Joins only the first count parts, which is how a parent folder is made: {"C:", "docs", "a.txt"}
// with count 2 gives "C:\docs". A count beyond the end is cut to the parts there are.
std::string Join(const std::vector<std::string>& parts, std::size_t count)
{
    std::string s;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i)
            s += '\\';
        s += parts[i];
    }
    return s;
}

// "." and empty parts dropped, ".." taken back; a ".." above the start is dropped, so no stored
// name ever climbs out of where it is extracted.
std::vector<std::string> Normalise(const std::vector<std::string>& parts)
{
    std::vector<std::string> out;
    for (const std::string& p : parts) {
        if (!p.empty() && !win32::TakeDots(out, p))
            out.push_back(p);
    }
    return out;
}

bool IsAbsolute(const std::string& name)
{
    // A colon in second place is enough, so "C:a.txt" counts as absolute just like "C:\a.txt" and
    // "\a.txt".
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

// The part after "X:" of a Windows path.
std::string WithoutDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

class Gatherer {
public:
    Gatherer(const Options& options, Console& console, int& code, std::vector<fs::Info> archive)
        : options_(options), console_(console), code_(code), archive_(std::move(archive)),
          excludes_(options.excludes)
    {
    }
    std::vector<Source> sources;

    void Name(std::string raw)
    {
        std::replace(raw.begin(), raw.end(), '/', '\\');
        bool absolute = IsAbsolute(raw);
        std::string full = raw;
        if (!absolute) {
            std::string cwd = win32::CurrentDirectory();
            full = cwd + (cwd.empty() || cwd.back() == '\\' ? "" : "\\") + raw;
        } else if (raw[0] == '\\') {
            full = win32::CurrentDirectory().substr(0, 2) + raw;
        } else if (raw.size() == 2 || raw[2] != '\\') {
            // "X:name": below the current folder when X is its drive, else below X's root.
            std::string cwd = win32::CurrentDirectory();
            std::string base = !cwd.empty() && win32::AsciiLower(cwd[0]) == win32::AsciiLower(raw[0])
                                   ? cwd
                                   : raw.substr(0, 2) + "\\";
            std::string rest = raw.substr(2);
            full = base + (rest.empty() || base.back() == '\\' ? "" : "\\") + rest;
        }
        // A stored name never keeps the drive ("Z:foo.txt" is stored as "foo.txt"): extraction
        // would refuse it.
        std::vector<std::string> given = SplitName(WithoutDrive(raw));
        std::string last = given.back();
        std::vector<std::string> stored; // the parts a member name keeps
        if (options_.fullPaths)
            stored = Normalise(SplitName(WithoutDrive(full)));
        else if (!absolute)
            stored = Normalise(given);
        else
            stored = Normalise({last});
        std::vector<std::string> fullParts = SplitName(full);
        std::string folderWin = Join(fullParts, fullParts.size() - 1);
        if (folderWin.size() == 2 && folderWin[1] == ':')
            folderWin += '\\';

        if (HasWildcard(last)) {
            std::optional<std::string> folderLinux = win32::ToLinuxPath(folderWin);
            fs::Info info = folderLinux ? fs::Inspect(*folderLinux) : fs::Info{};
            if (info.kind != fs::Kind::Folder) {
                Missing(raw);
                return;
            }
            std::vector<std::string> prefix = stored;
            if (!options_.fullPaths && absolute)
                prefix.clear();
            else if (!prefix.empty() && prefix.back() == last)
                prefix.pop_back();
            if (last == "*") {
                // "folder\*": the folder's contents, under the folder's own name.
                if (!options_.fullPaths && absolute) {
                    std::vector<std::string> parts = Normalise(SplitName(WithoutDrive(folderWin)));
                    if (!parts.empty())
                        prefix = {parts.back()};
                }
                std::string prefixName = Join(prefix, prefix.size());
                if (!prefixName.empty())
                    AddFolderEntry(prefixName, *folderLinux, info);
                Walk(*folderLinux, prefixName, "*", true);
            } else {
                Walk(*folderLinux, Join(prefix, prefix.size()), last, false);
            }
            return;
        }
        std::optional<std::string> linux = win32::ToLinuxPath(full);
        fs::Info info = linux ? fs::Inspect(*linux) : fs::Info{};
        std::string storedName = Join(stored, stored.size());
        if (info.kind == fs::Kind::Missing || (storedName.empty() && info.kind != fs::Kind::Folder)) {
            Missing(raw);
            return;
        }
        if (info.kind == fs::Kind::Folder) {
            // A folder named as such ("docs", or "." for the current one) is taken whole.
            if (!storedName.empty())
                AddFolderEntry(storedName, *linux, info);
            Walk(*linux, storedName, "*", true);
        } else if (info.kind == fs::Kind::File) {
            AddFile(storedName, *linux, info);
        } else {
            console_.Error("Skipping " + Printable(raw) + ": not a regular file");
            Worse(Warning);
        }
    }

private:
    void Missing(const std::string& raw)
    {
        console_.Error("No such file or folder: " + Printable(raw));
        Worse(FatalError);
    }
    void Worse(int c)
    {
        if (code_ == Success || (code_ == Warning && c != Success))
            code_ = c;
    }
    bool IsArchive(const fs::Info& info) const
    {
        for (const fs::Info& a : archive_)
            if (info.device == a.device && info.inode == a.inode)
                return true;
        return false;
    }
    void AddFolderEntry(const std::string& stored, const std::string& linux, const fs::Info& info)
    {
        if (excludes_.Excludes(stored) || !seen_.insert(stored).second)
            return;
        sources.push_back(Source{stored, linux, info, true});
    }
    void AddFile(const std::string& stored, const std::string& linux, const fs::Info& info)
    {
        if (IsArchive(info) || excludes_.Excludes(stored) || !seen_.insert(stored).second)
            return;
        if (stored.size() > 0xFFFF) {
            console_.Error("Skipping " + ShownName(stored) + ": the name is too long");
            Worse(Warning);
            return;
        }
        sources.push_back(Source{stored, linux, info, false});
    }
    // Adds the files of a folder that match pattern; below it only with -r. contents: the folder
    // was named as a whole, so its sub-folders become members too.
    void Walk(const std::string& linuxDir, const std::string& prefix, const std::string& pattern,
              bool contents)
    {
        CheckSignals();
        std::vector<fs::Entry> entries;
        try {
            entries = fs::ListFolder(linuxDir);
        } catch (const fs::IoError& e) {
            console_.Error(e.what());
            Worse(FatalError);
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const fs::Entry& a, const fs::Entry& b) { return a.name < b.name; });
        for (const fs::Entry& e : entries) {
            std::string escaped = win32::EscapeName(e.name);
            std::string stored = prefix.empty() ? escaped : prefix + "\\" + escaped;
            std::string linux = (linuxDir == "/" ? "" : linuxDir) + "/" + e.name;
            if (HasControlCharacter(e.name)) {
                // Never extracted again under such a name, so never taken (m would lose it).
                if (e.kind == fs::Kind::Folder ? options_.recurse : win32::WildcardMatch(pattern, escaped)) {
                    console_.Error("Skipping " + ShownName(stored) + ": a control character in its name");
                    Worse(Warning);
                }
                continue;
            }
            fs::Kind kind = e.kind;
            fs::Info info;
            try {
                info = fs::Inspect(linux, true);
            } catch (const fs::IoError& err) {
                console_.Error(err.what());
                Worse(FatalError);
                continue;
            }
            if (kind == fs::Kind::Link) {
                // A link to a file adds the file; links to folders are not followed (no loops).
                if (info.kind == fs::Kind::Folder || info.kind == fs::Kind::Missing) {
                    if (options_.recurse || info.kind == fs::Kind::Missing)
                        if (win32::WildcardMatch(pattern, escaped) || info.kind == fs::Kind::Folder) {
                            console_.Error("Skipping " + ShownName(stored) +
                                           (info.kind == fs::Kind::Folder
                                                ? ": a link to a folder is not followed"
                                                : ": a link to nothing"));
                            Worse(Warning);
                        }
                    continue;
                }
                kind = info.kind;
            }
            if (kind == fs::Kind::File) {
                if (win32::WildcardMatch(pattern, escaped))
                    AddFile(stored, linux, info);
            } else if (kind == fs::Kind::Folder && options_.recurse) {
                if (excludes_.Excludes(stored))
                    continue;
                if (contents)
                    AddFolderEntry(stored, linux, info);
                Walk(linux, stored, pattern, contents);
            }
        }
    }

    const Options& options_;
    Console& console_;
    int& code_;
    std::vector<fs::Info> archive_; // its files (volumes), never added to it
    Exclusions excludes_;
    std::set<std::string> seen_;
};

// Different accepts a change in either direction, so an older file still replaces the member.
// Otherwise the file must be strictly newer: equal times leave the member alone even if the sizes
// differ.
bool Replaces(ReplaceRule rule, const fs::Info& file, const format::Member& member)
{
    if (rule == ReplaceRule::Different)
        return file.mtimeNs != member.mtimeNs || file.size != member.size;
    return file.mtimeNs > member.mtimeNs;
}

std::uint32_t AttributesOf(const Source& s)
{
    // Read-only comes from the owner's write bit alone: mode 0444 sets it, 0644 does not. Hidden
    // follows the Unix habit of a leading dot in the last part of the name.
    std::uint32_t a = s.folder ? format::kDirectory : format::kArchive;
    if (!(s.info.mode & 0200))
        a |= format::kReadOnly;
    std::string leaf = LeafName(s.stored);
    if (!leaf.empty() && leaf[0] == '.')
        a |= format::kHiddenFile;
    return a;
}

// Which blocks of the old archive go into the new one as they are: those whose members all stay,
// and every one of them whole. When an open archive gets a password only blocks of one member
// are, so that every member is still sealed on its own.
std::vector<bool> CopyableBlocks(const Archive& old, const std::vector<bool>& drop, bool sealing)
{
    const auto& pieces = old.Pieces();
    std::vector<bool> copyable(pieces.size(), true);
    for (std::size_t b = 0; b < pieces.size(); ++b) {
        for (const format::Piece& p : pieces[b])
            if (drop[p.member] || (sealing && p.member != pieces[b].front().member))
                copyable[b] = false;
    }
    // A member spread over several blocks is copied only if all of them are. Members' data does
    // not overlap, so the blocks that members join together are runs of neighbours: each run is
    // copied whole or not at all.
    std::vector<bool> joinsNext(pieces.size(), false);
    for (std::size_t b = 0; b < pieces.size(); ++b)
        for (const format::Piece& p : pieces[b])
            if (p.memberOffset + p.size < old.Dir().members[p.member].size)
                joinsNext[b] = true;
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t last = first;
        while (last + 1 < pieces.size() && joinsNext[last])
            ++last;
        const bool whole =
            std::all_of(copyable.begin() + first, copyable.begin() + last + 1, [](bool c) { return c; });
        std::fill(copyable.begin() + first, copyable.begin() + last + 1, whole);
        first = last + 1;
    }
    return copyable;
}

// How long a change waits for another process to release the folder's lock.
std::chrono::milliseconds lockWait{60'000};

} // namespace

void SetLockWaitForTesting(std::chrono::milliseconds wait)
{
    lockWait = wait;
}

int Change(const Options& options, Console& console)
{
    const Command command = options.command;
    if (options.names.empty() && options.listFileGiven)
        throw Failure(BadParameters, "The list of names is empty: nothing to do");
    // An archive reached through a link is rebuilt beside the file it points to, and the rename
    // replaces that file rather than the link.
    std::string path = fs::ResolveLinks(ArchiveLinuxPath(options.archive));
    // One change at a time per folder: a second jar32 renaming its archive over ours would lose
    // our change (and m would already have removed its sources).
    std::optional<fs::FolderLock> lock;
    if (fs::Inspect(win32::LinuxFolderOf(path)).kind == fs::Kind::Folder) {
        lock.emplace(win32::LinuxFolderOf(path));
        if (!lock->TryLock()) {
            // Another jar32 finishes its change; a process that merely keeps the lock must not
            // keep this run waiting for ever.
            console.Error("Waiting for another jar32 that is changing an archive in this folder ...");
            const auto deadline = std::chrono::steady_clock::now() + lockWait;
            while (!lock->TryLock()) {
                CheckSignals();
                if (std::chrono::steady_clock::now() >= deadline)
                    throw Failure(FatalError, "The folder of " + options.archive +
                                                  " is still locked by another process after " +
                                                  std::to_string(lockWait.count() / 1000) +
                                                  " seconds; nothing was changed. Try again once it "
                                                  "has finished.");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    fs::Info existing = fs::Inspect(path);
    std::unique_ptr<Archive> old;
    if (existing.kind != fs::Kind::Missing || command == Command::Freshen || command == Command::Delete)
        old = Archive::Open(path, options.archive);
    if (old && old->Header().Locked())
        throw Failure(FatalError, options.archive + " is locked: it cannot be changed");
    // A delete needs a password (and asks for it with -g?) only for an archive that has one.
    std::optional<std::string> password = command == Command::Delete && old && !old->Header().Protected()
                                              ? std::nullopt
                                              : ResolvePassword(options, console);
    if (old)
        old->Unlock(password);
    if (options.hideContents && !password)
        throw Failure(BadParameters, "-jx hides the contents behind a password: give one with -g");

    format::Header header;
    crypto::Key newKey;
    const crypto::Key* key = nullptr;
    if (old) {
        header = old->Header();
        key = old->Key();
    } else {
        crypto::RandomBytes(header.id.data(), header.id.size());
    }
    // A delete only proves a password: the front end passes the one it holds to every delete, and
    // that must not seal an open archive as a side effect.
    if (password && !header.Protected() && command != Command::Delete) {
        crypto::Protect(header, *password, newKey);
        key = &newKey;
    }
    if (options.hideContents) {
        if (!header.Protected())
            throw Failure(BadParameters, "-jx hides only a protected archive; d gives it no password");
        header.flags |= format::kHidden;
    }
    if (options.lockArchive)
        header.flags |= format::kLocked;
    header.volumes = 1;
    const bool flagsChanged = !old || header.flags != old->Header().flags;

    int code = Success;
    const std::vector<format::Member> none;
    const std::vector<format::Member>& oldMembers = old ? old->Dir().members : none;
    std::vector<bool> drop(oldMembers.size(), false);
    std::vector<Source> additions;
    std::vector<bool> replacing;
    std::size_t changes = 0;

    if (command == Command::Delete) {
        Selection selection(options.names, options.excludes);
        for (std::size_t i = 0; i < oldMembers.size(); ++i) {
            if (selection.Picks(oldMembers[i])) {
                drop[i] = true;
                ++changes;
                console.Out("Deleting   " + ShownName(oldMembers[i].name) + "\n");
            }
        }
        for (const std::string& unused : selection.Unused()) {
            console.Error("No member matches " + Printable(unused));
            code = Warning;
        }
    } else {
        std::unordered_map<std::string, std::size_t> byName;
        for (std::size_t i = 0; i < oldMembers.size(); ++i)
            byName.emplace(oldMembers[i].name, i);
        Gatherer gather(options, console, code, old ? old->VolumeFiles() : std::vector<fs::Info>{});
        std::vector<std::string> names = options.names;
        if (names.empty())
            names.push_back("*");
        for (const std::string& n : names)
            gather.Name(n);
        for (Source& s : gather.sources) {
            auto it = byName.find(s.stored);
            bool present = it != byName.end();
            bool take = false;
            if (present) {
                const format::Member& m = oldMembers[it->second];
                if (options.onlyNew || s.folder)
                    take = false;
                else if (command == Command::Freshen)
                    take = Replaces(options.freshen.value_or(ReplaceRule::Older), s.info, m);
                else if (command == Command::Update)
                    take = Replaces(options.update.value_or(ReplaceRule::Older), s.info, m);
                else
                    take = true;
            } else {
                take = command != Command::Freshen;
            }
            if (!take)
                continue;
            if (options.queryEach && !options.assumeYes && !console.Ask("Add " + ShownName(s.stored) + "?")) {
                code = code == Success ? Warning : code;
                continue;
            }
            if (present)
                drop[it->second] = true;
            replacing.push_back(present);
            additions.push_back(std::move(s));
            ++changes;
        }
    }

    if (changes == 0 && !flagsChanged) {
        console.Out("Nothing to change in " + options.archive + "\n");
        return code;
    }
    if (!old && additions.empty()) {
        console.Error("Nothing was added: " + options.archive + " is not created");
        return code == Success ? Warning : code;
    }

    std::string buildFolder = win32::LinuxFolderOf(path);
    if (options.workDir) {
        std::optional<std::string> w = win32::ToLinuxPath(*options.workDir);
        if (!w)
            throw Failure(BadParameters, "Cannot use the work folder " + *options.workDir);
        buildFolder = *w;
    }
    std::uint64_t volumeSize = 0;
    if (options.volumeKiB > 0) {
        volumeSize = static_cast<std::uint64_t>(options.volumeKiB) * 1024;
    } else if (options.volumeKiB < 0) {
        std::uint64_t free = fs::FreeSpace(win32::LinuxFolderOf(path));
        const std::uint64_t margin = 1u << 20;
        if (free < margin + 64 * 1024)
            throw Failure(WriteError, "No room for a volume beside " + options.archive);
        volumeSize = free - margin;
    }
    if (volumeSize != 0 && volumeSize < 4096)
        throw Failure(BadParameters, "Volumes must hold at least 4 KiB");

    // The old blocks taken over as they are.
    const std::vector<bool> copyable =
        old ? CopyableBlocks(*old, drop, key && !old->Header().Protected()) : std::vector<bool>();
    if (volumeSize != 0) {
        // Refused before anything is written: more volumes than a reader accepts would be an
        // archive nobody can open (and m would have removed its sources).
        SizeBound bound;
        std::vector<bool> travelsCopied(oldMembers.size(), false);
        for (std::size_t b = 0; b < copyable.size(); ++b) {
            if (!copyable[b])
                continue;
            bound.CopiedBlock(old->Dir().blocks[b].payloadSize);
            for (const format::Piece& p : old->Pieces()[b])
                travelsCopied[p.member] = true;
        }
        for (std::size_t i = 0; i < oldMembers.size(); ++i)
            if (!drop[i])
                bound.Member(oldMembers[i].name.size(), travelsCopied[i] ? 0 : oldMembers[i].size);
        for (const Source& a : additions)
            bound.Member(a.stored.size(), a.folder ? 0 : a.info.size);
        const std::uint64_t most = VolumesFor(bound.Bytes(), volumeSize);
        if (most > format::kMaxVolumes)
            throw Failure(BadParameters,
                          "Volumes of " + std::to_string(volumeSize / 1024) + " KiB could cut " +
                              options.archive + " into as many as " + std::to_string(most) +
                              " files, and at most " + std::to_string(format::kMaxVolumes) +
                              " can be read back: choose volumes of at least " +
                              std::to_string((SmallestVolumeFor(bound.Bytes()) + 1023) / 1024) +
                              " KiB. Nothing was changed.");
    }

    // zstd at level 19 takes about 80 MiB per thread: -m4 uses at most eight.
    ThreadPool pool(options.level >= 4 ? std::min(WorkerThreads(), 8u) : WorkerThreads());
    std::uint32_t mode = old ? (old->FileInfo().mode & 0777) : 0666;
    Sink sink(buildFolder, win32::LinuxNameOf(path), volumeSize, header.id, mode);
    std::int64_t newest = 0;
    {
        Builder builder(sink, header, key, codec::ZstdLevel(options.level), pool);
        // The old members that stay: blocks that hold only such members are copied as they are.
        std::vector<std::size_t> newIndex(oldMembers.size(), SIZE_MAX);
        for (std::size_t i = 0; i < oldMembers.size(); ++i) {
            if (drop[i])
                continue;
            format::Member m = oldMembers[i];
            m.block = format::kNoBlock;
            m.offset = 0;
            m.packed = 0;
            newest = std::max(newest, m.mtimeNs);
            newIndex[i] = builder.AddEntry(std::move(m));
        }
        if (old) {
            const auto& pieces = old->Pieces();
            std::vector<bool> copied(oldMembers.size(), false);
            for (std::size_t b = 0; b < pieces.size(); ++b) {
                if (!copyable[b] || pieces[b].empty())
                    continue;
                std::vector<Builder::RawPiece> raw;
                for (const format::Piece& p : pieces[b]) {
                    raw.push_back(
                        Builder::RawPiece{newIndex[p.member], p.blockOffset, p.size, p.memberOffset});
                    copied[p.member] = true;
                }
                builder.CopyRaw(*old, static_cast<std::uint32_t>(b), raw);
            }
            // The rest of the kept data is unpacked and packed again, and must prove its CRC. In
            // the order it lies in, so that every old block is unpacked once.
            std::vector<std::size_t> repack;
            for (std::size_t i = 0; i < oldMembers.size(); ++i)
                if (!drop[i] && !copied[i] && oldMembers[i].size != 0)
                    repack.push_back(i);
            std::sort(repack.begin(), repack.end(), [&](std::size_t a, std::size_t b) {
                return std::pair(oldMembers[a].block, oldMembers[a].offset) <
                       std::pair(oldMembers[b].block, oldMembers[b].offset);
            });
            std::uint32_t cachedIndex = format::kNoBlock;
            format::Bytes cached;
            for (std::size_t i : repack) {
                const format::Member& m = oldMembers[i];
                builder.Begin(newIndex[i], m.size);
                std::uint64_t left = m.size;
                std::uint32_t block = m.block;
                std::uint32_t offset = m.offset;
                while (left > 0) {
                    CheckSignals();
                    if (block != cachedIndex) {
                        try {
                            cached = old->ReadPlainBlock(block);
                        } catch (const crypto::WrongKey&) {
                            throw Failure(CrcError,
                                          ShownName(m.name) +
                                              ": its data fails authentication; the archive is not changed");
                        }
                        cachedIndex = block;
                    }
                    std::size_t take =
                        static_cast<std::size_t>(std::min<std::uint64_t>(left, cached.size() - offset));
                    builder.Append(cached.data() + offset, take);
                    left -= take;
                    ++block;
                    offset = 0;
                }
                builder.End();
                if (builder.Dir().members[newIndex[i]].crc != m.crc)
                    throw Failure(CrcError, ShownName(m.name) +
                                                ": CRC error in the archive; the archive is not changed");
            }
        }
        // The new files.
        std::vector<std::uint8_t> buffer(1u << 20);
        std::vector<bool> added(additions.size(), false);
        // For m: the file as it was when packed, and how much of it was read.
        std::vector<fs::Info> packed(additions.size());
        std::vector<std::uint64_t> packedBytes(additions.size(), 0);
        std::vector<std::size_t> memberOf(additions.size(), SIZE_MAX); // in the new directory
        for (std::size_t k = 0; k < additions.size(); ++k) {
            CheckSignals();
            const Source& s = additions[k];
            format::Member m;
            m.name = s.stored;
            m.kind = s.folder ? format::Kind::Folder : format::Kind::File;
            m.attributes = AttributesOf(s);
            m.mode = s.info.mode & 07777;
            m.mtimeNs = s.info.mtimeNs;
            if (s.folder) {
                memberOf[k] = builder.AddEntry(std::move(m));
                added[k] = true;
                continue;
            }
            fs::File in;
            fs::Info info;
            try {
                in = fs::File::OpenRead(s.linuxPath);
                info = in.Stat();
            } catch (const fs::IoError& e) {
                console.Error(std::string("Skipping ") + ShownName(s.stored) + ": " + e.what());
                code = FatalError;
                continue;
            }
            m.mode = info.mode & 07777;
            m.mtimeNs = info.mtimeNs;
            newest = std::max(newest, m.mtimeNs);
            console.Out((replacing[k] ? "Replacing  " : "Adding     ") + ShownName(s.stored) + "\n");
            std::size_t index = builder.AddEntry(std::move(m));
            memberOf[k] = index;
            builder.Begin(index, info.size);
            for (;;) {
                CheckSignals();
                std::size_t got = in.Read(buffer.data(), buffer.size());
                if (got == 0)
                    break;
                builder.Append(buffer.data(), got);
                packedBytes[k] += got;
            }
            builder.End();
            packed[k] = info;
            added[k] = true;
        }
        builder.Finish();
        // Output that was lost (a closed pipe) fails the run with 5, which promises the old archive:
        // so it is found out before anything is renamed.
        if (!console.Flush())
            throw Failure(WriteError,
                          "Cannot write to standard output: " + options.archive + " is left as it was");
        sink.Stage(path);
        std::vector<std::size_t> removed; // members whose files m removes
        if (command == Command::Move)
            for (std::size_t k = 0; k < additions.size(); ++k)
                if (added[k] && !additions[k].folder)
                    removed.push_back(memberOf[k]);
        ReadBack(sink.Files(), options.archive, key, builder.Dir(), removed);
        sink.Commit(path, old ? old->VolumeCount() : 1);

        // The new archive is in place: from here on the run completes.
        try {
            if (options.stamp == 1 && newest != 0)
                fs::SetTime(path, newest);
            else if (options.stamp == 2 && old)
                fs::SetTime(path, old->FileInfo().mtimeNs);
        } catch (const fs::IoError& e) {
            console.Error(e.what());
            code = code == Success ? Warning : code;
        }

        if (command == Command::Move) {
            // Only now that the new archive is in place.
            for (std::size_t k = additions.size(); k-- > 0;) {
                if (!added[k])
                    continue;
                if (!additions[k].folder && !StillAsPacked(additions[k].linuxPath, packed[k], packedBytes[k],
                                                           builder.Dir().members[memberOf[k]].crc)) {
                    // Written to while or after it was read: the archive does not hold what is
                    // there now, so removing it would lose data.
                    console.Error("Keeping " + ShownName(additions[k].stored) +
                                  ": it changed while it was being moved");
                    code = code == Success ? Warning : code;
                    continue;
                }
                int err = 0;
                bool ok = additions[k].folder ? fs::RemoveFolder(additions[k].linuxPath, &err)
                                              : fs::Remove(additions[k].linuxPath, &err);
                if (!ok) {
                    console.Error("Cannot remove " + ShownName(additions[k].stored) + ": " +
                                  fs::ErrorText(err));
                    code = code == Success ? Warning : code;
                }
            }
        }
    }
    console.Out(std::to_string(changes) + " member(s) changed in " + options.archive + "\n");
    return code;
}

} // namespace jar32
