// The shell calls: file drops, file information and icons, opening a file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/shell.h"
#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a directory tree of its own with two text files and a folder, and an environment
// that points into it.
struct ShellFixture : ::testing::Test {
    fs::path root;
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // directories.
        root = fs::temp_directory_path() / ("kv-shell-" + std::to_string(::getpid()));
        fs::create_directories(root / "prefix");
        fs::create_directories(root / "data" / "Sub");
        std::ofstream(root / "data" / "a.txt") << "hello";
        std::ofstream(root / "data" / "b.txt") << "x";
        // Prefix, home and the XDG directories all lie below root, so the tests do not depend on
        // the user's own settings. ResetPrefix follows so that the new prefix takes effect.
        setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "xdgconfig").c_str(), 1);
        win32::ResetPrefix();
        Application->Initialize();
    }
    void TearDown() override
    {
        // Set by the two ShellExecute tests, and removed so that later tests do not start with
        // their opener.
        unsetenv("KAVRUM_OPEN");
        fs::remove_all(root);
        win32::ResetPrefix();
    }
    // Gives the Windows spelling of a host path, the form that the shell calls take and return.
    std::string Win(const fs::path& p) { return win32::ToWindowsPath(p.string()); }
};

TEST_F(ShellFixture, DragQueryFileCountsMeasuresAndCopiesNames)
{
    // Three characters for the drive and 200 for the name make 203, the length expected below.
    std::string longName = "C:\\" + std::string(200, 'n');
    HDROP drop = vcl_qt::MakeDrop({"C:\\a.j", "Z:\\tmp\\old.tar.j", longName});
    // The index 0xFFFFFFFF asks for the number of files, not for a name.
    EXPECT_EQ(3u, DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
    // Without a buffer the call returns the length needed, not counting the ending zero: "C:\a.j"
    // has 6 characters.
    EXPECT_EQ(6u, DragQueryFileA(drop, 0, nullptr, 0));
    EXPECT_EQ(203u, DragQueryFileA(drop, 2, nullptr, 0));
    char small[5];
    EXPECT_EQ(4u, DragQueryFileA(drop, 1, small, sizeof small)); // cut to the buffer, zero-ended
    EXPECT_STREQ("Z:\\t", small);
    // One more than the 203 characters, for the ending zero.
    std::vector<char> buf(204);
    EXPECT_EQ(203u, DragQueryFileA(drop, 2, buf.data(), 204));
    EXPECT_EQ(longName, std::string(buf.data()));
    // The three names have indexes 0 to 2, so index 3 is past the end and gives 0.
    EXPECT_EQ(0u, DragQueryFileA(drop, 3, buf.data(), 204));
    DragFinish(drop);
    // A freed handle is recognised and answers as an empty drop.
    EXPECT_EQ(0u, DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0));
    DragFinish(drop); // a second free is ignored
}

// Collects the names of dropped files the way an application would: count them, copy each one,
// then free the drop.
class TDropForm : public TForm {
public:
    std::vector<std::string> names;
    explicit TDropForm(TComponent* owner) : TForm(owner) {}
    void Dispatch(TMessage& m) override
    {
        if (m.Msg == WM_DROPFILES) {
            auto drop = reinterpret_cast<HDROP>(m.WParam);
            UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char buf[MAX_PATH];
                DragQueryFileA(drop, i, buf, sizeof buf);
                names.push_back(buf);
            }
            // The receiver of the message has to free the drop, and only after the last name has
            // been copied.
            DragFinish(drop);
            return;
        }
        // Other messages must go on to TForm, or the form would lose its normal handling.
        TForm::Dispatch(m);
    }
};

TEST_F(ShellFixture, FilesDroppedOnAnAcceptingWindowArriveInWindowsForm)
{
    TDropForm form(nullptr);
    form.Visible = true;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((root / "data" / "a.txt").string())),
                  QUrl::fromLocalFile(QString::fromStdString((root / "data" / "Sub").string()))});
    // Returns whether the drop was accepted. The events go straight to the widget, so no real drag
    // is needed.
    auto drop = [&] {
        // What the window system sends for a drop: an enter, then the drop.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.Widget(), &enter);
        QDropEvent e(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.Widget(), &e);
        return e.isAccepted();
    };
    drop(); // not accepting yet
    EXPECT_TRUE(form.names.empty());
    // From here on the same two events must produce a message with both paths, in the order of the
    // URLs and in Windows form.
    DragAcceptFiles(form.Handle, TRUE);
    EXPECT_TRUE(form.Widget()->acceptDrops());
    EXPECT_TRUE(drop());
    EXPECT_EQ((std::vector<std::string>{Win(root / "data" / "a.txt"), Win(root / "data" / "Sub")}),
              form.names);
    // Accepting can be switched off again, after which a drop leaves no names.
    DragAcceptFiles(form.Handle, FALSE);
    form.names.clear();
    drop();
    EXPECT_TRUE(form.names.empty());
}

