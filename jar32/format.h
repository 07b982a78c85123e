// The on-disk layout of a jar32 archive (described for people in jar32/FORMAT.md). Everything here
// is pure: byte layouts, their encoding and strict decoding. Decoding never trusts a length it has
// not checked against the bytes that are really there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jar32::format {

using Bytes = std::vector<std::uint8_t>;

// A damaged or truncated archive.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kSignatureOffset = 14;
inline constexpr std::array<std::uint8_t, 6> kSignature{0x1A, 'J', 'a', 'r', 0x1B, 0x00};
// Version 2 authenticates the directory of every protected archive and binds the version and
// flags into the password verifier; readers still take version 1, which did neither.
inline constexpr std::uint16_t kVersion = 2;
inline constexpr std::uint16_t kOldestVersion = 1;

inline constexpr std::size_t kHeaderSize = 112;
inline constexpr std::size_t kVolumeHeaderSize = 44;
inline constexpr std::size_t kTrailerSize = 32;
inline constexpr std::size_t kBlockHeaderSize = 12;
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kIdSize = 16;
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kVerifierSize = kNonceSize + kTagSize;

// Limits that keep a lying archive from asking for absurd amounts of memory.
inline constexpr std::uint32_t kMaxBlockPlain = 16u << 20; // the writer makes at most 8 MiB
inline constexpr std::uint64_t kMaxDirectoryPlain = 1ull << 30;
// Key derivation: jar32 writes libsodium's moderate limits (3 passes over 256 MiB); readers take
// twice that at most, so a crafted header cannot make each password try cost a gigabyte and a
// minute.
inline constexpr std::uint32_t kMaxKdfMemKiB = 512u << 10; // 512 MiB
inline constexpr std::uint32_t kMaxKdfOps = 6;
// Files a split archive may have: "a.j" and "a.j01" to "a.j9998". The writer never makes more.
inline constexpr std::uint32_t kMaxVolumes = 9999;

enum HeaderFlags : std::uint16_t {
    kProtected = 1, // members sealed with a key from the password
    kHidden = 2,    // the directory is sealed too
    kLocked = 4,    // no further change is allowed
};

struct Header {
    std::uint16_t version = kVersion;
    std::uint16_t flags = 0;
    std::uint32_t volumes = 1; // number of files the archive is split into
    std::array<std::uint8_t, kIdSize> id{};
    std::uint32_t kdfOps = 0;
    std::uint32_t kdfMemKiB = 0;
    std::array<std::uint8_t, kSaltSize> salt{};
    std::array<std::uint8_t, kVerifierSize> verifier{};

    bool Protected() const { return flags & kProtected; }
    bool Hidden() const { return flags & kHidden; }
    bool Locked() const { return flags & kLocked; }
};

Bytes EncodeHeader(const Header& header);
// Throws FormatError; the caller has already checked the signature.
Header DecodeHeader(const std::uint8_t* data, std::size_t size);
// The bytes the password verifier authenticates: id, KDF parameters and salt; from version 2 on
// also the version and the flags, so that neither can be changed (to pass an archive off as one
// whose directory needs no authentication, or to unlock a locked one) without the password.
Bytes VerifierData(const Header& header);
bool HasSignature(const std::uint8_t* data, std::size_t size);

// The first bytes of every volume after the first.
struct VolumeHeader {
    std::uint32_t number = 2; // 2 for the file ending "01", and so on
    std::array<std::uint8_t, kIdSize> id{};
};
Bytes EncodeVolumeHeader(const VolumeHeader& volume);
VolumeHeader DecodeVolumeHeader(const std::uint8_t* data, std::size_t size);

struct Trailer {
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0; // the stored directory block, its header included
    std::uint32_t directoryCrc = 0;  // CRC-32 of those stored bytes
};
Bytes EncodeTrailer(const Trailer& trailer);
Trailer DecodeTrailer(const std::uint8_t* data, std::size_t size);

enum class Method : std::uint8_t { Stored = 0, Zstd = 1 };

