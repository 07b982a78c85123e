#include <algorithm>
#include <cstring>

#include "jar32/codec.h"
#include "jar32/exitcodes.h"
#include "jar32/internal.h"
#include "jar32/interrupt.h"

namespace jar32 {

namespace fs = win32::jarfs;

// Meant to be called between steps of long work: the exception unwinds the caller, so destructors
// such as Sink's remove their temporary files on the way out.
void CheckSignals()
{
    if (InterruptRequested()) {
        int code = InterruptExitCode();
        throw Failure(code, code == Interrupted ? "Interrupted: the archive is left as it was"
                                                : "Terminated: the archive is left as it was");
    }
}

// Volume 1 is the archive itself; later ones append number - 1, padded to two digits. For "b.j",
// volume 2 is "b.j01", volume 11 is "b.j10" and volume 101 is "b.j100".
std::string VolumeName(const std::string& archive, std::uint32_t number)
{
    if (number <= 1)
        return archive;
    std::string digits = std::to_string(number - 1);
    if (digits.size() < 2)
        digits.insert(0, 1, '0');
    return archive + digits;
}

void Archive::Damaged(const std::string& why) const
{
    throw Failure(FatalError, shown_ + ": the archive is damaged: " + why);
}

std::unique_ptr<Archive> Archive::Open(const std::string& linuxPath, const std::string& shownName)
{
    return OpenVolumes([&](std::uint32_t n) { return VolumeName(linuxPath, n); }, 0, shownName);
}

std::unique_ptr<Archive> Archive::OpenFiles(const std::vector<std::string>& files,
                                            const std::string& shownName)
{
    return OpenVolumes([&](std::uint32_t n) { return files.at(n - 1); },
                       static_cast<std::uint32_t>(files.size()), shownName);
}

std::unique_ptr<Archive> Archive::OpenVolumes(const std::function<std::string(std::uint32_t)>& pathOf,
                                              std::uint32_t count, const std::string& shownName)
{
    auto archive = std::make_unique<Archive>();
    Archive& a = *archive;
    a.shown_ = shownName;
    const std::string linuxPath = pathOf(1);
    try {
        a.info_ = fs::Inspect(linuxPath);
    } catch (const fs::IoError& e) {
        throw Failure(CannotOpen, std::string("Cannot open archive ") + shownName + ": " + e.what());
    }
    if (a.info_.kind == fs::Kind::Missing)
        throw Failure(CannotOpen, "Cannot open archive " + shownName + ": it does not exist");
    if (a.info_.kind != fs::Kind::File)
        throw Failure(CannotOpen, "Cannot open archive " + shownName + ": it is not a regular file");

    auto first = std::make_shared<fs::File>();
    try {
        *first = fs::File::OpenRead(linuxPath);
        a.info_ = first->Stat();
    } catch (const fs::IoError& e) {
        throw Failure(CannotOpen, std::string("Cannot open archive ") + shownName + ": " + e.what());
    }
    if (a.info_.kind != fs::Kind::File)
        throw Failure(CannotOpen, "Cannot open archive " + shownName + ": it is not a regular file");
    std::uint8_t head[format::kHeaderSize];
    std::size_t got = first->ReadAt(head, sizeof head, 0);
    if (format::HasSignature(head, got) && std::memcmp(head, "JAR32 volume\n\n", 14) == 0)
        throw Failure(NotJarArchive,
                      shownName + " is a later volume of a split archive: name its first file");
    if (!format::HasSignature(head, got) || std::memcmp(head, "JAR32 archive\n", 14) != 0)
        throw Failure(NotJarArchive, shownName + " is not a JAR archive");
    try {
        a.header_ = format::DecodeHeader(head, got);
    } catch (const format::FormatError& e) {
        a.Damaged(e.what());
    }
    if (count != 0 && a.header_.volumes != count)
        a.Damaged("its header gives " + std::to_string(a.header_.volumes) + " volumes, not " +
                  std::to_string(count));
    a.volumes_.push_back(Volume{linuxPath, a.info_.device, a.info_.inode, 0, 0, a.info_.size});
    a.volumeFiles_.push_back(a.info_);
    a.open_.emplace_front(0, std::move(first));
    std::uint64_t logical = a.info_.size;
    // Every volume is checked now, but kept open only while it is read: a split archive may have
    // more volumes than a process may open files.
    for (std::uint32_t n = 2; n <= a.header_.volumes; ++n) {
        CheckSignals();
        const std::string path = pathOf(n);
        const std::string which = "volume " + std::to_string(n) + " of " + shownName;
        fs::File file;
        fs::Info info;
        try {
            fs::Info kind = fs::Inspect(path);
            if (kind.kind == fs::Kind::Missing)
                throw Failure(CannotOpen, "Cannot open " + which + ": it does not exist");
            if (kind.kind != fs::Kind::File)
                throw Failure(CannotOpen, "Cannot open " + which + ": it is not a regular file");
            file = fs::File::OpenRead(path);
            info = file.Stat();
        } catch (const fs::IoError& e) {
            throw Failure(CannotOpen, "Cannot open " + which + ": " + e.what());
        }
        if (info.kind != fs::Kind::File)
            throw Failure(CannotOpen, "Cannot open " + which + ": it is not a regular file");
        std::uint8_t vh[format::kVolumeHeaderSize];
        std::size_t n2 = file.ReadAt(vh, sizeof vh, 0);
        try {
            format::VolumeHeader header = format::DecodeVolumeHeader(vh, n2);
            if (header.number != n || header.id != a.header_.id)
                a.Damaged("volume " + std::to_string(n) + " belongs to another archive");
        } catch (const format::FormatError& e) {
            a.Damaged("volume " + std::to_string(n) + ": " + e.what());
        }
        a.volumeFiles_.push_back(info);
        a.volumes_.push_back(Volume{path, info.device, info.inode, logical, format::kVolumeHeaderSize,
                                    info.size - format::kVolumeHeaderSize});
        logical += info.size - format::kVolumeHeaderSize;
    }
    a.logicalSize_ = logical;
    if (logical < format::kHeaderSize + format::kTrailerSize)
        a.Damaged("it is truncated");
    try {
        std::uint8_t tail[format::kTrailerSize];
        a.ReadAt(tail, sizeof tail, logical - format::kTrailerSize);
        a.trailer_ = format::DecodeTrailer(tail, sizeof tail);
        std::uint64_t dataEnd = logical - format::kTrailerSize;
        if (a.trailer_.directoryOffset < format::kHeaderSize || a.trailer_.directoryOffset > dataEnd ||
            a.trailer_.directorySize != dataEnd - a.trailer_.directoryOffset ||
            a.trailer_.directorySize < format::kBlockHeaderSize)
            a.Damaged("its directory lies outside it");
        std::uint8_t bh[format::kBlockHeaderSize];
        a.ReadAt(bh, sizeof bh, a.trailer_.directoryOffset);
        a.dirHeader_ = format::DecodeBlockHeader(bh, sizeof bh, format::kMaxDirectoryPlain);
        if (a.dirHeader_.payloadSize != a.trailer_.directorySize - format::kBlockHeaderSize)
            a.Damaged("its directory has the wrong size");
        a.dirPayload_.resize(a.dirHeader_.payloadSize);
        a.ReadAt(a.dirPayload_.data(), a.dirPayload_.size(),
                 a.trailer_.directoryOffset + format::kBlockHeaderSize);
        std::uint32_t crc = format::Crc32(0, bh, sizeof bh);
        crc = format::Crc32(crc, a.dirPayload_.data(), a.dirPayload_.size());
        if (crc != a.trailer_.directoryCrc)
            a.Damaged("its directory fails its checksum");
        // From version 2 on the open directory of a protected archive carries its authenticator.
        const bool authenticated = a.header_.Protected() && !a.header_.Hidden() && a.header_.version >= 2;
        if (a.dirHeader_.sealed != a.header_.Hidden() || a.dirHeader_.authenticated != authenticated)
            a.Damaged("its directory does not match its header");
        if (!a.dirHeader_.sealed)
            a.LoadDirectory();
    } catch (const format::FormatError& e) {
        a.Damaged(e.what());
    }
    return archive;
}

void Archive::LoadDirectory()
{
    format::Bytes plain;
    try {
        plain = codec::Unpack(dirHeader_, dirPayload_.data(), Key(),
                              format::DirectoryAssociatedData(header_.id, dirHeader_));
    } catch (const crypto::WrongKey&) {
        throw Failure(CrcError, shown_ + ": wrong password, or the archive's directory was changed");
    }
    directory_ = format::DecodeDirectory(plain.data(), plain.size(), trailer_.directoryOffset,
                                         format::kMaxMembersPerDirectoryByte * dirHeader_.payloadSize);
    pieces_ = format::PiecesByBlock(directory_);
    loaded_ = true;
}

void Archive::Unlock(const std::optional<std::string>& password)
{
    if (!header_.Protected()) {
        return;
    }
    if (!password)
        throw Failure(FatalError, shown_ + " is protected: give its password with -g");
    try {
        key_ = crypto::Unlock(header_, *password);
    } catch (const crypto::WrongKey&) {
        throw Failure(CrcError, shown_ + ": wrong password");
    }
    KeyKnown();
}

void Archive::KeyKnown()
{
    try {
        if (!loaded_)
            LoadDirectory();
    } catch (const format::FormatError& e) {
        Damaged(e.what());
    }
    if (!dirHeader_.authenticated)
        return;
    const std::size_t open = dirPayload_.size() - format::kNonceSize - format::kTagSize;
    try {
        crypto::Open(*key_, dirPayload_.data() + open, format::kNonceSize + format::kTagSize,
                     format::DirectoryAuthenticatedData(header_.id, dirHeader_, dirPayload_.data(), open));
    } catch (const crypto::WrongKey&) {
        Damaged("its directory fails authentication (members were added, dropped or changed in it)");
    }
}

std::shared_ptr<const fs::File> Archive::VolumeFile(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(openMutex_);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->first == index) {
            open_.splice(open_.begin(), open_, it);
            return open_.front().second;
        }
    }
    const Volume& v = volumes_.at(index);
    auto file = std::make_shared<fs::File>(fs::File::OpenRead(v.path));
    fs::Info info = file->Stat();
    if (info.device != v.device || info.inode != v.inode)
        Damaged("volume " + std::to_string(index + 1) + " was replaced while it was being read");
    open_.emplace_front(index, std::move(file));
    if (open_.size() > kOpenVolumes)
        open_.pop_back(); // a read still using it keeps it open until it is done
    return open_.front().second;
}

