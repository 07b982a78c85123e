// Building a new archive: the sink that writes the (maybe split) files beside their final place,
// and the builder that packs member data into blocks on a pool of threads, written in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "jar32/codec.h"
#include "jar32/internal.h"

namespace jar32 {

class ThreadPool {
public:
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    template <class F> auto Submit(F f) -> std::future<decltype(f())>
    {
        auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
        auto future = task->get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back([task] { (*task)(); });
        }
        wake_.notify_one();
        return future;
    }
    unsigned Size() const { return static_cast<unsigned>(workers_.size()); }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

unsigned WorkerThreads();

// The most bytes a new archive can take, whatever zstd makes of its data: every block stored as it
// is and sealed, and each member's data beginning a block of its own. Lets a change refuse volumes
// too small for the reader's limit before it writes anything.
class SizeBound {
public:
    // A member whose data (if any) is packed anew.
    void Member(std::size_t nameSize, std::uint64_t dataSize);
    // A block taken as it is; the members whose data it carries are counted with Member(name, 0).
    void CopiedBlock(std::uint32_t payloadSize);
    std::uint64_t Bytes() const;

private:
    std::uint64_t data_ = 0;      // blocks, headers included
    std::uint64_t blocks_ = 0;    // their number
    std::uint64_t directory_ = 0; // the members' records
};

// The volumes an archive of this many bytes is cut into with volumeSize (0: one file).
std::uint64_t VolumesFor(std::uint64_t archiveBytes, std::uint64_t volumeSize);
// The smallest volume size that cuts an archive of this many bytes into at most kMaxVolumes.
std::uint64_t SmallestVolumeFor(std::uint64_t archiveBytes);

// Writes the logical archive into temporary files in buildFolder, starting a new volume every
// volumeSize bytes (0: one file). Until Commit the final names are untouched; a Sink destroyed
// without Commit removes what it wrote.
class Sink {
public:
    Sink(std::string buildFolder, std::string baseName, std::uint64_t volumeSize,
         std::array<std::uint8_t, format::kIdSize> id, std::uint32_t mode);
    ~Sink();
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void Write(const void* data, std::size_t size);
    std::uint64_t Position() const { return position_; }
    // Flushes everything, writes headerFor(number of volumes) over the start of the first volume,
    // and syncs every volume to disk. Returns the number of volumes.
    std::uint32_t Finish(const std::function<format::Bytes(std::uint32_t)>& headerFor);
    // Brings every volume beside its final name: renamed there from a build folder on the same
    // file system, else copied there and synced (and the first copy removed). The final names are
    // untouched until Commit; a failure (a full disk, a signal) leaves them so, and what was staged
    // goes with the rest.
    void Stage(const std::string& finalPath);
    // The volumes' files as they stand now, the first one first.
    std::vector<std::string> Files() const;
    // Stages (when that was not done) and renames the volumes into place, later ones first and the
    // first file last, with signals held off from the first rename on (HoldInterrupts); then syncs
    // the folder and removes volumes of the old archive beyond the new count.
    void Commit(const std::string& finalPath, std::uint32_t oldVolumes);

private:
    struct Part {
        std::string temp;
        win32::jarfs::File file;
        std::uint64_t written = 0;
    };
    void Flush();
    void WriteOut(const std::uint8_t* data, std::size_t size);
    void StartPart();
    std::uint64_t Capacity() const;

    std::string folder_;
    std::string base_;
    std::uint64_t volumeSize_;
    std::array<std::uint8_t, format::kIdSize> id_;
    std::uint32_t mode_;
    std::vector<Part> parts_;
    format::Bytes buffer_;
    std::uint64_t position_ = 0;
    bool staged_ = false;
    bool committed_ = false;
};

class Builder {
public:
    Builder(Sink& sink, format::Header header, const crypto::Key* key, int zstdLevel, ThreadPool& pool);
    ~Builder();

    format::Directory& Dir() { return dir_; }
    std::size_t AddEntry(format::Member member); // the member's data (if any) follows

    // Streams one member's data: Begin, Append as often as needed, End (which sets size and CRC).
    void Begin(std::size_t member, std::uint64_t sizeHint);
    void Append(const std::uint8_t* data, std::size_t size);
    void End();

    // Takes a block of the old archive as it is; firstPieces lists, for the new members whose data
    // starts in it, where in the block it starts. The caller sets size and CRC of those members.
    struct RawPiece {
        std::size_t member;
        std::uint32_t blockOffset;
        std::uint32_t size;
        std::uint64_t memberOffset;
    };
    void CopyRaw(const Archive& old, std::uint32_t oldBlock, const std::vector<RawPiece>& pieces);

    // Writes the directory, the trailer and the final header.
    std::uint32_t Finish();
    std::uint64_t DataBytes() const { return dataBytes_; }

private:
    struct Result {
        format::BlockHeader header;
        format::Bytes payload;
        std::uint32_t offset = 0; // plain bytes
    };
    struct Pending {
        std::future<codec::Packed> packed;
        std::vector<std::pair<std::size_t, std::uint32_t>> shares; // member, plain bytes
    };
    void Flush();
    void Drain(std::size_t keep);
    std::uint32_t blockSize_;

    Sink& sink_;
    format::Header header_;
    const crypto::Key* key_;
    int level_;
    ThreadPool& pool_;
    format::Directory dir_;
    std::deque<Pending> pending_;
    std::uint32_t submitted_ = 0;
    format::Bytes current_;
    std::vector<format::PieceLabel> labels_;
    std::vector<std::pair<std::size_t, std::uint32_t>> shares_;
    // the member being streamed
    std::size_t member_ = 0;
    bool streaming_ = false;
    bool large_ = false;
    bool started_ = false;
    std::uint64_t memberOffset_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t dataBytes_ = 0;
};

} // namespace jar32