// A data block (and the directory) on disk: this header, then payloadSize bytes. A sealed payload
// is nonce, cipher text and tag. An authenticated one (only the open directory of a protected
// archive) is the open payload followed by an authenticator: the nonce and tag of sealing nothing
// with the payload among the associated data.
struct BlockHeader {
    Method method = Method::Stored;
    bool sealed = false;
    std::uint32_t plainSize = 0;
    std::uint32_t payloadSize = 0;
    bool authenticated = false;
};
Bytes EncodeBlockHeader(const BlockHeader& block);
BlockHeader DecodeBlockHeader(const std::uint8_t* data, std::size_t size,
                              std::uint64_t maxPlain = kMaxBlockPlain);

// Windows attribute bits kept for each member, shown as letters in the listing.
enum Attributes : std::uint32_t {
    kReadOnly = 0x01,
    kHiddenFile = 0x02,
    kSystem = 0x04,
    kDirectory = 0x10,
    kArchive = 0x20,
};
// Four letters for the listing: a (archive), r (read-only), h (hidden), s (system), '-' for none.
std::string AttributeLetters(std::uint32_t attributes);

inline constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

enum class Kind : std::uint8_t { File = 0, Folder = 1 };

struct Member {
    std::string name; // Windows form, relative, folders separated by '\'
    Kind kind = Kind::File;
    std::uint32_t attributes = 0;
    std::uint32_t mode = 0644; // Linux permission bits
    std::int64_t mtimeNs = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint32_t block = kNoBlock; // the block holding the first byte
    std::uint32_t offset = 0;       // of the first byte within that block's plain data
    std::uint64_t packed = 0;       // this member's share of the packed bytes
};

struct BlockEntry {
    std::uint64_t offset = 0; // of its block header, in the logical archive
    std::uint32_t plainSize = 0;
    std::uint32_t payloadSize = 0;
};

struct Directory {
    std::vector<BlockEntry> blocks;
    std::vector<Member> members;
};

// A stored directory holds at most this many members per byte of its payload. The writer keeps
// to it (storing the directory uncompressed where zstd would pack it tighter, which real lists of
// files never come near: a million empty files take some 700 KB), so that a small crafted
// directory cannot unpack into millions of members.
inline constexpr std::uint64_t kMaxMembersPerDirectoryByte = 4;

Bytes EncodeDirectory(const Directory& directory);
// Checks every block lies within dataEnd, the blocks in order without overlap; every member's
// data within the blocks, no two members' data overlapping (so the members' bytes add up to at
// most the blocks' bytes); and at most maxMembers members.
Directory DecodeDirectory(const std::uint8_t* data, std::size_t size, std::uint64_t dataEnd,
                          std::uint64_t maxMembers);

// One member's bytes within one block, in plain-stream order.
struct Piece {
    std::size_t member = 0; // index into Directory::members
    std::uint64_t memberOffset = 0;
    std::uint32_t blockOffset = 0;
    std::uint32_t size = 0;
};
// For each block, the pieces of member data it carries (in all, at most members plus blocks for a
// decoded directory). Throws FormatError when a member runs past the last block.
std::vector<std::vector<Piece>> PiecesByBlock(const Directory& directory);

// What a sealed block is bound to: the archive, its own header and, for each piece of member data
// it carries, the member's name, time and where the piece lies. Labels are copied out of the
// directory so a block can be sealed on another thread while the directory grows.
struct PieceLabel {
    std::string name;
    std::int64_t mtimeNs = 0;
    std::uint64_t memberOffset = 0;
    std::uint32_t blockOffset = 0;
    std::uint32_t size = 0;
};
std::vector<PieceLabel> Labels(const std::vector<Piece>& pieces, const std::vector<Member>& members);
Bytes BlockAssociatedData(const std::array<std::uint8_t, kIdSize>& id, const BlockHeader& block,
                          const std::vector<PieceLabel>& labels);
Bytes DirectoryAssociatedData(const std::array<std::uint8_t, kIdSize>& id, const BlockHeader& block);
// What the authenticator of an open directory covers: the directory's associated data and its open
// payload (without the authenticator).
Bytes DirectoryAuthenticatedData(const std::array<std::uint8_t, kIdSize>& id, const BlockHeader& block,
                                 const std::uint8_t* payload, std::size_t size);

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

} // namespace jar32::format
