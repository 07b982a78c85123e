#include "jar32/writer.h"

#include <algorithm>

#include "jar32/exitcodes.h"
#include "jar32/interrupt.h"
#include "platform/win32/pathparts.h"

namespace jar32 {

namespace fs = win32::jarfs;

namespace {

constexpr std::size_t kSinkBuffer = 4u << 20;
// What sealing adds to a payload: its nonce and tag.
constexpr std::uint64_t kSealed = format::kNonceSize + format::kTagSize;
// A member's record in the directory, its name not counted.
constexpr std::uint64_t kMemberRecord = 2 + 1 + 4 + 4 + 8 + 8 + 4 + 4 + 4 + 8;

// Copies a finished temporary file into a new file at beside (another file system), synced.
void CopyBeside(const std::string& temp, const std::string& beside, std::uint32_t mode)
{
    try {
        fs::File in = fs::File::OpenRead(temp);
        fs::File out = fs::File::CreateNew(beside, mode);
        format::Bytes buffer(kSinkBuffer);
        for (;;) {
            CheckSignals();
            std::size_t got = in.Read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            out.Write(buffer.data(), got);
        }
        out.Sync();
        out.Close();
    } catch (...) {
        fs::Remove(beside);
        throw;
    }
}

} // namespace

void SizeBound::Member(std::size_t nameSize, std::uint64_t dataSize)
{
    // Blocks hold at least 4 MiB; a member may begin a new one and, when it grew while it was
    // read, run over into one more.
    const std::uint64_t blocks = dataSize == 0 ? 0 : dataSize / (4u << 20) + 2;
    data_ += dataSize + blocks * (format::kBlockHeaderSize + kSealed);
    blocks_ += blocks;
    directory_ += kMemberRecord + nameSize;
}

void SizeBound::CopiedBlock(std::uint32_t payloadSize)
{
    data_ += payloadSize + format::kBlockHeaderSize + kSealed;
    blocks_ += 1;
}

std::uint64_t SizeBound::Bytes() const
{
    // The directory: its counts, a record per block and per member, stored and sealed at worst.
    const std::uint64_t directory = 8 + blocks_ * 16 + directory_;
    return format::kHeaderSize + data_ + format::kBlockHeaderSize + directory + kSealed +
           format::kTrailerSize;
}

std::uint64_t VolumesFor(std::uint64_t archiveBytes, std::uint64_t volumeSize)
{
    if (volumeSize == 0 || archiveBytes <= volumeSize)
        return 1;
    // The first file carries volumeSize bytes of the archive, each later one its header less.
    const std::uint64_t later = volumeSize - format::kVolumeHeaderSize;
    return 1 + (archiveBytes - volumeSize + later - 1) / later;
}

std::uint64_t SmallestVolumeFor(std::uint64_t archiveBytes)
{
    // n volumes carry n * size - (n - 1) * header bytes.
    const std::uint64_t n = format::kMaxVolumes;
    return (archiveBytes + (n - 1) * format::kVolumeHeaderSize + n - 1) / n;
}

// hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
unsigned WorkerThreads()
{
    unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 32u);
}

ThreadPool::ThreadPool(unsigned threads)
{
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        workers_.emplace_back([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                    // Awake with an empty queue means stop_ is set. Jobs still queued at shutdown
                    // are run first, so their futures become ready.
                    if (queue_.empty())
                        return;
                    job = std::move(queue_.front());
                    queue_.pop_front();
                }
                job(); // a packaged task: its exception goes to its future
            }
        });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock; otherwise a worker that has just tested the condition but is not yet
        // waiting could miss the wake-up and join would hang.
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

Sink::Sink(std::string buildFolder, std::string baseName, std::uint64_t volumeSize,
           std::array<std::uint8_t, format::kIdSize> id, std::uint32_t mode)
    : folder_(std::move(buildFolder)), base_(std::move(baseName)), volumeSize_(volumeSize), id_(id),
      mode_(mode)
{
    buffer_.reserve(kSinkBuffer);
    StartPart();
}

