#include "jar32/codec.h"

#include <algorithm>

#include <zstd.h>

namespace jar32::codec {

// Values other than 1, 3 and 4, so also 2, get level 3.
int ZstdLevel(int m)
{
    switch (m) {
    case 1:
        return 1;
    case 3:
        return 9;
    case 4:
        return 19;
    default:
        return 3;
    }
}

format::Bytes Compress(const std::uint8_t* data, std::size_t size, int level)
{
    struct Context {
        ZSTD_CCtx* cctx = ZSTD_createCCtx();
        ~Context() { ZSTD_freeCCtx(cctx); }
    };
    thread_local Context context;
    if (!context.cctx)
        throw std::bad_alloc();
    // The bound is zstd's worst case for this input size, so a frame that grows still fits; the
    // buffer is then cut to the real length.
    format::Bytes out(ZSTD_compressBound(size));
    std::size_t n = ZSTD_compressCCtx(context.cctx, out.data(), out.size(), data, size, level);
    if (ZSTD_isError(n))
        throw std::runtime_error(std::string("compression failed: ") + ZSTD_getErrorName(n));
    out.resize(n);
    return out;
}

format::Bytes Decompress(const std::uint8_t* data, std::size_t size, std::size_t plainSize)
{
    struct Context {
        ZSTD_DCtx* dctx = ZSTD_createDCtx();
        ~Context() { ZSTD_freeDCtx(dctx); }
    };
    thread_local Context context;
    if (!context.dctx)
        throw std::bad_alloc();
    // A frame without a declared size, or one that cannot be parsed, yields a huge sentinel value,
    // which fails this comparison too.
    unsigned long long declared = ZSTD_getFrameContentSize(data, size);
    if (declared != plainSize)
        throw format::FormatError("a compressed block is damaged");
    // An earlier call on this thread may have thrown in mid-frame; its leftover state must not
    // reach this one.
    ZSTD_DCtx_reset(context.dctx, ZSTD_reset_session_only);
    // The output grows only as bytes really come out, so a frame that merely claims a large size
    // costs no memory.
    format::Bytes out(std::min<std::size_t>(plainSize, 1u << 20));
    ZSTD_inBuffer in{data, size, 0};
    std::size_t produced = 0;
    for (;;) {
        // For a plainSize of 3 MiB the buffer goes from 1 to 2 to 3 MiB.
        if (produced == out.size() && out.size() < plainSize)
            out.resize(std::min<std::size_t>(plainSize, out.size() * 2));
        ZSTD_outBuffer o{out.data() + produced, out.size() - produced, 0};
        std::size_t before = in.pos;
        std::size_t rc = ZSTD_decompressStream(context.dctx, &o, &in);
        if (ZSTD_isError(rc))
            throw format::FormatError("a compressed block is damaged");
        produced += o.pos;
        if (rc == 0)
            break;
        // With neither input used nor output made, another round would change nothing and the loop
        // would never end.
        if (o.pos == 0 && in.pos == before)
            throw format::FormatError("a compressed block is damaged or truncated");
    }
    // Bytes left over after the frame count as damage as well.
    if (produced != plainSize || in.pos != in.size)
        throw format::FormatError("a compressed block is damaged");
    return out;
}

format::Bytes Unpack(const format::BlockHeader& header, const std::uint8_t* payload, const crypto::Key* key,
                     const format::Bytes& ad)
{
    format::Bytes opened;
    const std::uint8_t* data = payload;
    // An authenticator after the payload is the reader's to check (it needs the key; the listing
    // of an open directory does not).
    std::size_t size = header.authenticated ? header.payloadSize - format::kNonceSize - format::kTagSize
                                            : header.payloadSize;
    if (header.sealed) {
        if (!key)
            throw crypto::WrongKey("the archive is protected: a password is needed");
        opened = crypto::Open(*key, payload, header.payloadSize, ad);
        data = opened.data();
        size = opened.size();
    }
    if (header.method == format::Method::Stored) {
        if (size != header.plainSize)
            throw format::FormatError("a stored block is damaged");
        if (header.sealed)
            return opened;
        return format::Bytes(data, data + size);
    }
    return Decompress(data, size, header.plainSize);
}

} // namespace jar32::codec
