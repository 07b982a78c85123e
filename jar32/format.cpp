#include "jar32/format.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace jar32::format {

namespace {

// Has to stay 14 characters long: kSignatureOffset and the fixed 20 in the decoders count on it.
// The terminating zero is not written.
constexpr char kLead[] = "JAR32 archive\n";        // 14 bytes before the signature
// The second newline pads the shorter word, so the signature sits at the same offset in both kinds
// of file.
constexpr char kVolumeLead[] = "JAR32 volume\n\n"; // the same for later volumes
constexpr char kTrailerMagic[] = "JAR32END";

// Appends to a buffer it does not own, which must outlive it. Integers go out lowest byte first
// whatever the machine's own order: U16(0x1234) adds 34, then 12.
class Writer {
public:
    explicit Writer(Bytes& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v)
    {
        for (int i = 0; i < 2; ++i)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Raw(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }

private:
    Bytes& out_;
};

// Walks a borrowed range of bytes and throws before a read would pass its end, leaving the
// position unmoved. Both the data and the text in what, which names the part in error messages,
// must outlive it.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size, const char* what)
        : p_(data), end_(data + size), what_(what)
    {
    }
    std::size_t Left() const { return static_cast<std::size_t>(end_ - p_); }
    void Need(std::size_t n) const
    {
        // Compares with the bytes left instead of advancing a pointer by n, which could overflow
        // for a huge n.
        if (Left() < n)
            throw FormatError(std::string("the ") + what_ + " is truncated");
    }
    std::uint8_t U8()
    {
        Need(1);
        return *p_++;
    }
    std::uint16_t U16()
    {
        Need(2);
        std::uint16_t v = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    std::uint32_t U32()
    {
        Need(4);
        std::uint32_t v = 0;
        // Runs from the highest byte down, so the bytes 78 56 34 12 become 0x12345678.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | p_[i];
        p_ += 4;
        return v;
    }
    std::uint64_t U64()
    {
        Need(8);
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p_[i];
        p_ += 8;
        return v;
    }
    void Raw(void* out, std::size_t n)
    {
        Need(n);
        std::memcpy(out, p_, n);
        p_ += n;
    }
    std::string Text(std::size_t n)
    {
        Need(n);
        // Built from a length, so zero bytes stay in the string; DecodeDirectory relies on that to
        // find them in names.
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    const char* what_;
};

// The caller must already know that covered + 4 bytes exist: the Reader is simply told of 4 bytes
// there and cannot notice a shorter buffer.
void CheckCrc(const std::uint8_t* data, std::size_t covered, const char* what)
{
    Reader r(data + covered, 4, what);
    if (r.U32() != Crc32(0, data, covered))
        throw FormatError(std::string("the ") + what + " is damaged (checksum)");
}

// Has to be the last step of an encoder, because the sum covers what is in out before its own four
// bytes are added.
void AppendCrc(Bytes& out)
{
    Writer(out).U32(Crc32(0, out.data(), out.size()));
}

} // namespace

// Continues from crc, so data can be summed in parts: pass 0 first, then each result on to the
// next call. Empty input returns crc unchanged.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* p = static_cast<const Bytef*>(data);
    while (size > 0) {
        // zlib's length type can be narrower than size_t, so the input goes in steps of at most 1
        // GiB; 2.5 GiB takes three calls.
        uInt n = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        crc = static_cast<std::uint32_t>(::crc32(crc, p, n));
        p += n;
        size -= n;
    }
    return crc;
}

// Needs 20 bytes and does not look at the lead, so it holds for the first file and for later
// volumes alike.
bool HasSignature(const std::uint8_t* data, std::size_t size)
{
    return size >= kSignatureOffset + kSignature.size() &&
           std::memcmp(data + kSignatureOffset, kSignature.data(), kSignature.size()) == 0;
}

// The order and widths here are the format, and DecodeHeader must mirror them: 20 bytes of lead
// and signature, 88 of fields and 4 of checksum make the 112 of kHeaderSize.
Bytes EncodeHeader(const Header& h)
{
    Bytes out;
    Writer w(out);
    w.Raw(kLead, 14);
    w.Raw(kSignature.data(), kSignature.size());
    w.U16(h.version);
    w.U16(h.flags);
    w.U32(h.volumes);
    w.Raw(h.id.data(), h.id.size());
    w.U32(h.kdfOps);
    w.U32(h.kdfMemKiB);
    w.Raw(h.salt.data(), h.salt.size());
    w.Raw(h.verifier.data(), h.verifier.size());
    AppendCrc(out);
    return out;
}

Header DecodeHeader(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderSize)
        throw FormatError("the archive header is truncated");
    CheckCrc(data, kHeaderSize - 4, "archive header");
    Reader r(data + 20, kHeaderSize - 24, "archive header");
    Header h;
    h.version = r.U16();
    if (h.version < kOldestVersion || h.version > kVersion)
        throw FormatError("the archive was made by a newer jar32 (format version " +
                          std::to_string(h.version) + ")");
    h.flags = r.U16();
    h.volumes = r.U32();
    r.Raw(h.id.data(), h.id.size());
    h.kdfOps = r.U32();
    h.kdfMemKiB = r.U32();
    r.Raw(h.salt.data(), h.salt.size());
    r.Raw(h.verifier.data(), h.verifier.size());
    if (h.volumes == 0 || h.volumes > kMaxVolumes)
        throw FormatError("the archive header gives an impossible number of volumes");
    if (h.flags & ~std::uint16_t(kProtected | kHidden | kLocked))
        throw FormatError("the archive header has unknown flags");
    if (h.Hidden() && !h.Protected())
        throw FormatError("the archive header is inconsistent (hidden without a password)");
    if (h.Protected() &&
        (h.kdfOps == 0 || h.kdfOps > kMaxKdfOps || h.kdfMemKiB < 8 || h.kdfMemKiB > kMaxKdfMemKiB))
        throw FormatError("the archive header gives impossible key derivation limits");
    return h;
}