Sink::~Sink()
{
    if (committed_)
        return;
    for (Part& part : parts_) {
        part.file = fs::File();
        if (!part.temp.empty())
            fs::Remove(part.temp);
    }
}

std::uint64_t Sink::Capacity() const
{
    return volumeSize_ == 0 ? UINT64_MAX : volumeSize_;
}

void Sink::StartPart()
{
    // Only when the files packed grew while they were read: the size was checked beforehand.
    if (parts_.size() >= format::kMaxVolumes)
        throw Failure(BadParameters, "The archive would need more than " +
                                         std::to_string(format::kMaxVolumes) +
                                         " volumes, more than can be read back: nothing was changed");
    if (parts_.size() > 1) {
        Part& previous = parts_.back();
        previous.file.Sync();
        previous.file.Close();
    }
    Part part;
    part.temp = fs::TempName(folder_, base_);
    part.file = fs::File::CreateNew(part.temp, mode_);
    parts_.push_back(std::move(part));
    if (parts_.size() > 1) {
        format::VolumeHeader vh;
        vh.number = static_cast<std::uint32_t>(parts_.size());
        vh.id = id_;
        format::Bytes bytes = format::EncodeVolumeHeader(vh);
        parts_.back().file.Write(bytes.data(), bytes.size());
        parts_.back().written = bytes.size();
    }
}

// position_ counts bytes accepted, not bytes on disk, so Builder can take block offsets from it
// while data is still buffered.
void Sink::Write(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    position_ += size;
    if (buffer_.size() + size > kSinkBuffer)
        Flush();
    // The buffer is empty here: either it was just flushed, or it held nothing and size equals the
    // limit. Writing directly therefore keeps the order.
    if (size >= kSinkBuffer) {
        WriteOut(p, size); // large payloads go straight to the file
        return;
    }
    buffer_.insert(buffer_.end(), p, p + size);
}

// Fills the current part, then goes on in a new one. With room for 100 bytes, a write of 250 puts
// 100 here and 150 after the next volume header. A part is started only when data remains, so the
// last one is not left with a header alone.
void Sink::WriteOut(const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        Part& part = parts_.back();
        std::uint64_t room = Capacity() - part.written;
        if (room == 0) {
            StartPart();
            continue;
        }
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room, size - done));
        part.file.Write(data + done, take);
        part.written += take;
        done += take;
    }
}

void Sink::Flush()
{
    WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
}

// The number of volumes is known only after the last flush, so the header comes last.
std::uint32_t Sink::Finish(const std::function<format::Bytes(std::uint32_t)>& headerFor)
{
    Flush();
    auto count = static_cast<std::uint32_t>(parts_.size());
    format::Bytes header = headerFor(count);
    // Overwrites the placeholder from Builder's constructor, so the header must have the same
    // length.
    parts_.front().file.WriteAt(header.data(), header.size(), 0);
    for (Part& part : parts_) {
        if (part.file.IsOpen()) {
            part.file.Sync();
            part.file.Close();
        }
    }
    return count;
}

void Sink::Stage(const std::string& finalPath)
{
    const std::string folder = win32::LinuxFolderOf(finalPath);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        CheckSignals();
        Part& part = parts_[i];
        if (win32::LinuxFolderOf(part.temp) == folder)
            continue;
        const std::string beside = fs::TempName(
            folder, win32::LinuxNameOf(VolumeName(finalPath, static_cast<std::uint32_t>(i + 1))));
        try {
            fs::Rename(part.temp, beside);
            part.temp = beside;
            continue;
        } catch (const fs::IoError& e) {
            if (!e.CrossDevice())
                throw;
        }
        CopyBeside(part.temp, beside, mode_);
        const std::string built = part.temp;
        part.temp = beside;
        fs::Remove(built);
    }
    staged_ = true;
}

std::vector<std::string> Sink::Files() const
{
    std::vector<std::string> files;
    for (const Part& part : parts_)
        files.push_back(part.temp);
    return files;
}

