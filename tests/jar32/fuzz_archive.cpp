// Fuzz target for the archive reader: whatever the bytes of an archive, l, t, x and e end with a
// documented code and a message, never a crash, never a huge allocation, never a file outside the
// destination.
//
// With clang and -DKAVRUM_FUZZ=ON this is a libFuzzer program (fuzz_archive; run it as
// "fuzz_archive -max_total_time=60 FOLDER" on a scratch copy of tests/jar32/corpus_archive, to which
// libFuzzer adds what it finds); otherwise the test fuzz_archive_replay runs every input of
// tests/jar32/corpus_archive/ through the same entry point.
//
// Input: a first byte of switches, then what they say.
//   bits 0-1 pick the command (l, t, x, e); bit 5 makes it d (of "a*") instead, a change;
//   bit 2: the header, directory and trailer checksums are made right first, so that mutations
//          of the archive's bytes reach the decoding behind them;
//   bit 3: directory mode: the bytes are a u32 n, n bytes of blocks, then a directory's plain
//          bytes. A sound header, those blocks, the directory zstd-packed and a sound trailer are
//          written around them, so that mutations reach the directory's checks and every command
//          that trusts them;
//   bit 4: volume mode: two more bytes come first: the volume size ((byte + 1) * 64 bytes) and a
//          damage (low 3 bits: none, another number, another archive's id, a bad checksum, missing,
//          a folder, a FIFO, cut short; the rest picks the volume). The archive is cut into
//          volumes as the writer cuts them, its header giving their number.
// No password is given, so a protected archive is read as far as it can be without one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "jar32/codec.h"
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

// The archive of directory mode: a sound header, the blocks as given, the directory packed.
std::string AroundDirectory(const std::string& bytes)
{
    using namespace jar32::format;
    const std::string body = bytes.size() >= 4 ? bytes.substr(4) : std::string();
    const std::size_t n = bytes.size() >= 4 ? std::min<std::size_t>(Get32(bytes, 0), body.size()) : 0;
    Header header;
    header.id.fill(3);
    const Bytes head = EncodeHeader(header);
    std::string out(head.begin(), head.end());
    out += body.substr(0, n);
    const std::string plain = body.substr(n);
    const Bytes payload =
        jar32::codec::Compress(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), 1);
    BlockHeader block{Method::Zstd, false, static_cast<std::uint32_t>(plain.size()),
                      static_cast<std::uint32_t>(payload.size())};
    const Bytes blockBytes = EncodeBlockHeader(block);
    Trailer trailer;
    trailer.directoryOffset = out.size();
    trailer.directorySize = blockBytes.size() + payload.size();
    trailer.directoryCrc =
        Crc32(Crc32(0, blockBytes.data(), blockBytes.size()), payload.data(), payload.size());
    out.append(blockBytes.begin(), blockBytes.end());
    out.append(payload.begin(), payload.end());
    const Bytes tail = EncodeTrailer(trailer);
    out.append(tail.begin(), tail.end());
    return out;
}

// The files of the archive cut into volumes of volumeSize bytes (the first one with the header,
// each later one starting with its volume header), the header's count of them set, one of them
// damaged as asked. Empty for a file that is not written.
std::vector<std::string> CutIntoVolumes(const std::string& archive, std::size_t volumeSize, unsigned damage)
{
    using namespace jar32::format;
    constexpr std::size_t kMostVolumes = 64;
    std::vector<std::string> files{archive.substr(0, volumeSize)};
    VolumeHeader volume;
    if (archive.size() >= 28 + kIdSize)
        std::copy(archive.begin() + 28, archive.begin() + 28 + kIdSize, volume.id.begin());
    for (std::size_t at = volumeSize; at < archive.size() && files.size() < kMostVolumes;
         at += volumeSize - kVolumeHeaderSize) {
        volume.number = static_cast<std::uint32_t>(files.size() + 1);
        const Bytes head = EncodeVolumeHeader(volume);
        files.push_back(std::string(head.begin(), head.end()) +
                        archive.substr(at, volumeSize - kVolumeHeaderSize));
    }
    std::string& first = files.front();
    if (first.size() >= kHeaderSize) {
        Put32(first, 24, static_cast<std::uint32_t>(files.size()));
        Put32(first, kHeaderSize - 4, Crc32(0, first.data(), kHeaderSize - 4));
    }
    if (files.size() < 2)
        return files;
    std::string& hit = files[1 + (damage >> 3) % (files.size() - 1)];
    const auto fixCrc = [&hit] { Put32(hit, 40, Crc32(0, hit.data(), 40)); };
    switch (damage & 7) {
    case 1:
        Put32(hit, 20, Get32(hit, 20) + 1);
        fixCrc();
        break;
    case 2:
        hit[28] = static_cast<char>(hit[28] ^ 1);
        fixCrc();
        break;
    case 3:
        hit[40] = static_cast<char>(hit[40] ^ 1);
        break;
    case 4:
    case 5:
    case 6:
        hit.clear(); // written as nothing, a folder or a FIFO below
        break;
    case 7:
        hit.resize(20);
        break;
    }
    return files;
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
    const unsigned switches = data[0];
    const bool volumes = switches & 16;
    if (volumes && size < 3)
        return 0;
    const std::size_t skip = volumes ? 3 : 1;
    std::string bytes(reinterpret_cast<const char*>(data + skip), size - skip);
    if (switches & 8)
        bytes = AroundDirectory(bytes);
    else if (switches & 4)
        FixChecksums(bytes);
    const std::vector<std::string> files =
        volumes ? CutIntoVolumes(bytes, (std::size_t{data[1]} + 1) * 64, data[2])
                : std::vector<std::string>{bytes};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string number = std::to_string(i);
        const stdfs::path path =
            i == 0 ? archive : stdfs::path(archive.string() + (i < 10 ? "0" : "") + number);
        if (i > 0 && files[i].empty()) {
            if ((data[2] & 7) == 5)
                stdfs::create_directory(path);
            else if ((data[2] & 7) == 6)
                ::mkfifo(path.c_str(), 0600);
            continue;
        }
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(files[i].data(), static_cast<std::streamsize>(files[i].size()));
    }
    static const jar32::Command commands[] = {jar32::Command::List, jar32::Command::Test,
                                              jar32::Command::Extract, jar32::Command::ExtractFlat};
    jar32::Options options;
    options.command = switches & 32 ? jar32::Command::Delete : commands[switches & 3];
    options.archive = win32::ToWindowsPath(archive.string());
    options.outputDir = win32::ToWindowsPath(out.string());
    options.names = {options.command == jar32::Command::Delete ? "a*" : "*"};
    options.assumeYes = true;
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
    // Nothing lands beside the destination and the archive's own files, and a change leaves no
    // temporary file behind.
    std::vector<stdfs::path> made;
    for (const auto& entry : stdfs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        Check(name.rfind("fuzz.j", 0) == 0 || name == "out" || name == "prefix" || name == "home");
        if (name != "prefix" && name != "home")
            made.push_back(entry.path());
    }
    for (const stdfs::path& path : made) {
        std::error_code ec;
        stdfs::remove_all(path, ec);
    }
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
            variant[0] = static_cast<char>((input[0] & ~7) | round % 8);
            EXPECT_EQ(
                LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(variant.data()), variant.size()),
                0);
        }
    }
}
#endif
