// The on-disk layout: the signature where the front end looks for it, strict decoding of every
// part, and no trust in a length that the bytes do not back.
#include <gtest/gtest.h>

#include <random>

#include "jar32/codec.h"
#include "jar32/crypto.h"
#include "jar32/format.h"

namespace {

using namespace jar32::format;

// The signature starts at byte 14 and is six bytes long, so 20 bytes are the fewest that can hold
// it whole. That is why a length of 19, which cuts off only its last byte, must already give
// false.
TEST(Format, SignatureAtBytesFourteenToNineteen)
{
    Header h;
    Bytes b = EncodeHeader(h);
    ASSERT_EQ(b.size(), kHeaderSize);
    const std::uint8_t expected[] = {0x1A, 0x4A, 0x61, 0x72, 0x1B, 0x00};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[14 + i], expected[i]) << i;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "JAR");
    EXPECT_TRUE(HasSignature(b.data(), 20));
    EXPECT_FALSE(HasSignature(b.data(), 19));
}

TEST(Format, HeaderRoundTripAndDamage)
{
    Header h;
    h.flags = kProtected | kHidden | kLocked;
    h.volumes = 3;
    h.id.fill(7);
    h.kdfOps = 3;
    h.kdfMemKiB = 262144;
    h.salt.fill(9);
    h.verifier.fill(5);
    Bytes b = EncodeHeader(h);
    Header back = DecodeHeader(b.data(), b.size());
    EXPECT_EQ(back.flags, h.flags);
    EXPECT_EQ(back.volumes, 3u);
    EXPECT_EQ(back.id, h.id);
    EXPECT_EQ(back.salt, h.salt);
    EXPECT_EQ(back.verifier, h.verifier);
    EXPECT_TRUE(back.Locked());
    // Changes a single bit of each byte behind the signature, one byte per pass and on a fresh
    // copy, up to and including the stored checksum in the last four bytes. A CRC-32 notices every
    // single-bit change, so no position may slip through, whichever field it belongs to.
    for (std::size_t i = 20; i < b.size(); ++i) {
        Bytes bad = b;
        bad[i] ^= 1;
        EXPECT_THROW(DecodeHeader(bad.data(), bad.size()), FormatError) << i;
    }
    EXPECT_THROW(DecodeHeader(b.data(), b.size() - 1), FormatError);
}

TEST(Format, HeaderRefusesImpossibleValues)
{
    struct Case {
        const char* what;
        void (*change)(Header&);
    };
    const Case cases[] = {
        {"no volumes", [](Header& h) { h.volumes = 0; }},
        {"hidden without password", [](Header& h) { h.flags = kHidden; }},
        {"unknown flag", [](Header& h) { h.flags = 0x80; }},
        {"huge KDF memory",
         [](Header& h) {
             h.flags = kProtected;
             h.kdfOps = 3;
             h.kdfMemKiB = 0xFFFFFFFF;
         }},
        {"KDF memory above twice what jar32 writes",
         [](Header& h) {
             h.flags = kProtected;
             h.kdfOps = 3;
             h.kdfMemKiB = (512u << 10) + 1;
         }},
        {"KDF passes above twice what jar32 writes",
         [](Header& h) {
             h.flags = kProtected;
             h.kdfOps = 7;
             h.kdfMemKiB = 262144;
         }},
        {"no KDF work",
         [](Header& h) {
             h.flags = kProtected;
             h.kdfOps = 0;
             h.kdfMemKiB = 65536;
         }},
        {"newer version", [](Header& h) { h.version = kVersion + 1; }},
        {"version 0", [](Header& h) { h.version = 0; }},
    };
    for (const Case& c : cases) {
        Header h;
        c.change(h);
        Bytes b = EncodeHeader(h);
        EXPECT_THROW(DecodeHeader(b.data(), b.size()), FormatError) << c.what;
    }
}