void Sink::Commit(const std::string& finalPath, std::uint32_t oldVolumes)
{
    if (!staged_)
        Stage(finalPath);
    // From the first rename on, the change completes whatever signal comes: a split archive
    // half renamed would be worse than either the old one or the new.
    if (!HoldInterrupts())
        CheckSignals();
    for (std::size_t i = parts_.size(); i-- > 0;) {
        fs::Rename(parts_[i].temp, VolumeName(finalPath, static_cast<std::uint32_t>(i + 1)));
        parts_[i].temp.clear();
    }
    committed_ = true;
    try {
        fs::SyncFolder(win32::LinuxFolderOf(finalPath));
    } catch (const fs::IoError& e) {
        // A crash could still bring the old names back: what depends on the change (m removing
        // its sources) must not go ahead, and no 5 may promise the old archive.
        throw Failure(FatalError, std::string("The new archive is in place, but its folder could not be "
                                              "synced to disk: ") +
                                      e.what());
    }
    for (std::uint32_t n = static_cast<std::uint32_t>(parts_.size()) + 1; n <= oldVolumes; ++n)
        fs::Remove(VolumeName(finalPath, n));
}

Builder::Builder(Sink& sink, format::Header header, const crypto::Key* key, int zstdLevel, ThreadPool& pool)
    : blockSize_(zstdLevel >= 9 ? 8u << 20 : 4u << 20), sink_(sink), header_(header), key_(key),
      level_(zstdLevel), pool_(pool)
{
    // Written in the newest format whatever the old archive's was; the verifier binds the version
    // and the flags, so it is made again for them.
    header_.version = format::kVersion;
    if (header_.Protected()) {
        if (!key_)
            throw Failure(InternalError, "a protected archive is built without its key");
        format::Bytes verifier = crypto::Seal(*key_, nullptr, 0, format::VerifierData(header_));
        std::copy(verifier.begin(), verifier.end(), header_.verifier.begin());
    }
    format::Bytes placeholder = format::EncodeHeader(header_);
    sink_.Write(placeholder.data(), placeholder.size());
    current_.reserve(blockSize_);
}

// Drain may have taken a result and then failed before removing the entry; waiting on such a spent
// future is not allowed, hence the test for valid.
Builder::~Builder()
{
    // Work still in the pool refers to nothing here but its own copies; wait for it anyway, so
    // nothing outlives the sink it would have been written to.
    for (Pending& p : pending_)
        if (p.packed.valid())
            p.packed.wait();
}

// Returns an index because the vector may move its elements as it grows. Name and time must be
// final before data is added, as the piece labels copy them.
std::size_t Builder::AddEntry(format::Member member)
{
    dir_.members.push_back(std::move(member));
    return dir_.members.size() - 1;
}

void Builder::Begin(std::size_t member, std::uint64_t sizeHint)
{
    member_ = member;
    streaming_ = true;
    started_ = false;
    memberOffset_ = 0;
    crc_ = 0;
    // A member of at least one block gets blocks of its own: Begin and End flush around it. A
    // smaller one starts a new block if it would not fit: with 4 MiB blocks, 3 MiB waiting and a
    // hint of 2 MiB, it does. The hint is not a limit; Append splits whatever arrives.
    large_ = sizeHint >= blockSize_;
    // In a protected archive every member is sealed on its own: its blocks carry nothing else, so
    // each has its own nonce and is bound to that member's header alone.
    if (!current_.empty() && (key_ || large_ || current_.size() + sizeHint > blockSize_))
        Flush();
}

