// The shell calls: file drops, file information and icons, opening a file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "platform/vcl/qt/icontheme.h"
#include "platform/vcl/qt/imagelist_qt.h"
#include "platform/vcl/qt/shell.h"
#include "platform/win32/fileapi.h"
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

// What the window system sends for a drag over a window and its drop: an enter, then the drop.
// Returns whether the drop was taken, and the action the source is told.
struct DropAnswer {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};
DropAnswer SendDrop(QWidget* target, const QMimeData& data, Qt::DropActions offered = Qt::CopyAction,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    DropAnswer answer;
    QDragEnterEvent enter(QPoint(5, 5), offered, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    answer.enterAccepted = enter.isAccepted();
    QDropEvent drop(QPointF(5, 5), offered, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
    answer.dropAccepted = drop.isAccepted();
    answer.action = drop.dropAction();
    return answer;
}

QByteArray UriOf(const fs::path& p)
{
    return QUrl::fromLocalFile(QString::fromStdString(p.string())).toEncoded();
}

TEST_F(ShellFixture, FilesDroppedOnAnAcceptingWindowArriveInWindowsFormOnceTheDropIsAnswered)
{
    TDropForm form(nullptr);
    form.Visible = true;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((root / "data" / "a.txt").string())),
                  QUrl::fromLocalFile(QString::fromStdString((root / "data" / "Sub").string()))});
    EXPECT_FALSE(SendDrop(form.Widget(), data).dropAccepted); // not accepting yet
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.names.empty());
    DragAcceptFiles(form.Handle, TRUE);
    EXPECT_TRUE(form.Widget()->acceptDrops());
    const DropAnswer answer = SendDrop(form.Widget(), data);
    EXPECT_TRUE(answer.enterAccepted);
    EXPECT_TRUE(answer.dropAccepted);
    // The source has its answer before the window reads the drop: the message is only posted.
    EXPECT_TRUE(form.names.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ((std::vector<std::string>{Win(root / "data" / "a.txt"), Win(root / "data" / "Sub")}),
              form.names);
    DragAcceptFiles(form.Handle, FALSE);
    form.names.clear();
    EXPECT_FALSE(SendDrop(form.Widget(), data).dropAccepted);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.names.empty());
}

TEST_F(ShellFixture, ADropIsAlwaysACopyAndASourceThatOffersNoCopyIsRefused)
{
    TDropForm form(nullptr);
    form.Visible = true;
    DragAcceptFiles(form.Handle, TRUE);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((root / "data" / "a.txt").string()))});
    // Shift asks for a move, and the source offers one: the answer is still a copy, so the file
    // manager never deletes the originals.
    const DropAnswer moved =
        SendDrop(form.Widget(), data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier);
    EXPECT_TRUE(moved.dropAccepted);
    EXPECT_EQ(Qt::CopyAction, moved.action);
    QCoreApplication::processEvents();
    EXPECT_EQ(1u, form.names.size());
    form.names.clear();
    const DropAnswer moveOnly = SendDrop(form.Widget(), data, Qt::MoveAction);
    EXPECT_FALSE(moveOnly.enterAccepted);
    EXPECT_FALSE(moveOnly.dropAccepted);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.names.empty());
}

TEST_F(ShellFixture, NoDropIsTakenWhileAModalFormIsOpen)
{
    TDropForm form(nullptr);
    form.Visible = true;
    DragAcceptFiles(form.Handle, TRUE);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((root / "data" / "a.txt").string()))});
    TForm dialog(nullptr);
    dialog.Caption = "A question";
    TScriptedDialogs script;
    DropAnswer during;
    script.ExpectModal("A question", [&](TCustomForm& f) {
        during = SendDrop(form.Widget(), data);
        f.ModalResult = mrOk;
    });
    dialog.ShowModal();
    EXPECT_TRUE(script.Done()) << script.Report();
    EXPECT_FALSE(during.enterAccepted);
    EXPECT_FALSE(during.dropAccepted);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.names.empty());
    EXPECT_TRUE(SendDrop(form.Widget(), data).dropAccepted); // once it has closed, drops come in again
    QCoreApplication::processEvents();
    EXPECT_EQ(1u, form.names.size());
}