TEST(Format, TrailerAndVolumeHeader)
{
    // No directory stands behind these numbers: DecodeTrailer gets only the trailer's own bytes,
    // so the directory checksum is merely carried through, not compared with anything.
    Trailer t{1000, 250, 0xDEADBEEF};
    Bytes b = EncodeTrailer(t);
    ASSERT_EQ(b.size(), kTrailerSize);
    Trailer back = DecodeTrailer(b.data(), b.size());
    EXPECT_EQ(back.directoryOffset, 1000u);
    EXPECT_EQ(back.directorySize, 250u);
    EXPECT_EQ(back.directoryCrc, 0xDEADBEEFu);
    // Byte 9 is the second byte of the little-endian directory offset. 1000 is 0x03E8, so the flip
    // makes it 0x02E8, or 744: a believable offset that the trailer's own checksum has to give
    // away.
    b[9] ^= 1;
    EXPECT_THROW(DecodeTrailer(b.data(), b.size()), FormatError);

    VolumeHeader v;
    v.number = 4;
    v.id.fill(3);
    Bytes vb = EncodeVolumeHeader(v);
    ASSERT_EQ(vb.size(), kVolumeHeaderSize);
    // A volume header carries the signature at the same place as the main header, so the same
    // check recognises both.
    EXPECT_TRUE(HasSignature(vb.data(), vb.size()));
    EXPECT_EQ(DecodeVolumeHeader(vb.data(), vb.size()).number, 4u);
    vb[25] ^= 1;
    EXPECT_THROW(DecodeVolumeHeader(vb.data(), vb.size()), FormatError);
}

// The numbers fit together exactly, and the tests below rely on that. The blocks unpack to 100 and
// 50 bytes. The first member takes all of block 0 and 20 bytes of block 1, and the second starts
// at 20 and ends at 20 + 30 = 50, the last byte there is. Growing anything by one therefore breaks
// the directory.
Directory Sample()
{
    Directory d;
    d.blocks.push_back(BlockEntry{kHeaderSize, 100, 60});
    d.blocks.push_back(BlockEntry{kHeaderSize + 72, 50, 50});
    Member a;
    a.name = "docs\\a.txt";
    a.size = 120; // runs from block 0 into block 1
    a.block = 0;
    a.offset = 0;
    Member b;
    b.name = "b.txt";
    b.size = 30;
    b.block = 1;
    b.offset = 20;
    Member folder;
    folder.name = "empty";
    folder.kind = Kind::Folder;
    d.members = {a, b, folder};
    return d;
}

// Member counts DecodeDirectory is told to take, for tests where that limit is not the point.
constexpr std::uint64_t kAnyCount = 1000;

TEST(Format, DirectoryRoundTripAndPieces)
{
    Directory d = Sample();
    Bytes b = EncodeDirectory(d);
    Directory back = DecodeDirectory(b.data(), b.size(), 10000, kAnyCount);
    ASSERT_EQ(back.members.size(), 3u);
    EXPECT_EQ(back.members[0].name, "docs\\a.txt");
    EXPECT_EQ(back.members[2].kind, Kind::Folder);
    auto pieces = PiecesByBlock(back);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(pieces[0].size(), 1u);
    EXPECT_EQ(pieces[0][0].size, 100u);
    ASSERT_EQ(pieces[1].size(), 2u);
    EXPECT_EQ(pieces[1][0].memberOffset, 100u);
    EXPECT_EQ(pieces[1][0].size, 20u);
    EXPECT_EQ(pieces[1][1].member, 1u);
    EXPECT_EQ(pieces[1][1].blockOffset, 20u);
    // Members need not be listed in the order of their data, only never share it.
    std::swap(d.members[0], d.members[1]);
    Bytes swapped = EncodeDirectory(d);
    EXPECT_NO_THROW(DecodeDirectory(swapped.data(), swapped.size(), 10000, kAnyCount));
}

