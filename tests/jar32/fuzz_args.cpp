// Fuzz target for the command-line reader: argument files, list files and exclude files.
//
// With clang and -DKAVRUM_FUZZ=ON this is a libFuzzer program (fuzz_args); otherwise the test
// fuzz_args_replay runs every input of tests/jar32/corpus_args/ through the same entry point.
//
// Input: a first byte, then up to three parts separated by the two bytes FF FE: the argument text,
// the text served for every list file named "L...", the text served for every exclude file named
// "X..." and argument file named "A..."; files named "D..." are folders, all others are missing.
// The first byte's lowest bit picks the road: 0 reads the argument text as an argument file; 1
// splits it at NUL bytes into command-line words, read after "@A" unless the first word names an
// argument file itself. (Words typed at a terminal without an argument file are left out: they go
// through the drive table, which would make a prefix in the fuzzing user's home.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "jar32/args.h"

namespace {

std::vector<std::string> Parts(std::string_view data)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = data.find("\xff\xfe");
        if (at == std::string_view::npos || parts.size() == 2) {
            parts.emplace_back(data);
            break;
        }
        parts.emplace_back(data.substr(0, at));
        data.remove_prefix(at + 2);
    }
    parts.resize(3);
    return parts;
}

void Check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

bool ChangesArchive(jar32::Command command)
{
    switch (command) {
    case jar32::Command::Add:
    case jar32::Command::Freshen:
    case jar32::Command::Move:
    case jar32::Command::Update:
    case jar32::Command::Delete:
        return true;
    default:
        return false;
    }
}

// What every accepted command line holds.
void CheckOptions(const jar32::Options& options)
{
    Check(!options.archive.empty());
    Check(options.level >= 1 && options.level <= 4);
    Check(options.stamp >= 0 && options.stamp <= 2);
    Check(options.volumeKiB >= -1);
    Check(!options.password || !options.password->empty());
    Check(!options.outputDir || !options.outputDir->empty());
    Check(!options.workDir || !options.workDir->empty());
    Check(!ChangesArchive(options.command) || !options.names.empty());
    Check(!options.listFileGiven || !options.names.empty());
    Check(options.names.size() <= jar32::MaxNames);
    for (const std::string& name : options.names) {
        Check(!name.empty());
        Check(name.find('\0') == std::string::npos);
    }
    for (const std::string& exclude : options.excludes) {
        Check(!exclude.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool commandLine = (data[0] & 1) != 0;
    const std::vector<std::string> parts =
        Parts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    const jar32::FileSource files = [&parts](const std::string& name, std::size_t maxBytes) {
        jar32::FileText file;
        const char kind = name.empty() ? '\0' : name.front();
        const std::string* text = kind == 'L' ? &parts[1] : kind == 'X' || kind == 'A' ? &parts[2] : nullptr;
        if (text == nullptr) {
            file.status = kind == 'D' ? jar32::FileText::NotAFile : jar32::FileText::Missing;
        } else if (text->size() > maxBytes) {
            file.status = jar32::FileText::TooBig;
        } else {
            file.status = jar32::FileText::Ok;
            file.text = *text;
        }
        return file;
    };
    try {
        if (commandLine) {
            std::vector<std::string> args;
            std::string_view rest = parts[0];
            while (!rest.empty()) {
                const std::size_t nul = rest.find('\0');
                args.emplace_back(rest.substr(0, nul));
                rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
            }
            if (args.empty() || args.front().size() < 2 || args.front().front() != '@') {
                args.insert(args.begin(), "@A");
            }
            CheckOptions(jar32::ReadCommandLine(args, files));
        } else {
            CheckOptions(jar32::ReadArgsText(parts[0], files));
        }
    } catch (const jar32::ArgsError& error) {
        Check(error.code() == jar32::BadParameters);
        Check(std::string_view(error.what()).size() > 0);
    }
    return 0;
}

#ifdef KV_FUZZ_REPLAY
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(FuzzArgs, ReplaysTheSeedCorpus)
{
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KV_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()),
                  0);
        ++replayed;
    }
    EXPECT_GE(replayed, 10u);
}

// Inputs that once reached an edge of the reader, kept beside the corpus as cases of their own.
TEST(FuzzArgs, EdgeInputs)
{
    const std::vector<std::string> inputs = {
        std::string(1, '\0'),
        std::string("\0 x a.j @L", 10),
        std::string("\0 x a.j @L\xff\xfe", 12),
        std::string("\0 d a.j @L\xff\xfe   ", 15),
        std::string("\0 a a.j @L -x!X\xff\xfe \"a\"\xff\xfe\r\n", 25),
        std::string("\0 a a.j @L -x!D\xff\xfe \"a\"", 22),
        std::string("\x01x\0a.j\0-y", 9),
        std::string("\x01", 1),
        std::string("\0\"", 2),
        std::string("\0 @L @L @L x a.j\xff\xfe *", 20),
        std::string("\0 x a.j @M y z w", 16),
    };
    for (const std::string& input : inputs) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()),
                  0);
    }
}
#endif
