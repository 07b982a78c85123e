// A private prefix per test: KAVRUM_PREFIX, HOME and XDG_* point into a fresh temporary folder,
// so drives, the registry hive and the current folder are the test's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/win32/paths.h"

class PrefixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        root_ = fs::temp_directory_path() /
                ("kvcomp-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        setenv("KAVRUM_PREFIX", (root_ / "prefix").c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
        win32::ResetPrefix();
        prefix_ = win32::PrefixDir();
        saved_ = fs::current_path();
        Application->Initialize();
    }
    void TearDown() override
    {
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(root_);
        win32::ResetPrefix();
    }
    // A folder under drive C:, made on disk; returns its Windows name.
    std::string MakeFolder(const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(prefix_) / "drive_c" / relative);
        std::string win = "C:\\" + relative;
        for (char& c : win)
            if (c == '/')
                c = '\\';
        return win;
    }

    std::filesystem::path root_;
    std::string prefix_;
    std::filesystem::path saved_;
};
