// A member above 4 GiB (a sparse file, so the test needs little disk) survives add, list, test and
// extract: sizes and offsets past 32 bits stay whole. Its own program, with a generous time limit.
#include <cstring>

#include "engine_fixture.h"
#include "listing_parser.h"

namespace jar32test {
namespace {

using jar32::Command;

// A digest of a file read in large pieces (FNV-1a over 64-bit words, enough to tell files apart).
std::uint64_t Digest(const stdfs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::vector<char> buffer(8u << 20);
    std::uint64_t h = 1469598103934665603ull;
    while (f) {
        f.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::size_t got = static_cast<std::size_t>(f.gcount());
        for (std::size_t i = 0; i + 8 <= got; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, &buffer[i], 8);
            h = (h ^ w) * 1099511628211ull;
        }
        for (std::size_t i = got & ~std::size_t(7); i < got; ++i)
            h = (h ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    return h;
}

TEST_F(EngineTest, MemberAboveFourGiBRoundTrips)
{
    const std::uint64_t size = (4ull << 30) + 12345;
    {
        std::ofstream f("huge.bin", std::ios::binary);
        f << "start of the huge file";
    }
    stdfs::resize_file("huge.bin", size);
    {
        std::fstream f("huge.bin", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>((4ull << 30) + 100));
        f << "past four GiB";
        f.seekp(static_cast<std::streamoff>(size - 4));
        f << "end!";
    }
    Write("after.txt", "a member after the huge one");
    auto add = Opts(Command::Add, root / "t.j", {"huge.bin", "after.txt"});
    add.level = 1;
    Result a = Run(add);
    ASSERT_EQ(a.code, 0) << a.err;

    Result l = Run(Opts(Command::List, root / "t.j"));
    Parsed p = ParseListing(Lines(l.out));
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].size, std::to_string(size));
    EXPECT_EQ(p.panel1, std::to_string(size + 27));

    EXPECT_EQ(Run(Opts(Command::Test, root / "t.j")).code, 0);
    auto x = Opts(Command::Extract, root / "t.j", {"*"});
    x.outputDir = Win(root / "out");
    Result r = Run(x);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(stdfs::file_size(root / "out/huge.bin"), size);
    EXPECT_EQ(Read(root / "out/after.txt"), "a member after the huge one");
    EXPECT_EQ(Digest(root / "out/huge.bin"), Digest("huge.bin"));
    EXPECT_EQ(stdfs::last_write_time(root / "out/huge.bin"), stdfs::last_write_time("huge.bin"));
}

} // namespace
} // namespace jar32test
