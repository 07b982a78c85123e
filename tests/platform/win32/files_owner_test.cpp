// A file that another user made first under one of our names is never written or emptied.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

class ForeignFileTest : public kvtest::PrefixTest {};

TEST_F(ForeignFileTest, WritingOpensAreRefusedAndTheFileKeepsItsText)
{
    // Only root may give a file away, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    const auto path = root / "planted.TMP";
    kvtest::WriteText(path, "theirs");
    // The test itself runs as root, whom ordinary permission bits do not stop. The refusals below
    // must therefore come from comparing the file's owner.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const std::string name = win32::ToWindowsPath(path.string());

    // CREATE_NEW is left out: it fails on any existing file, whoever owns it.
    const struct {
        DWORD access;
        DWORD disposition;
    } writes[] = {{GENERIC_WRITE, CREATE_ALWAYS},
                  {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS},
                  {GENERIC_WRITE, OPEN_ALWAYS},
                  {GENERIC_WRITE, OPEN_EXISTING},
                  {GENERIC_WRITE, TRUNCATE_EXISTING}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.disposition);
        HANDLE h =
            CreateFileA(name.c_str(), w.access, 0, nullptr, w.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // Read again after every attempt, which catches an open that empties the file first and
        // refuses afterwards.
        EXPECT_EQ(kvtest::ReadText(path), "theirs");
    }
    // Reading someone else's file is still fine.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
}

// The counterpart to the test above: the same CREATE_ALWAYS succeeds when the file belongs to the
// user running the test.
TEST_F(ForeignFileTest, OurOwnFileIsEmptiedByCreateAlways)
{
    const auto path = root / "ours.TMP";
    kvtest::WriteText(path, "old text");
    const std::string name = win32::ToWindowsPath(path.string());
    HANDLE h =
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Not a failure: the open succeeded, and the code only tells that a file was there before.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(kvtest::ReadText(path), "");
}

} // namespace
