#include <algorithm>
#include <cstring>
#include <map>

#include "jar32/args.h"
#include "jar32/exitcodes.h"
#include "jar32/internal.h"
#include "jar32/writer.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace jar32 {

namespace fs = win32::jarfs;

namespace {

// Delivers decoded blocks in the order members need them, decoding a few ahead on the pool.
class BlockFeed {
public:
    // The order must be ascending and free of duplicates, as Get searches it by halves. Archive
    // and pool are held by reference and must outlive the feed.
    BlockFeed(const Archive& archive, std::vector<std::uint32_t> order, ThreadPool& pool)
        : archive_(archive), order_(std::move(order)), pool_(pool)
    {
    }
    // Starts the wanted block and a window after it. With a pool of 4 and the block at index 10,
    // indexes up to 15 are started, so the workers stay busy while memory use stays bounded.
    std::shared_ptr<const format::Bytes> Get(std::uint32_t block)
    {
        auto pos = std::lower_bound(order_.begin(), order_.end(), block);
        std::size_t at = static_cast<std::size_t>(pos - order_.begin());
        while (next_ < order_.size() && next_ < at + pool_.Size() + 2) {
            std::uint32_t b = order_[next_++];
            if (!ahead_.count(b))
                ahead_.emplace(b, Start(b));
        }
        auto it = ahead_.find(block);
        // A block that is not in the order list is still decoded, on demand.
        if (it == ahead_.end())
            it = ahead_.emplace(block, Start(block)).first;
        // Blocks before this one are done with (members are taken in block order).
        ahead_.erase(ahead_.begin(), it);
        // Waits for the worker and rethrows an exception held by the future. The entry stays in
        // the map, so the next member in the same block gets the same bytes, or the same error,
        // without a second decoding.
        return it->second.get();
    }

private:
    std::shared_future<std::shared_ptr<const format::Bytes>> Start(std::uint32_t b)
    {
        const Archive* archive = &archive_;
        return pool_
            .Submit([archive, b]() -> std::shared_ptr<const format::Bytes> {
                return std::make_shared<const format::Bytes>(archive->ReadPlainBlock(b));
            })
            .share();
    }
    const Archive& archive_;
    std::vector<std::uint32_t> order_;
    ThreadPool& pool_;
    std::size_t next_ = 0;
    std::map<std::uint32_t, std::shared_future<std::shared_ptr<const format::Bytes>>> ahead_;
};

// The Linux name parts of a member, or a reason why it may not be written.
std::optional<std::string> SafeParts(const std::string& name, std::vector<std::string>& parts)
{
    parts.clear();
    if (name.empty() || name[0] == '\\' || name[0] == '/')
        return "an absolute name";
    if (name.find(':') != std::string::npos)
        return "a drive name";
    for (const std::string& part : SplitName(name)) {
        if (part.empty())
            return "an empty folder name";
        if (win32::IsDotOrDotDot(part))
            return "a \"" + part + "\" part";
        std::string linux = win32::UnescapeName(part);
        if (linux.empty() || win32::IsDotOrDotDot(linux) || linux.find('/') != std::string::npos ||
            linux.find('\0') != std::string::npos)
            return "a name that cannot be written";
        // A file name with a line break or an escape sequence in it misleads every listing and
        // script that shows it later.
        if (HasControlCharacter(linux))
            return "a control character in the name";
        parts.push_back(linux);
    }
    return std::nullopt;
}

// Keeps the read, write and execute bits and drops setuid, setgid and sticky: 04755 becomes 0755.
std::uint32_t SafeMode(std::uint32_t mode)
{
    return mode & 0777;
}

// Writes a member's bytes, leaving holes where whole runs of zeros stand, so sparse files come
// back sparse.
class SparseWriter {
public:
    explicit SparseWriter(fs::File& file) : file_(file) {}
    void Write(const std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            // Stops at the next 64 KiB boundary of the file. With position_ at 100000 and 100000
            // bytes to write, the pieces are 31072, 65536 and 3392 bytes; only the middle one is a
            // whole run and may become a hole.
            std::size_t take = std::min<std::size_t>(size, kRun - position_ % kRun);
            // When the first byte is zero and each byte equals the one after it, the whole run is
            // zero.
            bool zeros = take == kRun && data[0] == 0 && std::memcmp(data, data + 1, take - 1) == 0;
            if (zeros)
                file_.Skip(take);
            else
                file_.Write(data, take);
            position_ += take;
            data += take;
            size -= take;
        }
    }
    // Sets the final length, which a hole at the very end would not do by itself.
    void Finish() { file_.Truncate(position_); }

private:
    static constexpr std::size_t kRun = 64 * 1024;
    fs::File& file_;
    std::uint64_t position_ = 0;
};