TEST(Format, DirectoryRefusesLies)
{
    struct Case {
        const char* what;
        void (*change)(Directory&);
    };
    const Case cases[] = {
        {"member past the last block", [](Directory& d) { d.members[1].size = 31; }},
        {"member in a missing block", [](Directory& d) { d.members[1].block = 9; }},
        {"offset past its block", [](Directory& d) { d.members[1].offset = 50; }},
        {"block past the data", [](Directory& d) { d.blocks[1].offset = 9990; }},
        {"blocks overlap", [](Directory& d) { d.blocks[1].offset = kHeaderSize + 10; }},
        {"folder with data", [](Directory& d) { d.members[2].size = 1; }},
        {"empty name", [](Directory& d) { d.members[2].name = ""; }},
        {"huge block", [](Directory& d) { d.blocks[1].plainSize = kMaxBlockPlain + 1; }},
        {"member starting inside another", [](Directory& d) { d.members[1].offset = 19; }},
        {"member within another",
         [](Directory& d) {
             Member inner = d.members[1];
             inner.name = "inner.txt";
             inner.block = 0;
             inner.offset = 50;
             inner.size = 10;
             d.members.push_back(inner);
         }},
        {"two members on the same data",
         [](Directory& d) {
             Member twin = d.members[0];
             twin.name = "twin.txt";
             d.members.push_back(twin);
         }},
    };
    for (const Case& c : cases) {
        Directory d = Sample();
        c.change(d);
        Bytes b = EncodeDirectory(d);
        EXPECT_THROW(DecodeDirectory(b.data(), b.size(), 10000, kAnyCount), FormatError) << c.what;
    }
    // More members than the stored directory may hold.
    Bytes three = EncodeDirectory(Sample());
    EXPECT_NO_THROW(DecodeDirectory(three.data(), three.size(), 10000, 3));
    EXPECT_THROW(DecodeDirectory(three.data(), three.size(), 10000, 2), FormatError);
    // Counts that the bytes cannot hold fail before anything is allocated for them.
    Bytes lying = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    EXPECT_THROW(DecodeDirectory(lying.data(), lying.size(), 10000, kAnyCount), FormatError);
    Bytes good = EncodeDirectory(Sample());
    good.push_back(0);
    EXPECT_THROW(DecodeDirectory(good.data(), good.size(), 10000, kAnyCount), FormatError);
    for (std::size_t n = 0; n + 1 < EncodeDirectory(Sample()).size(); ++n) {
        Bytes cut = EncodeDirectory(Sample());
        cut.resize(n);
        EXPECT_THROW(DecodeDirectory(cut.data(), cut.size(), 10000, kAnyCount), FormatError) << n;
    }
}

TEST(Format, BlockHeaderChecks)
{
    BlockHeader h{Method::Zstd, true, 1000, 100};
    Bytes b = EncodeBlockHeader(h);
    ASSERT_EQ(b.size(), kBlockHeaderSize);
    BlockHeader back = DecodeBlockHeader(b.data(), b.size());
    EXPECT_EQ(back.method, Method::Zstd);
    EXPECT_TRUE(back.sealed);
    EXPECT_EQ(back.plainSize, 1000u);
    b[0] = 7;
    EXPECT_THROW(DecodeBlockHeader(b.data(), b.size()), FormatError);
    // A stored block's payload is its plain size; a sealed one holds at least nonce and tag.
    Bytes stored = EncodeBlockHeader(BlockHeader{Method::Stored, false, 10, 11});
    EXPECT_THROW(DecodeBlockHeader(stored.data(), stored.size()), FormatError);
    Bytes sealed = EncodeBlockHeader(BlockHeader{Method::Zstd, true, 10, 39});
    EXPECT_THROW(DecodeBlockHeader(sealed.data(), sealed.size()), FormatError);
    // An authenticated payload is open bytes and 40 of authenticator: byte 1 is 2.
    Bytes authenticated = EncodeBlockHeader(BlockHeader{Method::Stored, false, 10, 50, true});
    EXPECT_EQ(authenticated[1], 2);
    BlockHeader a = DecodeBlockHeader(authenticated.data(), authenticated.size());
    EXPECT_TRUE(a.authenticated);
    EXPECT_FALSE(a.sealed);
    authenticated = EncodeBlockHeader(BlockHeader{Method::Stored, false, 10, 49, true});
    EXPECT_THROW(DecodeBlockHeader(authenticated.data(), authenticated.size()), FormatError);
    authenticated[1] = 3;
    EXPECT_THROW(DecodeBlockHeader(authenticated.data(), authenticated.size()), FormatError);
}

TEST(Format, AttributeLetters)
{
    // Each attribute has a fixed place, and a dash fills it when the bit is clear, so the text is
    // four characters long for any mix of these bits.
    EXPECT_EQ(AttributeLetters(kArchive), "a---");
    EXPECT_EQ(AttributeLetters(kArchive | kReadOnly | kHiddenFile | kSystem), "arhs");
    EXPECT_EQ(AttributeLetters(0), "----");
}