Bytes VerifierData(const Header& h)
{
    Bytes out;
    Writer w(out);
    w.Raw("JAR32 key", 9);
    w.Raw(h.id.data(), h.id.size());
    w.U32(h.kdfOps);
    w.U32(h.kdfMemKiB);
    w.Raw(h.salt.data(), h.salt.size());
    if (h.version >= 2) {
        w.U16(h.version);
        w.U16(h.flags);
    }
    return out;
}

Bytes EncodeVolumeHeader(const VolumeHeader& v)
{
    Bytes out;
    Writer w(out);
    w.Raw(kVolumeLead, 14);
    w.Raw(kSignature.data(), kSignature.size());
    w.U32(v.number);
    w.Raw(v.id.data(), v.id.size());
    AppendCrc(out);
    return out;
}

VolumeHeader DecodeVolumeHeader(const std::uint8_t* data, std::size_t size)
{
    // The first file carries the same signature, so the lead is what tells a later volume from it.
    if (size < kVolumeHeaderSize || !HasSignature(data, size) || std::memcmp(data, kVolumeLead, 14) != 0)
        throw FormatError("not a volume of a jar32 archive");
    CheckCrc(data, kVolumeHeaderSize - 4, "volume header");
    Reader r(data + 20, kVolumeHeaderSize - 24, "volume header");
    VolumeHeader v;
    v.number = r.U32();
    r.Raw(v.id.data(), v.id.size());
    return v;
}

Bytes EncodeTrailer(const Trailer& t)
{
    Bytes out;
    Writer w(out);
    w.Raw(kTrailerMagic, 8);
    w.U64(t.directoryOffset);
    w.U64(t.directorySize);
    w.U32(t.directoryCrc);
    AppendCrc(out);
    return out;
}

// Expects data to point at the first byte of the trailer. A missing magic is reported as
// truncation because the trailer is what a file cut short lacks.
Trailer DecodeTrailer(const std::uint8_t* data, std::size_t size)
{
    if (size < kTrailerSize || std::memcmp(data, kTrailerMagic, 8) != 0)
        throw FormatError("the archive is truncated (its directory is missing)");
    CheckCrc(data, kTrailerSize - 4, "archive trailer");
    Reader r(data + 8, kTrailerSize - 12, "archive trailer");
    Trailer t;
    t.directoryOffset = r.U64();
    t.directorySize = r.U64();
    t.directoryCrc = r.U32();
    return t;
}

Bytes EncodeBlockHeader(const BlockHeader& b)
{
    Bytes out;
    Writer w(out);
    w.U8(static_cast<std::uint8_t>(b.method));
    w.U8(b.sealed ? 1 : b.authenticated ? 2 : 0);
    w.U16(0);
    w.U32(b.plainSize);
    w.U32(b.payloadSize);
    return out;
}