void Archive::UseKey(const crypto::Key& key)
{
    key_ = key;
    KeyKnown();
}

std::vector<std::size_t> Archive::FailingMembers(std::vector<std::size_t> members) const
{
    // In data order, so every block is unpacked once.
    std::sort(members.begin(), members.end(), [this](std::size_t a, std::size_t b) {
        const format::Member& x = directory_.members.at(a);
        const format::Member& y = directory_.members.at(b);
        return std::pair(x.block, x.offset) < std::pair(y.block, y.offset);
    });
    std::vector<std::size_t> failing;
    std::uint32_t cachedIndex = format::kNoBlock;
    format::Bytes cached;
    for (std::size_t i : members) {
        const format::Member& m = directory_.members.at(i);
        std::uint32_t crc = 0;
        try {
            std::uint64_t left = m.size;
            std::uint32_t block = m.block;
            std::uint64_t offset = m.offset;
            while (left > 0) {
                CheckSignals();
                if (block >= directory_.blocks.size())
                    throw format::FormatError("a member runs past the last block");
                if (block != cachedIndex) {
                    cachedIndex = format::kNoBlock;
                    cached = ReadPlainBlock(block);
                    cachedIndex = block;
                }
                if (offset > cached.size())
                    throw format::FormatError("a member starts past its block");
                std::size_t take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, cached.size() - offset));
                crc = format::Crc32(crc, cached.data() + offset, take);
                left -= take;
                ++block;
                offset = 0;
            }
        } catch (const format::FormatError&) {
            failing.push_back(i);
            continue;
        } catch (const crypto::WrongKey&) {
            failing.push_back(i);
            continue;
        }
        if (crc != m.crc)
            failing.push_back(i);
    }
    return failing;
}