TEST(Codec, PackStoresWhatDoesNotShrinkAndSealsWithAssociatedData)
{
    Bytes text(10000, 'a');
    // Pack gets associated data through a callback that receives the block header, so the data can
    // depend on that header.
    auto noAd = [](const BlockHeader&) { return Bytes(); };
    auto packed = jar32::codec::Pack(text, 3, nullptr, noAd);
    EXPECT_EQ(packed.header.method, Method::Zstd);
    EXPECT_LT(packed.payload.size(), text.size());
    // Unpack gets a bare pointer to the payload, so the length it reads has to come from the
    // header.
    EXPECT_EQ(jar32::codec::Unpack(packed.header, packed.payload.data(), nullptr, {}), text);

    Bytes noise(1000);
    // The fixed seed yields the same noise on every run. Random bytes do not shrink even at level
    // 19, so Pack has to fall back to storing them.
    std::mt19937 random(1);
    for (std::uint8_t& c : noise)
        c = static_cast<std::uint8_t>(random());
    auto stored = jar32::codec::Pack(noise, 19, nullptr, noAd);
    EXPECT_EQ(stored.header.method, Method::Stored);

    jar32::crypto::Key key;
    key.bytes.fill(4);
    Bytes ad = {1, 2, 3};
    auto sealed = jar32::codec::Pack(text, 3, &key, [&](const BlockHeader&) { return ad; });
    EXPECT_TRUE(sealed.header.sealed);
    EXPECT_EQ(jar32::codec::Unpack(sealed.header, sealed.payload.data(), &key, ad), text);
    // One changed byte of associated data fails exactly like a wrong key. A caller that catches
    // WrongKey cannot tell the two apart, and a missing key ends the same way.
    Bytes otherAd = {1, 2, 4};
    EXPECT_THROW(jar32::codec::Unpack(sealed.header, sealed.payload.data(), &key, otherAd),
                 jar32::crypto::WrongKey);
    jar32::crypto::Key wrong;
    wrong.bytes.fill(5);
    EXPECT_THROW(jar32::codec::Unpack(sealed.header, sealed.payload.data(), &wrong, ad),
                 jar32::crypto::WrongKey);
    EXPECT_THROW(jar32::codec::Unpack(sealed.header, sealed.payload.data(), nullptr, ad),
                 jar32::crypto::WrongKey);
}

TEST(Codec, DecompressTrustsNoDeclaredSize)
{
    Bytes text(5000, 'q');
    Bytes frame = jar32::codec::Compress(text.data(), text.size(), 3);
    EXPECT_EQ(jar32::codec::Decompress(frame.data(), frame.size(), 5000), text);
    // The frame really holds 5000 bytes. A caller that expects 4999 must get an error, not one
    // byte more than it asked for.
    EXPECT_THROW(jar32::codec::Decompress(frame.data(), frame.size(), 4999), FormatError);
    EXPECT_THROW(jar32::codec::Decompress(frame.data(), frame.size() - 1, 5000), FormatError);
}

// From version 2 on the verifier covers the version and the flags: neither can be changed without
// the password. Version 1 archives, whose verifier covers neither, still open.
TEST(Crypto, TheVerifierBindsVersionAndFlags)
{
    jar32::crypto::SetKdfLimitsForTesting(1, 8 * 1024);
    Header h;
    h.id.fill(1);
    jar32::crypto::Key key;
    jar32::crypto::Protect(h, "password1", key);
    ASSERT_EQ(h.version, kVersion);
    EXPECT_NO_THROW(jar32::crypto::Unlock(h, "password1"));
    for (void (*change)(Header&) : {+[](Header& x) { x.version = 1; }, +[](Header& x) { x.flags |= kLocked; },
                                    +[](Header& x) { x.flags |= kHidden; }}) {
        Header changed = h;
        change(changed);
        EXPECT_THROW(jar32::crypto::Unlock(changed, "password1"), jar32::crypto::WrongKey);
    }
    Header old = h;
    old.version = 1;
    Bytes verifier = jar32::crypto::Seal(key, nullptr, 0, VerifierData(old));
    std::copy(verifier.begin(), verifier.end(), old.verifier.begin());
    EXPECT_NO_THROW(jar32::crypto::Unlock(old, "password1"));
    old.flags |= kLocked;
    EXPECT_NO_THROW(jar32::crypto::Unlock(old, "password1"));
}

TEST(Crypto, WrongPasswordIsRefused)
{
    // Lowers the cost of key derivation so that the test stays quick. It has to come before
    // Protect, which derives the first key.
    jar32::crypto::SetKdfLimitsForTesting(1, 8 * 1024);
    Header h;
    h.id.fill(1);
    jar32::crypto::Key key;
    jar32::crypto::Protect(h, "password1", key);
    EXPECT_TRUE(h.Protected());
    // Unlock sees nothing but the header and the password, so the header Protect filled in must be
    // enough both to tell a wrong password and to derive the same key again.
    EXPECT_NO_THROW(jar32::crypto::Unlock(h, "password1"));
    EXPECT_THROW(jar32::crypto::Unlock(h, "password2"), jar32::crypto::WrongKey);
    EXPECT_EQ(jar32::crypto::Unlock(h, "password1").bytes, key.bytes);
}

} // namespace
