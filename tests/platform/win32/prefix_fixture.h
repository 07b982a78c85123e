// A fresh prefix, home and XDG folders in a private temp folder for every test, and the process's
// current folder put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/win32/paths.h"

namespace kvtest {

namespace fs = std::filesystem;

inline fs::path MakeTempRoot()
{
    std::random_device rd;
    for (;;) {
        auto name = "kvtest-" + std::to_string(rd()) + std::to_string(rd());
        fs::path p = fs::temp_directory_path() / name;
        if (fs::create_directory(p))
            return fs::canonical(p);
    }
}

inline void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrefixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCwd = fs::current_path();
        root = MakeTempRoot();
        prefix = root / "prefix";
        fs::create_directories(root / "home");
        ::setenv("KAVRUM_PREFIX", prefix.c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "xdg-data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "xdg-config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "xdg-cache").c_str(), 1);
        win32::ResetPrefix();
    }
    void TearDown() override
    {
        fs::current_path(savedCwd);
        win32::ResetPrefix();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The prefix made and its C: folder, as Linux paths.
    fs::path Prefix() { return fs::path(win32::PrefixDir()); }
    fs::path DriveC() { return Prefix() / "drive_c"; }
    // Maps another drive by adding a link in dosdevices/.
    void MapDrive(char letter, const fs::path& target)
    {
        fs::create_directory_symlink(target, Prefix() / "dosdevices" / (std::string(1, letter) + ":"));
    }

    fs::path savedCwd;
    fs::path root;
    fs::path prefix;
};

} // namespace kvtest
