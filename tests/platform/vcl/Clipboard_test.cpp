// The clipboard's file lists, in the desktop's two formats.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"

namespace fs = std::filesystem;

namespace {

// Puts lists of files on Qt's clipboard, as a URI list and as x-special/gnome-copied-files data,
// and reads them back through the Win32-style calls as a CF_HDROP handle. SetUp builds a small
// tree under a root named after the process id and points the prefix and home variables into it,
// so that the paths in the drop and those from Win come from the same conversion. Names turns a
// handle into a list of paths and has to run between Open and Close, because Close ends the
// handle's life. TearDown undoes the tree.
struct ClipboardFixture : ::testing::Test {
    fs::path root;
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("kv-clip-" + std::to_string(::getpid()));
        fs::create_directories(root / "prefix");
        fs::create_directories(root / "data" / "my dir");
        std::ofstream(root / "data" / "a.txt") << "a";
        std::ofstream(root / "data" / "my dir" / "B.J") << "b";
        // The variables are set before ResetPrefix and Initialize, so both run with this test's
        // directories in force.
        setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
        win32::ResetPrefix();
        Application->Initialize();
    }
    void TearDown() override
    {
        // The clipboard outlives the fixture, so what one test put there would otherwise be seen
        // by the next.
        QGuiApplication::clipboard()->clear();
        fs::remove_all(root);
        win32::ResetPrefix();
    }
    std::vector<std::string> Names(HANDLE h)
    {
        std::vector<std::string> out;
        auto drop = static_cast<HDROP>(h);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            // With a null buffer the call returns the length without the terminator. For a name of
            // 5 characters the buffer gets 6, and pop_back then drops the terminating zero so that
            // the strings compare equal.
            std::string buf(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            DragQueryFileA(drop, i, buf.data(), static_cast<UINT>(buf.size()));
            buf.pop_back();
            out.push_back(buf);
        }
        return out;
    }
    std::string Win(const fs::path& p) { return win32::ToWindowsPath(p.string()); }
};

TEST_F(ClipboardFixture, AUriListOfLocalFilesIsAFileDrop)
{
    auto* data = new QMimeData();
    // Three URLs go in and two names come out: the https one has no local path and is left out,
    // while the others keep their order.
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString((root / "data" / "a.txt").string())),
                   QUrl(QStringLiteral("https://example.invalid/x")),
                   QUrl::fromLocalFile(QString::fromStdString((root / "data" / "my dir").string()))});
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_HDROP));
    Clipboard()->Open();
    HANDLE h = Clipboard()->GetAsHandle(CF_HDROP);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ((std::vector<std::string>{Win(root / "data" / "a.txt"), Win(root / "data" / "my dir")}),
              Names(h));
    Clipboard()->Close();
    EXPECT_EQ(0u, DragQueryFileA(static_cast<HDROP>(h), 0xFFFFFFFF, nullptr, 0)); // the clipboard freed it
}

TEST_F(ClipboardFixture, TheGnomeFormatIsReadToo)
{
    auto* data = new QMimeData();
    // The first line is the action word and the URL follows on its own line. toEncoded writes the
    // blank in "my dir" as %20, so the name matches only if the reader decodes it.
    QByteArray list =
        "copy\n" +
        QUrl::fromLocalFile(QString::fromStdString((root / "data" / "my dir" / "B.J").string())).toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), list);
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_HDROP));
    Clipboard()->Open();
    EXPECT_EQ((std::vector<std::string>{Win(root / "data" / "my dir" / "B.J")}),
              Names(Clipboard()->GetAsHandle(CF_HDROP)));
    Clipboard()->Close();
}

TEST_F(ClipboardFixture, ACutIsReadAsACopyAndLeavesTheClipboardAsItWas)
{
    const QByteArray list =
        "cut\n" + QUrl::fromLocalFile(QString::fromStdString((root / "data" / "a.txt").string())).toEncoded();
    auto* data = new QMimeData();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), list);
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(Clipboard()->HasFormat(CF_HDROP));
    Clipboard()->Open();
    EXPECT_EQ((std::vector<std::string>{Win(root / "data" / "a.txt")}),
              Names(Clipboard()->GetAsHandle(CF_HDROP)));
    Clipboard()->Close();
    EXPECT_EQ(list,
              QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-special/gnome-copied-files")));
    EXPECT_TRUE(fs::exists(root / "data" / "a.txt"));
}

TEST_F(ClipboardFixture, NamesComeInTheListsOrderPercentDecodedAndOnlyFromThisMachine)
{
    const std::string data = (root / "data").string();
    const QByteArray local = QUrl::fromLocalFile(QString::fromStdString(data)).toEncoded();
    auto* mime = new QMimeData();
    // A name that is not UTF-8 (Latin-1 "é"), one with a blank, another host's file and a web page.
    mime->setData(QStringLiteral("text/uri-list"),
                  local + "/r%E9sum%E9.txt\r\n" + "file://otherhost" + local.mid(7) +
                      "/a.txt\r\nhttps://example.invalid/x\r\nfile://localhost" + local.mid(7) +
                      "/my%20dir\r\n");
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(Clipboard()->HasFormat(CF_HDROP));
    Clipboard()->Open();
    const std::vector<std::string> names = Names(Clipboard()->GetAsHandle(CF_HDROP));
    Clipboard()->Close();
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(Win(root / "data") + "\\r\xEF\x83\xA9sum\xEF\x83\xA9.txt", names[0]); // the bytes escaped
    EXPECT_EQ(data + "/r\xE9sum\xE9.txt", win32::ToLinuxPath(names[0]));
    EXPECT_EQ(Win(root / "data" / "my dir"), names[1]);

    auto* remote = new QMimeData();
    remote->setData(QStringLiteral("x-special/gnome-copied-files"),
                    "copy\nfile://otherhost" + local.mid(7) + "/a.txt");
    QGuiApplication::clipboard()->setMimeData(remote);
    EXPECT_FALSE(Clipboard()->HasFormat(CF_HDROP));
}

TEST_F(ClipboardFixture, TextIsNoFileList)
{
    // The text looks like a path, but plain text must not be taken for a file list.
    QGuiApplication::clipboard()->setText(QStringLiteral("/etc/passwd"));
    EXPECT_FALSE(Clipboard()->HasFormat(CF_HDROP));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(nullptr, Clipboard()->GetAsHandle(CF_HDROP));
    EXPECT_EQ(AnsiString("/etc/passwd"), Clipboard()->AsText.Get());
    auto* data = new QMimeData();
    // A URI list without a single local file gives no file drop either.
    data->setUrls({QUrl(QStringLiteral("https://example.invalid/only-remote"))});
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_FALSE(Clipboard()->HasFormat(CF_HDROP));
}

} // namespace