void Archive::ReadAt(void* out, std::size_t size, std::uint64_t offset) const
{
    auto* p = static_cast<std::uint8_t*>(out);
    if (offset > logicalSize_ || size > logicalSize_ - offset)
        throw format::FormatError("a read runs past the end of the archive");
    auto it = std::upper_bound(volumes_.begin(), volumes_.end(), offset,
                               [](std::uint64_t off, const Volume& v) { return off < v.logicalStart; });
    std::size_t index = static_cast<std::size_t>(it - volumes_.begin()) - 1;
    while (size > 0) {
        const Volume& v = volumes_.at(index);
        std::uint64_t within = offset - v.logicalStart;
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, v.size - within));
        if (VolumeFile(index)->ReadAt(p, take, v.fileOffset + within) != take)
            throw format::FormatError("the archive is truncated");
        p += take;
        offset += take;
        size -= take;
        ++index;
    }
}

format::BlockHeader Archive::ReadStoredBlock(std::uint32_t index, format::Bytes& payload) const
{
    const format::BlockEntry& entry = directory_.blocks.at(index);
    std::uint8_t bh[format::kBlockHeaderSize];
    ReadAt(bh, sizeof bh, entry.offset);
    format::BlockHeader header = format::DecodeBlockHeader(bh, sizeof bh);
    if (header.plainSize != entry.plainSize || header.payloadSize != entry.payloadSize)
        throw format::FormatError("block " + std::to_string(index) + " does not match the directory");
    if (header.sealed != header_.Protected() || header.authenticated)
        throw format::FormatError("block " + std::to_string(index) + " is not sealed as the archive is");
    payload.resize(header.payloadSize);
    ReadAt(payload.data(), payload.size(), entry.offset + format::kBlockHeaderSize);
    return header;
}

// Rebuilds from the directory what the writer bound to the block when sealing it: the archive id,
// the block header and the labels of its pieces. If any of it differs, a sealed block does not
// open.
format::Bytes Archive::BlockAd(std::uint32_t index, const format::BlockHeader& header) const
{
    return format::BlockAssociatedData(header_.id, header,
                                       format::Labels(pieces_.at(index), directory_.members));
}

format::Bytes Archive::ReadPlainBlock(std::uint32_t index) const
{
    format::Bytes payload;
    format::BlockHeader header = ReadStoredBlock(index, payload);
    return codec::Unpack(header, payload.data(), Key(), BlockAd(index, header));
}

// Counts blocks with their headers, but not the archive header, directory, trailer or volume
// headers.
std::uint64_t Archive::PackedBytes() const
{
    std::uint64_t total = 0;
    for (const format::BlockEntry& b : directory_.blocks)
        total += b.payloadSize + format::kBlockHeaderSize;
    return total;
}

} // namespace jar32