BlockHeader DecodeBlockHeader(const std::uint8_t* data, std::size_t size, std::uint64_t maxPlain)
{
    Reader r(data, size, "block header");
    BlockHeader b;
    std::uint8_t method = r.U8();
    if (method > 1)
        throw FormatError("a block uses an unknown method");
    b.method = static_cast<Method>(method);
    std::uint8_t sealed = r.U8();
    if (sealed > 2 || r.U16() != 0)
        throw FormatError("a block header is damaged");
    b.sealed = sealed == 1;
    b.authenticated = sealed == 2;
    b.plainSize = r.U32();
    b.payloadSize = r.U32();
    if (b.plainSize > maxPlain)
        throw FormatError("a block claims an impossible size");
    std::uint64_t minimum = b.sealed || b.authenticated ? kNonceSize + kTagSize : 0;
    std::uint64_t inner = b.payloadSize >= minimum ? b.payloadSize - minimum : 0;
    if (b.payloadSize < minimum || (b.method == Method::Stored && inner != b.plainSize))
        throw FormatError("a block header is damaged");
    return b;
}

std::string AttributeLetters(std::uint32_t a)
{
    // Each letter has a fixed place, so 0x21 gives "ar--". kDirectory has no letter.
    std::string s = "----";
    if (a & kArchive)
        s[0] = 'a';
    if (a & kReadOnly)
        s[1] = 'r';
    if (a & kHiddenFile)
        s[2] = 'h';
    if (a & kSystem)
        s[3] = 's';
    return s;
}

Bytes EncodeDirectory(const Directory& d)
{
    Bytes out;
    // Only an estimate to save reallocations; longer names just make the buffer grow.
    out.reserve(16 + d.blocks.size() * 16 + d.members.size() * 64);
    Writer w(out);
    w.U32(static_cast<std::uint32_t>(d.blocks.size()));
    w.U32(static_cast<std::uint32_t>(d.members.size()));
    for (const BlockEntry& b : d.blocks) {
        w.U64(b.offset);
        w.U32(b.plainSize);
        w.U32(b.payloadSize);
    }
    for (const Member& m : d.members) {
        w.U16(static_cast<std::uint16_t>(m.name.size()));
        w.Raw(m.name.data(), m.name.size());
        w.U8(static_cast<std::uint8_t>(m.kind));
        w.U32(m.attributes);
        w.U32(m.mode);
        // The cast keeps the bit pattern, so negative times come back unchanged from
        // DecodeDirectory.
        w.U64(static_cast<std::uint64_t>(m.mtimeNs));
        w.U64(m.size);
        w.U32(m.crc);
        w.U32(m.block);
        w.U32(m.offset);
        w.U64(m.packed);
    }
    return out;
}

namespace {

// Every byte of the blocks' plain data belongs to one member at most. Otherwise a few bytes of
// directory could point any number of members at the same data, and reading them would cost
// members times blocks. Members need not be listed in data order (a change copies whole blocks
// first), so the ranges are sorted.
void CheckDisjoint(const Directory& d)
{
    std::vector<std::uint64_t> blockStart(d.blocks.size() + 1, 0);
    for (std::size_t b = 0; b < d.blocks.size(); ++b)
        blockStart[b + 1] = blockStart[b] + d.blocks[b].plainSize;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (const Member& m : d.members) {
        if (m.size == 0)
            continue;
        const std::uint64_t start = blockStart[m.block] + m.offset;
        if (m.size > blockStart.back() - start)
            throw FormatError("the directory is damaged (a member's data runs past the last block)");
        ranges.emplace_back(start, start + m.size);
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first < ranges[i - 1].second)
            throw FormatError("the directory is damaged (two members share data)");
}

} // namespace

Directory DecodeDirectory(const std::uint8_t* data, std::size_t size, std::uint64_t dataEnd,
                          std::uint64_t maxMembers)
{
    Reader r(data, size, "directory");
    Directory d;
    std::uint32_t blocks = r.U32();
    std::uint32_t members = r.U32();
    // Each entry takes at least 16 (block) or 47 (member) bytes: a lying count fails here, before
    // anything is allocated for it.
    if (blocks > r.Left() / 16 || members > (r.Left() - std::uint64_t(blocks) * 16) / 47)
        throw FormatError("the directory is damaged (impossible counts)");
    if (members > maxMembers)
        throw FormatError("the directory is damaged (more members than its stored size can hold)");
    d.blocks.resize(blocks);
    std::uint64_t previousEnd = kHeaderSize;
    for (BlockEntry& b : d.blocks) {
        b.offset = r.U64();
        b.plainSize = r.U32();
        b.payloadSize = r.U32();
        if (b.offset < previousEnd || b.offset > dataEnd ||
            dataEnd - b.offset < kBlockHeaderSize + std::uint64_t(b.payloadSize) ||
            b.plainSize > kMaxBlockPlain)
            throw FormatError("the directory is damaged (a block lies outside the archive)");
        previousEnd = b.offset + kBlockHeaderSize + b.payloadSize;
    }
    d.members.resize(members);
    for (Member& m : d.members) {
        std::uint16_t nameSize = r.U16();
        m.name = r.Text(nameSize);
        std::uint8_t kind = r.U8();
        if (kind > 1)
            throw FormatError("the directory is damaged (unknown member kind)");
        m.kind = static_cast<Kind>(kind);
        m.attributes = r.U32();
        m.mode = r.U32() & 07777;
        m.mtimeNs = static_cast<std::int64_t>(r.U64());
        m.size = r.U64();
        m.crc = r.U32();
        m.block = r.U32();
        m.offset = r.U32();
        m.packed = r.U64();
        if (m.name.empty() || m.name.find('\0') != std::string::npos)
            throw FormatError("the directory is damaged (a member without a name)");
        if (m.kind == Kind::Folder && m.size != 0)
            throw FormatError("the directory is damaged (a folder with data)");
        if (m.size > 0 && (m.block >= blocks || m.offset >= d.blocks[m.block].plainSize))
            throw FormatError("the directory is damaged (a member's data lies outside its blocks)");
    }
    if (r.Left() != 0)
        throw FormatError("the directory is damaged (trailing bytes)");
    CheckDisjoint(d);
    PiecesByBlock(d); // proves no member's data crosses an empty block
    return d;
}