// The folders members go into, opened one part at a time below the destination (never through a
// link) and kept open while members of the same folder follow one another.
class FolderChain {
public:
    explicit FolderChain(const fs::Folder& root) : root_(root) {}
    // Keeps the leading folders shared with the last call and reopens the rest: after a\b, asking
    // for a\c keeps a, drops b and opens c. The pointer returned is good only until the next call,
    // which may drop or move the folders.
    const fs::Folder* Get(const std::vector<std::string>& parts, std::size_t depth)
    {
        std::size_t same = 0;
        while (same < depth && same < names_.size() && names_[same] == parts[same])
            ++same;
        names_.resize(same);
        open_.resize(same);
        for (std::size_t i = same; i < depth; ++i) {
            fs::Folder next = (i == 0 ? root_ : open_.back()).Sub(parts[i], true);
            open_.push_back(std::move(next));
            // Recorded only once the folder is open, so a throwing Sub leaves both vectors in
            // step.
            names_.push_back(parts[i]);
        }
        return depth == 0 ? &root_ : &open_[depth - 1];
    }

private:
    const fs::Folder& root_;
    std::vector<std::string> names_;
    std::vector<fs::Folder> open_;
};

} // namespace

int Extract(const Options& options, Console& console)
{
    const bool test = options.command == Command::Test;
    const bool flat = options.command == Command::ExtractFlat;
    if (options.names.empty() && options.listFileGiven)
        throw Failure(BadParameters, "The list of names is empty: nothing to do");
    std::string path = ArchiveLinuxPath(options.archive);
    auto archive = Archive::Open(path, options.archive);
    // Asked for (-g?) only when the archive has a password at all.
    archive->Unlock(archive->Header().Protected() ? ResolvePassword(options, console) : std::nullopt);

    const auto& members = archive->Dir().members;
    Selection selection(options.names, options.excludes);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (selection.Picks(members[i]))
            chosen.push_back(i);
    // Data order, so every block is decoded once.
    std::stable_sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
        const format::Member& x = members[a];
        const format::Member& y = members[b];
        std::uint64_t kx = x.size ? (std::uint64_t(x.block) << 32) | x.offset : 0;
        std::uint64_t ky = y.size ? (std::uint64_t(y.block) << 32) | y.offset : 0;
        return kx < ky;
    });
    std::vector<std::uint32_t> order;
    for (std::size_t i : chosen) {
        const format::Member& m = members[i];
        if (m.size == 0)
            continue;
        std::uint64_t left = m.size + m.offset;
        for (std::uint32_t b = m.block; left > 0 && b < archive->Dir().blocks.size(); ++b) {
            order.push_back(b);
            left -= std::min<std::uint64_t>(left, archive->Dir().blocks[b].plainSize);
        }
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());

    int code = Success;
    auto worse = [&code](int c) {
        auto rank = [](int x) { return x == Success ? 0 : x == Warning ? 1 : 2; };
        if (rank(c) > rank(code))
            code = c;
    };
    if (test && archive->DirectoryUnauthenticated()) {
        console.Error(options.archive +
                      ": its directory is not authenticated (the archive is of jar32's former format), so "
                      "members added, dropped or changed in it would go unnoticed; any change to the "
                      "archive writes it authenticated");
        worse(Warning);
    }

    std::optional<fs::Folder> root;
    std::string outputPath;
    if (!test) {
        if (options.outputDir) {
            std::optional<std::string> p = win32::ToLinuxPath(*options.outputDir);
            if (!p)
                throw Failure(BadParameters, "Cannot use the destination " + *options.outputDir);
            outputPath = *p;
        }
        try {
            root = fs::Folder::Open(outputPath.empty() ? "." : outputPath, true);
        } catch (const fs::IoError& e) {
            throw Failure(e.DiskFull() ? WriteError : FatalError, e.what());
        }
    }

    ThreadPool pool(WorkerThreads());
    BlockFeed feed(*archive, order, pool);
    struct FolderTime {
        std::vector<std::string> parts;
        std::int64_t mtimeNs;
    };
    std::vector<FolderTime> folderTimes;
    std::size_t done = 0;
    bool all = true;
    std::optional<FolderChain> folderChain;
    if (root)
        folderChain.emplace(*root);

    for (std::size_t index : chosen) {
        CheckSignals();
        const format::Member& m = members[index];
        std::vector<std::string> parts;
        if (auto why = SafeParts(m.name, parts)) {
            console.Error("Skipping " + ShownName(m.name) + ": " + *why + " is never extracted");
            worse(FatalError);
            all = false;
            continue;
        }
        if ((flat || test) && m.kind == format::Kind::Folder)
            continue; // nothing to write or to check
        if (!test)
            console.Out((m.kind == format::Kind::Folder ? "Creating   " : "Extracting ") + ShownName(m.name) +
                        "\n");
        try {
            const fs::Folder* holder = test ? nullptr : &*root;
            std::string leaf = parts.back();
            if (!test && !flat) {
                std::size_t depth = m.kind == format::Kind::Folder ? parts.size() : parts.size() - 1;
                holder = folderChain->Get(parts, depth);
                if (m.kind == format::Kind::Folder) {
                    folderTimes.push_back(FolderTime{parts, m.mtimeNs});
                    ++done;
                    continue;
                }
            }
            fs::Kind present = test ? fs::Kind::Missing : holder->Lookup(leaf);
            if (present == fs::Kind::Folder) {
                console.Error("Skipping " + ShownName(m.name) + ": a folder of that name is in the way");
                worse(FatalError);
                all = false;
                continue;
            }
            if (present != fs::Kind::Missing && options.existing == ExistingFiles::Keep) {
                console.Out("Kept       " + ShownName(m.name) + " (the file there is not overwritten)\n");
                worse(Warning);
                all = false;
                continue;
            }
            if (present != fs::Kind::Missing && options.existing == ExistingFiles::Ask &&
                !options.assumeYes && !console.Ask("File " + ShownName(m.name) + " exists. Overwrite?")) {
                console.Out("Skipped    " + ShownName(m.name) + "\n");
                worse(Warning);
                all = false;
                continue;
            }
            // Written under a temporary name beside the target and renamed into place once its CRC
            // holds: the member's own name never shows a partial file (a kill, a second Ctrl-C),
            // and a link standing there is replaced, never written through.
            std::string temp;
            fs::File out;
            if (!test)
                out = holder->CreateTemp(leaf, temp);
            bool keepTemp = false;
            SparseWriter sparse(out);
            try {
                std::uint32_t crc = 0;
                std::uint64_t left = m.size;
                std::uint32_t block = m.block;
                std::uint32_t offset = m.offset;
                while (left > 0) {
                    CheckSignals();
                    auto data = feed.Get(block);
                    std::size_t take =
                        static_cast<std::size_t>(std::min<std::uint64_t>(left, data->size() - offset));
                    crc = format::Crc32(crc, data->data() + offset, take);
                    if (!test)
                        sparse.Write(data->data() + offset, take);
                    left -= take;
                    ++block;
                    offset = 0;
                }
                if (crc != m.crc) {
                    console.Error((test ? "Testing " : "Extracting ") + ShownName(m.name) + ": CRC error");
                    worse(CrcError);
                    all = false;
                } else if (test) {
                    console.Out("Testing    " + ShownName(m.name) + "  OK\n");
                } else {
                    sparse.Finish();
                    out.SetMode(SafeMode(m.mode));
                    out.SetTime(m.mtimeNs);
                    out.Close();
                    if (present == fs::Kind::Missing)
                        holder->Place(temp, leaf); // not over a file that came meanwhile
                    else
                        holder->Replace(temp, leaf);
                    keepTemp = true;
                }
                if (crc == m.crc)
                    ++done;
            } catch (...) {
                if (!test && !keepTemp) {
                    out = fs::File();
                    holder->Remove(temp);
                }
                throw;
            }
            if (!test && !keepTemp) {
                out = fs::File();
                holder->Remove(temp);
            }
        } catch (const crypto::WrongKey&) {
            console.Error(ShownName(m.name) +
                          ": its data fails authentication (changed, or a wrong password)");
            worse(CrcError);
            all = false;
        } catch (const format::FormatError& e) {
            console.Error(ShownName(m.name) + ": " + e.what());
            worse(FatalError);
            all = false;
        } catch (const fs::IoError& e) {
            if (e.DiskFull())
                throw Failure(WriteError, e.what());
            console.Error(std::string("Skipping ") + ShownName(m.name) + ": " + e.what());
            worse(FatalError);
            all = false;
        }
    }
    // Folder times last, deepest first, once nothing more is written into them.
    std::sort(folderTimes.begin(), folderTimes.end(),
              [](const FolderTime& a, const FolderTime& b) { return a.parts.size() > b.parts.size(); });
    for (const FolderTime& f : folderTimes) {
        try {
            std::optional<fs::Folder> holder;
            const fs::Folder* at = &*root;
            for (std::size_t i = 0; i + 1 < f.parts.size(); ++i) {
                holder = at->Sub(f.parts[i], false);
                at = &*holder;
            }
            at->SetTime(f.parts.back(), f.mtimeNs);
        } catch (const fs::IoError& e) {
            console.Error(e.what());
            worse(Warning);
        }
    }
    if (root)
        root->Sync();
    for (const std::string& unused : selection.Unused()) {
        console.Error("No member matches " + Printable(unused));
        worse(Warning);
    }
    if (test) {
        console.Out(std::to_string(done) + " member(s) tested\n");
        if (all && code == Success)
            console.Out("No errors detected\n");
    } else {
        console.Out(std::to_string(done) + " member(s) extracted\n");
    }
    return code;
}

} // namespace jar32
