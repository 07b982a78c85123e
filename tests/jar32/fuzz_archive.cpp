// Fuzz target for the archive reader: whatever the bytes of an archive, l, t, x and e end with a
// documented code and a message, never a crash, never a huge allocation, never a file outside the
// destination.
//
// With clang and -DKAVRUM_FUZZ=ON this is a libFuzzer program (fuzz_archive; run it as
// "fuzz_archive -max_total_time=60 FOLDER" on a scratch copy of tests/jar32/corpus_archive, to which
// libFuzzer adds what it finds); otherwise the test fuzz_archive_replay runs every input of
// tests/jar32/corpus_archive/ through the same entry point.
//
// Input: a first byte whose two lowest bits pick the command (l, t, x, e), then the archive's bytes.
// When bit 2 of the first byte is set, the header, directory and trailer checksums are made right
// first, so that mutations reach the decoding behind them. No password is given, so a protected
// archive is read as far as it can be without one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "jar32/console.h"
#include "jar32/engine.h"
#include "jar32/exitcodes.h"
#include "jar32/format.h"
#include "platform/win32/paths.h"

namespace {

namespace stdfs = std::filesystem;

class QuietConsole : public jar32::Console {
public:
    void Out(const std::string&) override {}
    void Error(const std::string& text) override { errors += text.empty() ? 0 : 1; }
    bool Ask(const std::string&) override { return false; }
    std::string AskPassword(const std::string&) override { return ""; }
    int errors = 0;
};

std::uint32_t Get32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}
void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// Makes the checksums of header, directory and trailer match the bytes they cover.
void FixChecksums(std::string& a)
{
    using namespace jar32::format;
    auto crc = [&](std::size_t from, std::size_t n) {
        return Crc32(0, reinterpret_cast<const std::uint8_t*>(a.data()) + from, n);
    };
    if (a.size() >= kHeaderSize)
        Put32(a, kHeaderSize - 4, crc(0, kHeaderSize - 4));
    if (a.size() < kHeaderSize + kTrailerSize)
        return;
    const std::size_t t = a.size() - kTrailerSize;
    std::uint64_t dirOffset = Get32(a, t + 8) | (std::uint64_t(Get32(a, t + 12)) << 32);
    if (dirOffset < t)
        Put32(a, t + 24, crc(static_cast<std::size_t>(dirOffset), t - static_cast<std::size_t>(dirOffset)));
    Put32(a, t + 28, crc(t, kTrailerSize - 4));
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// One private folder for the whole run: the prefix, the archive and the destination; removed at
// exit.
struct Workspace {
    Workspace()
    {
        std::random_device rd;
        path = stdfs::temp_directory_path() / ("jar32-fuzz-" + std::to_string(rd()) + std::to_string(rd()));
        stdfs::create_directories(path / "home");
        setenv("KAVRUM_PREFIX", (path / "prefix").c_str(), 1);
        setenv("HOME", (path / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (path / "home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path / "home/config").c_str(), 1);
        win32::ResetPrefix();
    }
    ~Workspace()
    {
        std::error_code ec;
        stdfs::remove_all(path, ec);
    }
    stdfs::path path;
};

const stdfs::path& WorkFolder()
{
    static const Workspace workspace;
    return workspace.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const stdfs::path& work = WorkFolder();
    const stdfs::path archive = work / "fuzz.j";
    const stdfs::path out = work / "out";
    {
        std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
        if (data[0] & 4)
            FixChecksums(bytes);
        std::ofstream f(archive, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static const jar32::Command commands[] = {jar32::Command::List, jar32::Command::Test,
                                              jar32::Command::Extract, jar32::Command::ExtractFlat};
    jar32::Options options;
    options.command = commands[data[0] & 3];
    options.archive = win32::ToWindowsPath(archive.string());
    options.outputDir = win32::ToWindowsPath(out.string());
    options.names = {"*"};
    QuietConsole console;
    const int code = jar32::Run(options, console);
    switch (code) {
    case jar32::Success:
    case jar32::Warning:
        break;
    case jar32::FatalError:
    case jar32::CrcError:
    case jar32::CannotOpen:
    case jar32::NotJarArchive:
    case jar32::WriteError: // a name the file system refuses, say too long
        Check(console.errors > 0);
        break;
    default:
        std::abort(); // internal errors, out of memory: a lying archive got too far
    }
    // Nothing lands beside the destination.
    for (const auto& entry : stdfs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        Check(name == "fuzz.j" || name == "out" || name == "prefix" || name == "home");
    }
    std::error_code ec;
    stdfs::remove_all(out, ec);
    return 0;
}

#ifdef KV_FUZZ_REPLAY
#include <gtest/gtest.h>

#include <iterator>

TEST(FuzzArchive, ReplaysTheSeedCorpus)
{
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KV_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        for (char command = 0; command < 8; ++command) {
            std::string variant = input;
            if (variant.empty())
                variant.push_back(command);
            else
                variant[0] = static_cast<char>((variant[0] & ~7) | command);
            EXPECT_EQ(
                LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(variant.data()), variant.size()),
                0);
        }
        ++replayed;
    }
    EXPECT_GE(replayed, 6u);
}

// Every seed cut short and with bytes changed, as a fuzzer's first mutations would.
TEST(FuzzArchive, MutatedSeeds)
{
    std::mt19937 random(11);
    for (const auto& entry : std::filesystem::directory_iterator(KV_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        for (int round = 0; round < 40 && input.size() > 2; ++round) {
            std::string variant = input;
            if (round % 2)
                variant.resize(2 + random() % (variant.size() - 2));
            for (int flips = 0; flips < 1 + round % 4; ++flips)
                variant[1 + random() % (variant.size() - 1)] ^= static_cast<char>(1 << (random() % 8));
            variant[0] = static_cast<char>(round % 8);
            EXPECT_EQ(
                LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(variant.data()), variant.size()),
                0);
        }
    }
}
#endif