TEST_F(ShellFixture, ADropThatNamesNoFileOfThisMachineIsRefused)
{
    TDropForm form(nullptr);
    form.Visible = true;
    DragAcceptFiles(form.Handle, TRUE);
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), "https://example.invalid/a.txt\r\nfile://otherhost" +
                                                      UriOf(root / "data" / "a.txt").mid(7) + "\r\n");
    EXPECT_FALSE(SendDrop(form.Widget(), data).dropAccepted);
    QMimeData text;
    text.setText(QString::fromStdString((root / "data" / "a.txt").string()));
    EXPECT_FALSE(SendDrop(form.Widget(), text).dropAccepted);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.names.empty());
}

TEST(UriList, OnlyFilesOfThisMachineCountPercentDecodedToBytesInTheirOrder)
{
    struct Case {
        const char* what;
        QByteArray list;
        bool skipFirstLine;
        std::vector<std::string> files;
    } cases[] = {
        {"two files, CR LF",
         "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n",
         false,
         {"/tmp/a.txt", "/tmp/b c.txt"}},
        {"LF and no end", "file:///tmp/b\nfile:///tmp/a", false, {"/tmp/b", "/tmp/a"}},
        {"localhost in any case",
         "file://localhost/tmp/a\r\nfile://LocalHost/tmp/b\r\n",
         false,
         {"/tmp/a", "/tmp/b"}},
        {"another host",
         "file://server/tmp/a\r\nfile://127.0.0.1/tmp/b\r\nfile://localhost:80/tmp/c\r\n",
         false,
         {}},
        {"no authority", "file:/tmp/a\r\n", false, {"/tmp/a"}},
        {"scheme in capitals", "FILE:///tmp/a\r\n", false, {"/tmp/a"}},
        {"other schemes",
         "https://example.invalid/a\r\nsftp://host/tmp/b\r\nsmb://host/share/c\r\nfile:tmp/d\r\n",
         false,
         {}},
        {"comments and blank lines", "# a comment\r\n\r\nfile:///tmp/a\r\n", false, {"/tmp/a"}},
        {"not UTF-8", "file:///tmp/r%E9sum%E9\r\n", false, {"/tmp/r\xE9sum\xE9"}},
        {"UTF-8", "file:///tmp/caf%C3%A9\r\n", false, {"/tmp/caf\xC3\xA9"}},
        {"escaped slash and percent", "file:///tmp/a%2Fb%25%zz%4\r\n", false, {"/tmp/a/b%%zz%4"}},
        {"a NUL byte", "file:///tmp/a%00b\r\nfile:///tmp/c\r\n", false, {"/tmp/c"}},
        {"query and fragment",
         "file:///tmp/a?x=1\r\nfile:///tmp/b#top\r\nfile:///tmp/c%23d\r\n",
         false,
         {"/tmp/a", "/tmp/b", "/tmp/c#d"}},
        {"a folder's slash", "file:///tmp/dir/\r\nfile:///\r\n", false, {"/tmp/dir", "/"}},
        {"GNOME copy", "copy\nfile:///tmp/a\nfile:///tmp/b", true, {"/tmp/a", "/tmp/b"}},
        {"GNOME cut", "cut\nfile:///tmp/a", true, {"/tmp/a"}},
        {"GNOME, remote", "copy\nsftp://host/tmp/a\nfile://host/tmp/b", true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.files, vcl_qt::LocalFilesOfUriList(c.list, c.skipFirstLine)) << c.what;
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

TEST_F(ShellFixture, TypesComeFromNamesAndKindsNeverFromContents)
{
    fs::path d = root / "data";
    std::ofstream(d / "looks-like-png.txt") << "\x89PNG\r\n\x1a\n";
    std::ofstream(d / "photo.PNG") << "not a picture";
    std::ofstream(d / "main.c") << "int main;";
    std::ofstream(d / "tool") << "#!/bin/sh\n";
    fs::permissions(d / "tool", fs::perms::owner_all);
    std::ofstream(d / "empty");
    std::ofstream(d / "blob") << "x";
    fs::create_symlink(d / "gone", d / "dangling");
    fs::create_directory_symlink(d / "Sub", d / "SubLink");
    fs::create_symlink(d / "a.txt", d / "a-link.txt");
    ASSERT_EQ(0, ::mkfifo((d / "pipe").c_str(), 0600));
    struct Case {
        fs::path path;
        const char* type;
        DWORD set, clear;
    } cases[] = {
        {d / "looks-like-png.txt", "Plain text document", SFGAO_STREAM, SFGAO_FOLDER | SFGAO_LINK},
        {d / "photo.PNG", "PNG image", SFGAO_STREAM, SFGAO_FOLDER},
        {d / "main.c", "C source code", SFGAO_STREAM, SFGAO_FOLDER},
        {d / "tool", "Executable", SFGAO_STREAM, SFGAO_FOLDER},
        {d / "empty", "Empty document", SFGAO_STREAM, SFGAO_FOLDER},
        {d / "blob", "Unknown", SFGAO_STREAM, SFGAO_FOLDER},
        {d / "dangling", "Symbolic link", SFGAO_LINK | SFGAO_STREAM, SFGAO_FOLDER},
        {d / "SubLink", "File Folder", SFGAO_LINK | SFGAO_FOLDER, SFGAO_STREAM},
        {d / "a-link.txt", "Plain text document", SFGAO_LINK | SFGAO_STREAM, SFGAO_FOLDER},
        {d / "pipe", "Pipe", SFGAO_STREAM, SFGAO_FOLDER},
        {"/dev/null", "Character device", SFGAO_STREAM, SFGAO_FOLDER},
    };
    // A reader that opened the FIFO would block until a writer comes: this watch is that writer,
    // and notes that it was needed.
    std::atomic<bool> stop{false}, readerSeen{false};
    std::thread watch([&] {
        while (!stop) {
            int fd = ::open((d / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerSeen = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (const auto& tc : cases) {
        SHFILEINFOA info{};
        ASSERT_NE(0u, SHGetFileInfoA(Win(tc.path).c_str(), 0, &info, sizeof info,
                                     SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_ATTRIBUTES))
            << tc.path;
        EXPECT_STREQ(tc.type, info.szTypeName) << tc.path;
        EXPECT_EQ(tc.set, info.dwAttributes & tc.set) << tc.path;
        EXPECT_EQ(0u, info.dwAttributes & tc.clear) << tc.path;
        EXPECT_FALSE(vcl_qt::SystemIcon(info.iIcon).isNull()) << tc.path;
    }
    stop = true;
    watch.join();
    EXPECT_FALSE(readerSeen) << "the FIFO was opened";
}

TEST_F(ShellFixture, EveryQueryStartsFromAClearedRecord)
{
    SHFILEINFOA info{};
    ASSERT_NE(0u, SHGetFileInfoA(Win(root / "data" / "Sub").c_str(), 0, &info, sizeof info,
                                 SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME));
    EXPECT_NE(0u, info.dwAttributes & SFGAO_FOLDER);
    EXPECT_EQ(0u, SHGetFileInfoA(Win(root / "data" / "missing").c_str(), 0, &info, sizeof info,
                                 SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME));
    EXPECT_EQ(0, info.iIcon);
    EXPECT_EQ(0u, info.dwAttributes);
    EXPECT_STREQ("", info.szTypeName);
    EXPECT_STREQ("", info.szDisplayName);
    // A name the path layer refuses (a device name) is no entry either.
    std::ofstream(root / "data" / "CON") << "x";
    SHFILEINFOA con{};
    EXPECT_EQ(0u, SHGetFileInfoA(Win(root / "data" / "CON").c_str(), 0, &con, sizeof con, SHGFI_TYPENAME));
}

TEST_F(ShellFixture, TheCallersAttributesStandInForTheFileSystem)
{
    SHFILEINFOA pdf{}, dir{};
    std::string missing = Win(root / "nowhere" / "report.pdf");
    ASSERT_NE(
        0u, SHGetFileInfoA(missing.c_str(), FILE_ATTRIBUTE_NORMAL, &pdf, sizeof pdf,
                           SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME));
    EXPECT_STREQ("PDF document", pdf.szTypeName);
    EXPECT_STREQ("report.pdf", pdf.szDisplayName);
    EXPECT_EQ(0u, pdf.dwAttributes & SFGAO_FOLDER);
    // The attributes hold even where the file system says otherwise.
    ASSERT_NE(0u, SHGetFileInfoA(Win(root / "data" / "a.txt").c_str(),
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, &dir, sizeof dir,
                                 SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | SHGFI_ATTRIBUTES));
    EXPECT_STREQ("File Folder", dir.szTypeName);
    EXPECT_EQ(SFGAO_FOLDER | SFGAO_HIDDEN, dir.dwAttributes & (SFGAO_FOLDER | SFGAO_HIDDEN));
}

TEST_F(ShellFixture, EscapedNamesAreTypedByTheirOwnName)
{
    fs::path odd = root / "data" / "what? a:b.txt";
    std::ofstream(odd) << "x";
    std::string name = Win(odd);
    ASSERT_EQ(std::string::npos, name.substr(name.rfind('\\') + 1).find_first_of("?:")) << name;
    SHFILEINFOA info{};
    ASSERT_NE(0u, SHGetFileInfoA(name.c_str(), 0, &info, sizeof info, SHGFI_TYPENAME | SHGFI_DISPLAYNAME));
    EXPECT_STREQ("Plain text document", info.szTypeName);
    EXPECT_EQ(name.substr(name.rfind('\\') + 1), info.szDisplayName);
}

TEST_F(ShellFixture, ADisplayNameLongerThanItsFieldEndsInAWholeLetter)
{
    // 130 letters of two bytes: 260 bytes, one more than the display name holds.
    std::string name;
    for (int i = 0; i < 130; ++i)
        name += "\xC3\xA9";
    SHFILEINFOA info{};
    ASSERT_NE(0u, SHGetFileInfoA(("c:\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                 SHGFI_USEFILEATTRIBUTES | SHGFI_DISPLAYNAME));
    EXPECT_EQ(name.substr(0, 258), info.szDisplayName);
}

TEST_F(ShellFixture, ATypeNameLongerThanItsFieldEndsInAWholeLetter)
{
    // Some translations of the database's comments are longer than the record's 79 bytes.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia));
    QString full =
        QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-gz-font-linux-psf")).comment();
    QLocale::setDefault(saved);
    full[0] = full[0].toUpper(); // as the shell shows it
    const std::string comment = full.toStdString();
    SHFILEINFOA info{};
    const std::size_t field = sizeof info.szTypeName - 1;
    if (comment.size() <= field || (static_cast<unsigned char>(comment[field]) & 0xC0) != 0x80)
        GTEST_SKIP() << "no translation here that a cut at " << field << " bytes would break: " << comment;
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia));
    ULONGLONG found = SHGetFileInfoA("c:\\console.psf.gz", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                                     SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME);
    QLocale::setDefault(saved);
    ASSERT_NE(0u, found);
    const std::string type = info.szTypeName;
    EXPECT_LT(type.size(), field);
    EXPECT_GT(type.size(), field - 4);
    EXPECT_EQ(comment.substr(0, type.size()), type);
    EXPECT_EQ(QString::fromUtf8(type.c_str()).toStdString(), type) << "a letter cut in two";
}

TEST_F(ShellFixture, IconsInBothSizesAndABuiltInPictureWithoutATheme)
{
    SHFILEINFOA dir{}, file{};
    HIMAGELIST smallList = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(
        Win(root / "data" / "Sub").c_str(), 0, &dir, sizeof dir, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    HIMAGELIST largeList = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(Win(root / "data" / "a.txt").c_str(), 0, &file, sizeof file, SHGFI_SYSICONINDEX));
    EXPECT_EQ(vcl_qt::SystemImageList(true), smallList);
    EXPECT_EQ(vcl_qt::SystemImageList(false), largeList);
    for (int index : {dir.iIcon, file.iIcon}) {
        EXPECT_FALSE(vcl_qt::ImagePixmap(smallList, index).isNull());
        EXPECT_EQ(QSize(32, 32), vcl_qt::ImagePixmap(largeList, index).size());
        EXPECT_GE(16, vcl_qt::ImagePixmap(smallList, index).width());
    }
    EXPECT_FALSE(vcl_qt::ThemeIcon({QStringLiteral("no-such-icon-anywhere")}, QStyle::SP_DirIcon).isNull());
    EXPECT_FALSE(vcl_qt::ThemeIcon({}, QStyle::SP_FileIcon).isNull());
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