void Builder::Append(const std::uint8_t* data, std::size_t size)
{
    format::Member& m = dir_.members[member_];
    crc_ = format::Crc32(crc_, data, size);
    while (size > 0) {
        if (current_.size() >= blockSize_)
            Flush();
        auto at = static_cast<std::uint32_t>(current_.size());
        auto take = static_cast<std::uint32_t>(std::min<std::size_t>(size, blockSize_ - at));
        if (!started_) {
            // The number the current block will get in Flush. It equals the index in dir_.blocks
            // because Drain writes in the same order.
            m.block = submitted_;
            m.offset = at;
            started_ = true;
        }
        // Extends the last label when the same member goes on without a gap, so the labels do not
        // depend on how the caller cuts its data. After a flush there is no label, and a new one
        // starts.
        if (!labels_.empty() && shares_.back().first == member_ &&
            labels_.back().blockOffset + labels_.back().size == at) {
            labels_.back().size += take;
            shares_.back().second += take;
        } else {
            labels_.push_back(format::PieceLabel{m.name, m.mtimeNs, memberOffset_, at, take});
            shares_.emplace_back(member_, take);
        }
        current_.insert(current_.end(), data, data + take);
        data += take;
        size -= take;
        memberOffset_ += take;
        dataBytes_ += take;
    }
}

void Builder::End()
{
    format::Member& m = dir_.members[member_];
    // Taken from the bytes that arrived, not from the hint, as a file may change while it is read.
    m.size = memberOffset_;
    m.crc = crc_;
    if (m.size == 0) {
        m.block = format::kNoBlock;
        m.offset = 0;
    }
    streaming_ = false;
    if (large_)
        Flush();
}

// Hands the block to the pool. The job owns its data and labels but holds the key by pointer, so
// the key must outlive the Builder.
void Builder::Flush()
{
    if (current_.empty())
        return;
    auto plain = std::make_shared<format::Bytes>(std::move(current_));
    auto labels = std::make_shared<std::vector<format::PieceLabel>>(std::move(labels_));
    const crypto::Key* key = key_;
    int level = level_;
    auto id = header_.id;
    Pending pending;
    pending.packed = pool_.Submit([plain, labels, key, level, id] {
        return codec::Pack(*plain, level, key, [&](const format::BlockHeader& h) {
            return format::BlockAssociatedData(id, h, *labels);
        });
    });
    pending.shares = std::move(shares_);
    pending_.push_back(std::move(pending));
    ++submitted_;
    current_ = format::Bytes();
    current_.reserve(blockSize_);
    labels_.clear();
    shares_.clear();
    // Limits the memory held: with 8 workers up to 10 blocks wait, and the next one makes the
    // caller wait for the oldest.
    Drain(pool_.Size() + 2);
}

// Writes the oldest blocks until at most keep remain, even if later ones were ready sooner.
void Builder::Drain(std::size_t keep)
{
    while (pending_.size() > keep) {
        CheckSignals();
        Pending& front = pending_.front();
        // Waits for the job and rethrows its exception here, in the calling thread.
        codec::Packed packed = front.packed.get();
        format::BlockEntry entry;
        entry.offset = sink_.Position();
        entry.plainSize = packed.header.plainSize;
        entry.payloadSize = packed.header.payloadSize;
        format::Bytes bh = format::EncodeBlockHeader(packed.header);
        sink_.Write(bh.data(), bh.size());
        sink_.Write(packed.payload.data(), packed.payload.size());
        dir_.blocks.push_back(entry);
        std::uint64_t stored = entry.payloadSize + format::kBlockHeaderSize;
        // Splits the stored size by each member's share of the plain bytes: 1000 stored for 4000
        // plain gives 250 to a member with 1000. Rounding down can make the sum fall short.
        for (const auto& [member, bytes] : front.shares)
            dir_.members[member].packed += entry.plainSize ? stored * bytes / entry.plainSize : 0;
        pending_.pop_front();
    }
}