TEST_F(ShellFixture, FileInfoGivesFoldersTypesNamesAndSharedIconIndexes)
{
    SHFILEINFOA a{}, b{}, sub{}, none{};
    auto flags = SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME | SHGFI_SMALLICON;
    // With SHGFI_SYSICONINDEX the return value is the image list itself, here the small one
    // because of SHGFI_SMALLICON. The icon's place in that list arrives in iIcon.
    ULONGLONG list = SHGetFileInfoA(Win(root / "data" / "a.txt").c_str(), 0, &a, sizeof a, flags);
    EXPECT_EQ(reinterpret_cast<ULONGLONG>(vcl_qt::SystemImageList(true)), list);
    SHGetFileInfoA(Win(root / "data" / "b.txt").c_str(), 0, &b, sizeof b, flags);
    SHGetFileInfoA(Win(root / "data" / "Sub").c_str(), 0, &sub, sizeof sub, flags);
    EXPECT_EQ(a.iIcon, b.iIcon); // one icon per kind
    EXPECT_NE(a.iIcon, sub.iIcon);
    EXPECT_FALSE(vcl_qt::SystemIcon(sub.iIcon).isNull());
    EXPECT_EQ(0u, a.dwAttributes & SFGAO_FOLDER);
    EXPECT_NE(0u, sub.dwAttributes & SFGAO_FOLDER);
    EXPECT_STREQ("File Folder", sub.szTypeName);
    // The wording for a text file is left open; it only must not be empty.
    EXPECT_STRNE("", a.szTypeName);
    EXPECT_STREQ("a.txt", a.szDisplayName);
    // A path that does not exist gives 0, which callers take as failure.
    EXPECT_EQ(0u,
              SHGetFileInfoA(Win(root / "data" / "missing").c_str(), 0, &none, sizeof none, SHGFI_TYPENAME));
    // An empty path still yields the list, so a program can fetch it before it has a file. Without
    // SHGFI_SMALLICON it is the large one.
    EXPECT_EQ(reinterpret_cast<ULONGLONG>(vcl_qt::SystemImageList(false)),
              SHGetFileInfoA("", 0, &none, sizeof none, SHGFI_SYSICONINDEX));
    bool small = false;
    EXPECT_TRUE(vcl_qt::IsSystemImageList(vcl_qt::SystemImageList(true), &small));
    EXPECT_TRUE(small);
}

TEST_F(ShellFixture, ADriveRootReadsLikeTheShellsDriveName)
{
    SHFILEINFOA c{};
    ASSERT_NE(0u, SHGetFileInfoA("c:\\", 0, &c, sizeof c,
                                 SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | SHGFI_ATTRIBUTES));
    std::string name = c.szDisplayName;
    // The letter is shown in upper case though the path had "c:". Text around "(C:)" is left open.
    EXPECT_NE(std::string::npos, name.find("(C:)")) << name;
    EXPECT_NE(0u, c.dwAttributes & SFGAO_FOLDER);
}

TEST_F(ShellFixture, ShellExecuteRunsTheOpenerWithTheFileAsItsOnlyArgument)
{
    // A stand-in opener that writes its arguments into a pipe the test reads.
    fs::path fifo = root / "opened";
    // A pipe lets the test wait for the opener, which runs as a separate process.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    fs::path opener = root / "opener.sh";
    // The script prints its argument count and then each argument, each followed by "|", so one
    // argument gives "1|path|".
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << fifo.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    setenv("KAVRUM_OPEN", opener.c_str(), 1);
    // Opened before the launch, so the script finds a reader and does not block. O_NONBLOCK lets
    // this open return although nobody writes yet.
    int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The spaces, the semicolon and the $( ) would be split or run if the name passed through a
    // shell command line. It must arrive unchanged as one argument.
    fs::path target = root / "data" / "a b; $(echo x).txt";
    std::ofstream(target) << "y";
    HINSTANCE r = ShellExecuteA(nullptr, nullptr, Win(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success with a value above 32; lower values are error codes.
    EXPECT_GT(reinterpret_cast<std::intptr_t>(r), 32);
    std::string got;
    for (;;) {
        // Waits up to 20 seconds for each event. A read of 0 bytes means that no writer has the
        // pipe open: after some text that is the end, before any text the loop goes on.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            break; // the opener never wrote: fail below rather than hang
        char buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 && !got.empty())
            break;
    }
    ::close(fd);
    EXPECT_EQ("1|" + target.string() + "|", got);
}

TEST_F(ShellFixture, ShellExecuteRefusesMissingFilesVerbsAndParameters)
{
    // This opener would succeed, so the codes below must come from checks made by ShellExecuteA.
    setenv("KAVRUM_OPEN", "/bin/true", 1);
    auto code = [](HINSTANCE h) { return reinterpret_cast<std::intptr_t>(h); };
    EXPECT_EQ(SE_ERR_FNF,
              code(ShellExecuteA(nullptr, "open", Win(root / "nope").c_str(), nullptr, nullptr, 1)));
    // The file exists, so it is the verb that is refused: "print" has no handler.
    EXPECT_EQ(SE_ERR_NOASSOC, code(ShellExecuteA(nullptr, "print", Win(root / "data" / "a.txt").c_str(),
                                                 nullptr, nullptr, 1)));
    // Parameters for a document are refused even with the "open" verb.
    EXPECT_EQ(SE_ERR_NOASSOC,
              code(ShellExecuteA(nullptr, "open", Win(root / "data" / "a.txt").c_str(), "-x", nullptr, 1)));
    // An empty name counts as a file that was not found.
    EXPECT_EQ(SE_ERR_FNF, code(ShellExecuteA(nullptr, nullptr, "", nullptr, nullptr, 1)));
}

} // namespace
