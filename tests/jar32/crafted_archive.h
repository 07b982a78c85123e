// Archives as a hostile tool could write them, for the tests of what the reader refuses.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fstream>
#include <functional>
#include <iterator>

#include "jar32/codec.h"
#include "jar32/format.h"
#include "jar32/writer.h"

namespace jar32test {

namespace stdfs = std::filesystem;

// Writes an archive with exactly these member names and contents, as a hostile tool could.
inline void Craft(const stdfs::path& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    jar32::format::Header header;
    header.id[0] = 1;
    jar32::ThreadPool pool(2);
    jar32::Sink sink(path.parent_path().string(), path.filename().string(), 0, header.id, 0644);
    {
        jar32::Builder builder(sink, header, nullptr, 3, pool);
        for (const auto& [name, data] : members) {
            jar32::format::Member m;
            m.name = name;
            m.attributes = jar32::format::kArchive;
            std::size_t i = builder.AddEntry(m);
            builder.Begin(i, data.size());
            builder.Append(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
            builder.End();
        }
        builder.Finish();
    }
    sink.Commit(path.string(), 1);
}

// An archive laid out exactly as given, for shapes the writer never makes: each block holds the
// given plain bytes (zstd-packed, or stored), the directory lists the given members with their
// block, offset, size and CRC as set. Unprotected, one file. The blocks are views, so one string
// can stand for many blocks (packed once).
struct RawArchive {
    std::vector<std::string_view> blocks;
    bool packBlocks = true;
    std::vector<jar32::format::Member> members;
};

inline void WriteRaw(const stdfs::path& path, const RawArchive& raw)
{
    namespace format = jar32::format;
    format::Header header;
    header.id[0] = 2;
    format::Bytes out = format::EncodeHeader(header);
    const auto append = [&out](const format::Bytes& bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    format::Directory directory;
    std::string_view lastPlain;
    format::Bytes lastPayload;
    for (std::string_view plain : raw.blocks) {
        if (directory.blocks.empty() || plain.data() != lastPlain.data() ||
            plain.size() != lastPlain.size()) {
            lastPlain = plain;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(plain.data());
            lastPayload = raw.packBlocks ? jar32::codec::Compress(bytes, plain.size(), 3)
                                         : format::Bytes(bytes, bytes + plain.size());
        }
        format::BlockHeader block;
        block.method = raw.packBlocks ? format::Method::Zstd : format::Method::Stored;
        block.plainSize = static_cast<std::uint32_t>(plain.size());
        block.payloadSize = static_cast<std::uint32_t>(lastPayload.size());
        directory.blocks.push_back(format::BlockEntry{out.size(), block.plainSize, block.payloadSize});
        append(format::EncodeBlockHeader(block));
        append(lastPayload);
    }
    directory.members = raw.members;
    const format::Bytes plain = format::EncodeDirectory(directory);
    const format::Bytes payload = jar32::codec::Compress(plain.data(), plain.size(), 3);
    format::BlockHeader dirHeader;
    dirHeader.method = format::Method::Zstd;
    dirHeader.plainSize = static_cast<std::uint32_t>(plain.size());
    dirHeader.payloadSize = static_cast<std::uint32_t>(payload.size());
    const format::Bytes dirBytes = format::EncodeBlockHeader(dirHeader);
    format::Trailer trailer;
    trailer.directoryOffset = out.size();
    trailer.directorySize = dirBytes.size() + payload.size();
    trailer.directoryCrc =
        format::Crc32(format::Crc32(0, dirBytes.data(), dirBytes.size()), payload.data(), payload.size());
    append(dirBytes);
    append(payload);
    append(format::EncodeTrailer(trailer));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// A member of a RawArchive whose data, the given bytes, starts at offset in block.
inline jar32::format::Member RawMember(const std::string& name, std::uint32_t block, std::uint32_t offset,
                                       const std::string& data)
{
    jar32::format::Member m;
    m.name = name;
    m.attributes = jar32::format::kArchive;
    m.size = data.size();
    m.crc = jar32::format::Crc32(0, data.data(), data.size());
    m.block = data.empty() ? jar32::format::kNoBlock : block;
    m.offset = data.empty() ? 0 : offset;
    return m;
}

inline jar32::format::Bytes ReadBytes(const stdfs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return jar32::format::Bytes(std::istreambuf_iterator<char>(file), {});
}

inline void WriteBytes(const stdfs::path& path, const jar32::format::Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Changes the header of a one-file archive and makes its checksum right, as anyone can.
inline void RewriteHeader(const stdfs::path& path, const std::function<void(jar32::format::Header&)>& change)
{
    jar32::format::Bytes bytes = ReadBytes(path);
    jar32::format::Header header = jar32::format::DecodeHeader(bytes.data(), bytes.size());
    change(header);
    const jar32::format::Bytes encoded = jar32::format::EncodeHeader(header);
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    WriteBytes(path, bytes);
}

// Rewrites the open directory of a one-file archive as a tool without the password can: change
// edits the decoded directory, its authenticator stays as it was (or is dropped), and every
// checksum is made right again.
inline void RewriteDirectory(const stdfs::path& path,
                             const std::function<void(jar32::format::Directory&)>& change,
                             bool dropAuthenticator = false)
{
    namespace format = jar32::format;
    const format::Bytes bytes = ReadBytes(path);
    const format::Trailer trailer =
        format::DecodeTrailer(bytes.data() + bytes.size() - format::kTrailerSize, format::kTrailerSize);
    const std::uint8_t* at = bytes.data() + trailer.directoryOffset;
    const format::BlockHeader old =
        format::DecodeBlockHeader(at, format::kBlockHeaderSize, format::kMaxDirectoryPlain);
    const std::uint8_t* payload = at + format::kBlockHeaderSize;
    const format::Bytes plain = jar32::codec::Unpack(old, payload, nullptr, {});
    format::Directory directory =
        format::DecodeDirectory(plain.data(), plain.size(), trailer.directoryOffset, UINT64_MAX);
    change(directory);
    const format::Bytes newPlain = format::EncodeDirectory(directory);
    format::Bytes newPayload = jar32::codec::Compress(newPlain.data(), newPlain.size(), 3);
    format::BlockHeader header;
    header.method = format::Method::Zstd;
    header.plainSize = static_cast<std::uint32_t>(newPlain.size());
    header.authenticated = old.authenticated && !dropAuthenticator;
    if (header.authenticated)
        newPayload.insert(newPayload.end(), payload + old.payloadSize - format::kNonceSize - format::kTagSize,
                          payload + old.payloadSize);
    header.payloadSize = static_cast<std::uint32_t>(newPayload.size());
    format::Bytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(trailer.directoryOffset));
    const format::Bytes headerBytes = format::EncodeBlockHeader(header);
    out.insert(out.end(), headerBytes.begin(), headerBytes.end());
    out.insert(out.end(), newPayload.begin(), newPayload.end());
    format::Trailer newTrailer = trailer;
    newTrailer.directorySize = headerBytes.size() + newPayload.size();
    newTrailer.directoryCrc = format::Crc32(format::Crc32(0, headerBytes.data(), headerBytes.size()),
                                            newPayload.data(), newPayload.size());
    const format::Bytes trailerBytes = format::EncodeTrailer(newTrailer);
    out.insert(out.end(), trailerBytes.begin(), trailerBytes.end());
    WriteBytes(path, out);
}

} // namespace jar32test