// Carries a block over without unpacking it. Size and checksum of its members are not set here, so
// they must come with AddEntry.
void Builder::CopyRaw(const Archive& old, std::uint32_t oldBlock, const std::vector<RawPiece>& pieces)
{
    // The gathered data must take its block number first, or submitted_ below would be wrong.
    Flush();
    auto payload = std::make_shared<format::Bytes>();
    format::BlockHeader header = old.ReadStoredBlock(oldBlock, *payload);
    std::vector<format::PieceLabel> labels;
    Pending pending;
    for (const RawPiece& p : pieces) {
        format::Member& m = dir_.members[p.member];
        // Only the piece that begins a member sets where the member starts; later pieces leave it
        // alone.
        if (p.memberOffset == 0) {
            m.block = submitted_;
            m.offset = p.blockOffset;
        }
        labels.push_back(format::PieceLabel{m.name, m.mtimeNs, p.memberOffset, p.blockOffset, p.size});
        pending.shares.emplace_back(p.member, p.size);
    }
    if (header.sealed && !key_)
        throw Failure(InternalError, "a sealed block cannot be copied into an open archive");
    // Needs no work, but goes through the same queue as a ready future to keep its place in the
    // order. A sealed payload stays bound to the id and labels it was sealed with.
    if (header.sealed || !key_) {
        std::promise<codec::Packed> ready;
        ready.set_value(codec::Packed{header, std::move(*payload)});
        pending.packed = ready.get_future();
    } else {
        // An open archive that gets a password: seal its blocks as they are, without repacking.
        const crypto::Key* key = key_;
        auto id = header_.id;
        auto shared = std::make_shared<std::vector<format::PieceLabel>>(std::move(labels));
        pending.packed = pool_.Submit([payload, header, key, id, shared] {
            codec::Packed out;
            out.header = header;
            // Set before sealing, because the reader passes the stored header, with this flag, as
            // associated data.
            out.header.sealed = true;
            out.payload = crypto::Seal(*key, payload->data(), payload->size(),
                                       format::BlockAssociatedData(id, out.header, *shared));
            out.header.payloadSize = static_cast<std::uint32_t>(out.payload.size());
            return out;
        });
    }
    pending_.push_back(std::move(pending));
    ++submitted_;
    Drain(pool_.Size() + 2);
}

std::uint32_t Builder::Finish()
{
    Flush();
    Drain(0);
    format::Bytes plain = format::EncodeDirectory(dir_);
    const crypto::Key* dirKey = header_.Hidden() ? key_ : nullptr;
    auto id = header_.id;
    const auto adFor = [&](const format::BlockHeader& h) { return format::DirectoryAssociatedData(id, h); };
    codec::Packed packed = codec::Pack(plain, 3, dirKey, adFor);
    // Readers take at most so many members per stored byte; a list that zstd packs tighter than
    // that (millions of empty files with like names) is stored as it is.
    if (dir_.members.size() > format::kMaxMembersPerDirectoryByte * packed.header.payloadSize)
        packed = codec::Pack(plain, 3, dirKey, adFor, false);
    // The open directory of a protected archive is authenticated with the key, so that no member
    // can be added, dropped or changed in it unnoticed by whoever has the password.
    if (header_.Protected() && !header_.Hidden()) {
        packed.header.authenticated = true;
        format::Bytes tag =
            crypto::Seal(*key_, nullptr, 0,
                         format::DirectoryAuthenticatedData(id, packed.header, packed.payload.data(),
                                                            packed.payload.size()));
        packed.payload.insert(packed.payload.end(), tag.begin(), tag.end());
        packed.header.payloadSize = static_cast<std::uint32_t>(packed.payload.size());
    }
    format::Trailer trailer;
    trailer.directoryOffset = sink_.Position();
    format::Bytes bh = format::EncodeBlockHeader(packed.header);
    sink_.Write(bh.data(), bh.size());
    sink_.Write(packed.payload.data(), packed.payload.size());
    trailer.directorySize = bh.size() + packed.payload.size();
    trailer.directoryCrc =
        format::Crc32(format::Crc32(0, bh.data(), bh.size()), packed.payload.data(), packed.payload.size());
    format::Bytes tail = format::EncodeTrailer(trailer);
    sink_.Write(tail.data(), tail.size());
    format::Header header = header_;
    return sink_.Finish([header](std::uint32_t volumes) mutable {
        header.volumes = volumes;
        return format::EncodeHeader(header);
    });
}

} // namespace jar32
