// Private folders, removing empty folders, and preparing a file for the desktop's opener.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

using namespace kvtest;
namespace fs = std::filesystem;

fs::perms Perms(const fs::path& p)
{
    return fs::symlink_status(p).permissions() & fs::perms::mask;
}

class PrivateFiles : public PrefixTest {
protected:
    fs::path Linux(const std::string& windowsName) { return win32::ToLinuxPath(windowsName).value(); }
};

TEST_F(PrivateFiles, EachFolderIsNewAndTheOwnersAlone)
{
    const mode_t previous = ::umask(0277); // a umask that would take the owner's own bits
    std::set<std::string> made;
    for (const char* parent : {"C:\\windows\\temp\\", "C:\\windows\\temp"}) {
        for (int i = 0; i < 3; ++i) {
            auto folder = win32::MakePrivateFolder(parent, "kvview-");
            ASSERT_TRUE(folder.has_value());
            EXPECT_EQ(folder->rfind("C:\\windows\\temp\\kvview-", 0), 0u) << *folder;
            EXPECT_EQ(folder->size(), std::string("C:\\windows\\temp\\kvview-12345678\\").size()) << *folder;
            EXPECT_EQ(folder->back(), '\\');
            EXPECT_TRUE(made.insert(*folder).second) << "a folder is never handed out twice";
            const fs::path linux = Linux(*folder);
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(linux)));
            EXPECT_EQ(Perms(linux), fs::perms::owner_all);
            EXPECT_TRUE(fs::is_empty(linux));
        }
    }
    ::umask(previous);
}

TEST_F(PrivateFiles, FolderFailures)
{
    WriteText(DriveC() / "file.txt", "x");
    for (const char* parent : {"", "C:\\missing", "C:\\file.txt", "Q:\\"}) {
        SetLastError(0);
        EXPECT_FALSE(win32::MakePrivateFolder(parent, "kvview-").has_value()) << parent;
        EXPECT_NE(GetLastError(), 0u) << parent;
    }
}

TEST_F(PrivateFiles, RemoveDirectoryTakesOnlyAnEmptyFolder)
{
    fs::create_directories(DriveC() / "empty");
    fs::create_directories(DriveC() / "full/inner");
    WriteText(DriveC() / "file.txt", "x");
    fs::create_directory_symlink(DriveC() / "empty", DriveC() / "link");
    EXPECT_FALSE(RemoveDirectoryA("C:\\full"));
    EXPECT_TRUE(fs::exists(DriveC() / "full/inner"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\file.txt"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\link"));
    EXPECT_TRUE(fs::exists(DriveC() / "file.txt"));
    EXPECT_TRUE(fs::is_symlink(DriveC() / "link"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\missing"));
    EXPECT_FALSE(RemoveDirectoryA(""));
    EXPECT_FALSE(RemoveDirectoryA(nullptr));
    EXPECT_TRUE(RemoveDirectoryA("C:\\empty"));
    EXPECT_FALSE(fs::exists(DriveC() / "empty"));
}

TEST_F(PrivateFiles, OnlyARegularFileIsPreparedAndLosesItsExecuteBits)
{
    const fs::path dir = DriveC() / "view";
    fs::create_directories(dir);
    WriteText(dir / "script.sh", "#!/bin/sh\necho run\n");
    fs::permissions(dir / "script.sh", fs::perms(0755));
    WriteText(dir / "plain.txt", "text");
    fs::permissions(dir / "plain.txt", fs::perms(0640));
    EXPECT_TRUE(win32::PrepareForOpening("C:\\view\\script.sh"));
    EXPECT_EQ(Perms(dir / "script.sh"), fs::perms(0644));
    EXPECT_TRUE(win32::PrepareForOpening("C:\\view\\plain.txt"));
    EXPECT_EQ(Perms(dir / "plain.txt"), fs::perms(0640));

    // A link, even to a regular file, a folder, a FIFO and nothing at all are never prepared, and
    // what the link points to is left as it was.
    WriteText(DriveC() / "target.sh", "#!/bin/sh\n");
    fs::permissions(DriveC() / "target.sh", fs::perms(0755));
    fs::create_symlink(DriveC() / "target.sh", dir / "link.sh");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const char* name :
         {"C:\\view\\link.sh", "C:\\view\\folder", "C:\\view\\pipe", "C:\\view\\missing", "Q:\\x"})
        EXPECT_FALSE(win32::PrepareForOpening(name)) << name;
    EXPECT_EQ(Perms(DriveC() / "target.sh"), fs::perms(0755));
}

} // namespace
