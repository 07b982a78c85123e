// Packing a block of plain bytes for the archive (compressed when that is smaller, sealed when the
// archive is protected) and unpacking it again.
#pragma once

#include <cstdint>

#include "jar32/crypto.h"
#include "jar32/format.h"

namespace jar32::codec {

// zstd level for -m1 .. -m4.
int ZstdLevel(int m);

struct Packed {
    format::BlockHeader header;
    format::Bytes payload;
};

// adFor builds the associated data once the header is known (it binds the header). Without
// mayCompress the bytes are stored as they are.
template <class AdFor>
Packed Pack(const format::Bytes& plain, int zstdLevel, const crypto::Key* key, AdFor adFor,
            bool mayCompress = true);

format::Bytes Compress(const std::uint8_t* data, std::size_t size, int level);
// Throws FormatError unless the frame holds exactly plainSize bytes.
format::Bytes Decompress(const std::uint8_t* data, std::size_t size, std::size_t plainSize);

// The plain bytes of a stored block; a sealed one needs its key (throws WrongKey on a bad tag).
format::Bytes Unpack(const format::BlockHeader& header, const std::uint8_t* payload, const crypto::Key* key,
                     const format::Bytes& ad);

template <class AdFor>
Packed Pack(const format::Bytes& plain, int zstdLevel, const crypto::Key* key, AdFor adFor, bool mayCompress)
{
    Packed out;
    out.header.plainSize = static_cast<std::uint32_t>(plain.size());
    format::Bytes packed =
        plain.empty() || !mayCompress ? format::Bytes() : Compress(plain.data(), plain.size(), zstdLevel);
    if (!plain.empty() && mayCompress && packed.size() < plain.size()) {
        out.header.method = format::Method::Zstd;
    } else {
        out.header.method = format::Method::Stored;
        packed = plain;
    }
    if (key) {
        out.header.sealed = true;
        out.payload = crypto::Seal(*key, packed.data(), packed.size(), adFor(out.header));
    } else {
        out.payload = std::move(packed);
    }
    out.header.payloadSize = static_cast<std::uint32_t>(out.payload.size());
    return out;
}

} // namespace jar32::codec