std::vector<std::vector<Piece>> PiecesByBlock(const Directory& d)
{
    std::vector<std::vector<Piece>> pieces(d.blocks.size());
    for (std::size_t i = 0; i < d.members.size(); ++i) {
        const Member& m = d.members[i];
        if (m.size == 0)
            continue;
        std::uint64_t left = m.size;
        std::uint64_t memberOffset = 0;
        std::uint32_t block = m.block;
        std::uint32_t offset = m.offset;
        while (left > 0) {
            if (block >= d.blocks.size())
                throw FormatError("the directory is damaged (a member's data runs past the last block)");
            std::uint32_t room = d.blocks[block].plainSize > offset ? d.blocks[block].plainSize - offset : 0;
            std::uint32_t take = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, left));
            if (take == 0)
                throw FormatError("the directory is damaged (a member's data crosses an empty block)");
            pieces[block].push_back(Piece{i, memberOffset, offset, take});
            left -= take;
            memberOffset += take;
            ++block;
            offset = 0;
        }
    }
    return pieces;
}

// The pieces must come from this same member list, as p.member is used as an index unchecked.
// Their order is kept, because it shapes the associated data.
std::vector<PieceLabel> Labels(const std::vector<Piece>& pieces, const std::vector<Member>& members)
{
    std::vector<PieceLabel> labels;
    labels.reserve(pieces.size());
    for (const Piece& p : pieces) {
        const Member& m = members[p.member];
        labels.push_back(PieceLabel{m.name, m.mtimeNs, p.memberOffset, p.blockOffset, p.size});
    }
    return labels;
}

// Sealing and opening must build identical bytes, so method and plainSize have to be final and the
// labels in the same order. Changing a member's name or time changes the result for every block
// that carries its data.
Bytes BlockAssociatedData(const std::array<std::uint8_t, kIdSize>& id, const BlockHeader& block,
                          const std::vector<PieceLabel>& labels)
{
    Bytes out;
    Writer w(out);
    w.Raw("JAR32 block", 11);
    w.Raw(id.data(), id.size());
    w.U8(static_cast<std::uint8_t>(block.method));
    w.U32(block.plainSize);
    for (const PieceLabel& p : labels) {
        // The length in front keeps a name apart from the fields after it, so two different label
        // lists cannot run together into the same bytes.
        w.U16(static_cast<std::uint16_t>(p.name.size()));
        w.Raw(p.name.data(), p.name.size());
        w.U64(static_cast<std::uint64_t>(p.mtimeNs));
        w.U64(p.memberOffset);
        w.U32(p.blockOffset);
        w.U32(p.size);
    }
    return out;
}

// Its own prefix keeps these bytes different from those of a data block with the same id, method
// and size.
Bytes DirectoryAssociatedData(const std::array<std::uint8_t, kIdSize>& id, const BlockHeader& block)
{
    Bytes out;
    Writer w(out);
    w.Raw("JAR32 directory", 15);
    w.Raw(id.data(), id.size());
    w.U8(static_cast<std::uint8_t>(block.method));
    w.U32(block.plainSize);
    return out;
}

Bytes DirectoryAuthenticatedData(const std::array<std::uint8_t, kIdSize>& id, const BlockHeader& block,
                                 const std::uint8_t* payload, std::size_t size)
{
    Bytes out = DirectoryAssociatedData(id, block);
    out.insert(out.end(), payload, payload + size);
    return out;
}

} // namespace jar32::format
