// Listing real folders: the rows, their order and texts, the entries a Linux folder can hold, and
// every way a listing can fail.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "platform/win32/crt.h"
#include "tests/filelist/browser_fixture.h"

namespace {

using namespace browsertest;
using Names = std::vector<std::string>;

void Touch(const fs::path& p, std::size_t bytes = 0)
{
    std::ofstream(p) << std::string(bytes, 'x');
}

// A fault in the listing calls for one folder: the n-th call of a kind fails (or throws).
struct Fault {
    std::string call, folder;
    int nth = 1;
    int error = EIO;
    bool raise = false;
    int seen = 0;
    int operator()(std::string_view c, const char* name)
    {
        if (c != call || folder != name || ++seen != nth)
            return 0;
        if (raise)
            throw std::runtime_error("out of handles");
        return error;
    }
};

class Listing : public BrowserTest {
protected:
    void TearDown() override
    {
        crt::SetFaultForTesting(nullptr);
        BrowserTest::TearDown();
    }
    void Plant(Fault fault)
    {
        auto shared = std::make_shared<Fault>(std::move(fault));
        crt::SetFaultForTesting(
            [shared](std::string_view c, const char* name) { return (*shared)(c, name); });
    }
};

TEST_F(Listing, FoldersFirstThenFilesEachByNameWithoutCase)
{
    fs::create_directory(tree / "Zeta");
    fs::create_directory(tree / "alpha");
    Touch(tree / "b.txt");
    Touch(tree / "A.txt");
    Touch(tree / "_first");
    Touch(tree / "B.TXT2");
    view->SortType = stText;
    Show(tree);
    EXPECT_EQ(Captions(), (Names{"alpha", "Zeta", "_first", "A.txt", "b.txt", "B.TXT2"}));
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    EXPECT_EQ(view->SortType, stText);
    // Listing again keeps the order; switching sorting off keeps the rows as they are.
    view->Reload();
    EXPECT_EQ(Captions(), (Names{"alpha", "Zeta", "_first", "A.txt", "b.txt", "B.TXT2"}));
}

TEST_F(Listing, WithoutASortTypeTheRowsComeInTheFileSystemsOrder)
{
    for (const char* name : {"c", "a", "b"})
        Touch(tree / name);
    Show(tree);
    Names rows = Captions();
    Names listed;
    for (const auto& e : fs::directory_iterator(tree))
        listed.push_back(e.path().filename().string());
    EXPECT_EQ(rows, listed);
    // Sorting afterwards applies the rule once.
    view->SortType = stBoth;
    EXPECT_EQ(Captions(), (Names{"a", "b", "c"}));
}

TEST_F(Listing, NamesBeyondAsciiSortByTheLocalesLowerCase)
{
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    Touch(tree / "\xC3\x89t\xC3\xA9.txt"); // Été.txt
    Touch(tree / "\xC3\xA9z.txt");         // éz.txt
    Touch(tree / "zz.txt");
    view->SortType = stText;
    Show(tree);
    // Lowered, É is é: "été" comes before "éz"; both after every ASCII letter.
    EXPECT_EQ(Captions(), (Names{"zz.txt", "\xC3\x89t\xC3\xA9.txt", "\xC3\xA9z.txt"}));
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST_F(Listing, RowsShowSizeTypeTimeAndTheShellsFlags)
{
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    fs::create_directory(tree / "docs");
    Touch(tree / "small.txt", 1024);
    Touch(tree / "bigger.txt", 2560);
    Touch(tree / "huge.img");
    fs::resize_file(tree / "huge.img", 5ull << 30); // sparse: 5 GiB, beyond 32 bits
    for (const char* name : {"docs", "small.txt", "bigger.txt", "huge.img"}) {
        struct timespec times[2] = {{884008989, 0}, {884008989, 0}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, (tree / name).c_str(), times, 0));
    }
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C"));
    view->SortType = stText;
    Show(tree);
    auto docs = Find("docs"), small = Find("small.txt"), bigger = Find("bigger.txt"), huge = Find("huge.img");
    ASSERT_TRUE(docs && small && bigger && huge);
    EXPECT_EQ(docs->size, "");
    EXPECT_EQ(docs->type, "File Folder");
    EXPECT_EQ(small->size, "1024  b");
    EXPECT_EQ(bigger->size, "3 kb");
    EXPECT_EQ(huge->size, "5120 Mb");
    EXPECT_EQ(small->type, "Plain text document");
    EXPECT_EQ(small->time, "Mon Jan 05 14:03:09 1998\n");
    EXPECT_EQ(docs->time, "Mon Jan 05 14:03:09 1998\n");
    int docsFlags = StrToInt(docs->attributes.c_str());
    int smallFlags = StrToInt(small->attributes.c_str());
    EXPECT_NE(0, docsFlags & static_cast<int>(SFGAO_FOLDER));
    EXPECT_EQ(0, smallFlags & static_cast<int>(SFGAO_FOLDER));
    EXPECT_NE(0, smallFlags & static_cast<int>(SFGAO_FILESYSTEM));
    // One picture per kind, shared by the rows, from the shell's image lists in both sizes.
    EXPECT_EQ(small->image, bigger->image);
    EXPECT_NE(small->image, docs->image);
    ASSERT_NE(nullptr, view->SmallImages.Get());
    ASSERT_NE(nullptr, view->LargeImages.Get());
    EXPECT_EQ(16, view->SmallImages->Width);
    EXPECT_EQ(32, view->LargeImages->Width);
    EXPECT_GT(view->SmallImages->Count, std::max(small->image, docs->image));
    for (const Row& r : Rows())
        EXPECT_EQ(r.fields, 4) << r;
    ::unsetenv("TZ");
    ::tzset();
}

TEST_F(Listing, HiddenEntriesAreListedLikeAnyOther)
{
    Touch(tree / ".profile");
    fs::create_directory(tree / ".cache");
    Touch(tree / "visible");
    view->SortType = stText;
    Show(tree);
    EXPECT_EQ(Captions(), (Names{".cache", ".profile", "visible"}));
    auto hidden = Find(".profile");
    ASSERT_TRUE(hidden);
    EXPECT_NE(0, StrToInt(hidden->attributes.c_str()) & static_cast<int>(SFGAO_HIDDEN));
}

TEST_F(Listing, LinksToFilesAndFoldersAndALinkToNothing)
{
    fs::create_directory(tree / "real");
    Touch(tree / "target.txt", 10);
    fs::create_directory_symlink(tree / "real", tree / "folder-link");
    fs::create_symlink(tree / "target.txt", tree / "file-link.txt");
    fs::create_symlink(tree / "gone.txt", tree / "dangling.txt");
    view->SortType = stText;
    Show(tree);
    EXPECT_EQ(Captions(), (Names{"folder-link", "real", "dangling.txt", "file-link.txt", "target.txt"}));
    auto folderLink = Find("folder-link"), fileLink = Find("file-link.txt"), dangling = Find("dangling.txt");
    ASSERT_TRUE(folderLink && fileLink && dangling);
    EXPECT_EQ(folderLink->size, "");
    EXPECT_EQ(folderLink->type, "File Folder");
    EXPECT_NE(0, StrToInt(folderLink->attributes.c_str()) & static_cast<int>(SFGAO_LINK));
    EXPECT_EQ(fileLink->size, "10  b"); // the target's
    EXPECT_EQ(fileLink->type, "Plain text document");
    // Nothing to measure behind a dangling link: no size and no time, and the shell says so.
    EXPECT_EQ(dangling->size, "");
    EXPECT_EQ(dangling->time, "");
    EXPECT_EQ(dangling->type, "Symbolic link");
    // A folder reached through a link is entered like any other.
    view->SetDirectory(view->MakePath("folder-link"));
    view->Reload();
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree) + "\\folder-link"));
}

TEST_F(Listing, NamesThePathLayerEscapesKeepTheirDetails)
{
    Touch(tree / "what?.txt", 5);
    Touch(tree / "a\\b:c.txt", 6);
    fs::create_directory(tree / "star*dir");
    view->SortType = stText;
    Show(tree);
    std::string question = win32::EscapeName("what?.txt"), slash = win32::EscapeName("a\\b:c.txt"),
                star = win32::EscapeName("star*dir");
    ASSERT_NE(question, "what?.txt");
    EXPECT_EQ(Captions(), (Names{star, slash, question}));
    auto q = Find(question), s = Find(slash), d = Find(star);
    ASSERT_TRUE(q && s && d);
    EXPECT_EQ(q->size, "5  b");
    EXPECT_EQ(s->size, "6  b");
    EXPECT_EQ(q->type, "Plain text document");
    EXPECT_NE(q->time, "");
    EXPECT_EQ(d->type, "File Folder");
    // The escaped folder is entered and listed.
    Touch(tree / "star*dir" / "inner");
    view->SetDirectory(view->MakePath(star.c_str()));
    view->Reload();
    EXPECT_EQ(Captions(), (Names{"inner"}));
}

TEST_F(Listing, AFailedShellQueryLendsNoRowThePreviousRowsDetails)
{
    // "CON" is a device name to the path layer: the file system's entry cannot be asked about.
    fs::create_directory(tree / "AFolder");
    Touch(tree / "CON", 3);
    Show(tree);
    auto con = Find("CON");
    ASSERT_TRUE(con);
    EXPECT_EQ(0, StrToInt(con->attributes.c_str()) & static_cast<int>(SFGAO_FOLDER));
    EXPECT_EQ(con->type, "Unknown"); // by the name alone
    view->SortType = stText;
    EXPECT_EQ(Captions(), (Names{"AFolder", "CON"}));
    EXPECT_NE(Find("AFolder")->image, con->image);
}

TEST_F(Listing, AFolderOfNothingButItsDotsGivesNoRows)
{
    fs::create_directory(tree / "empty");
    Touch(tree / "x");
    view->SortType = stText;
    Show(tree);
    ASSERT_EQ(Captions(), (Names{"empty", "x"}));
    Show(tree / "empty");
    EXPECT_TRUE(Captions().empty()) << Captions().size();
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree / "empty")));
}

TEST_F(Listing, AnUnreadableFolderIsRefusedAndTheRowsStay)
{
    fs::create_directory(tree / "locked");
    Touch(tree / "locked" / "secret");
    Touch(tree / "open");
    fs::permissions(tree / "locked", fs::perms::none);
    Show(tree);
    WithoutReadOverride asAUser;
    errno = 0;
    if (crt::DIR* d = crt::opendir(Win(tree / "locked").c_str())) {
        crt::closedir(d);
        fs::permissions(tree / "locked", fs::perms::owner_all);
        GTEST_SKIP() << "this process reads folders without permission and cannot give that up";
    }
    EXPECT_EQ(EACCES, errno);
    std::string locked = Win(tree / "locked");
    ExpectError(locked + " does not exist!");
    EXPECT_THROW(view->LoadDirectory(locked.c_str()), AnsiString);
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    EXPECT_EQ(Captions().size(), 2u);
    EXPECT_FALSE(view->DirExists(locked.c_str()));
    fs::permissions(tree / "locked", fs::perms::owner_all);
}

TEST_F(Listing, RefusedFoldersKeepTheCurrentFolderAndRows)
{
    Touch(tree / "file.txt");
    Show(tree);
    AnsiString shown = view->CurrentDir;
    // An empty name is thrown unshown by SetDirectory and shown by a listing.
    try {
        view->SetDirectory("");
        ADD_FAILURE() << "an empty name was taken";
    } catch (const AnsiString& text) {
        EXPECT_EQ(text, AnsiString("Empty name given"));
    }
    struct Case {
        std::string folder;
    } cases[] = {{Win(tree / "missing")}, {Win(tree / "file.txt")}, {"Q:\\"}, {"\\\\server\\share"}};
    for (const auto& tc : cases) {
        ExpectError(tc.folder + " does not exist!");
        try {
            view->SetDirectory(tc.folder.c_str());
            ADD_FAILURE() << tc.folder << " was taken";
        } catch (const AnsiString& text) {
            EXPECT_EQ(text, AnsiString()) << tc.folder;
        }
        EXPECT_EQ(view->CurrentDir, shown);
        EXPECT_EQ(Captions(), (Names{"file.txt"}));
    }
    // SetDirectory alone changes the folder, not the rows.
    fs::create_directory(tree / "other");
    view->SetDirectory(Win(tree / "other").c_str());
    EXPECT_EQ(Captions(), (Names{"file.txt"}));
    view->CurrentDir = "";
    ExpectError("Empty name given");
    EXPECT_THROW(view->Reload(), AnsiString);
}

TEST_F(Listing, ADriveRootWithoutAnyEntryIsNoFolder)
{
    fs::create_directory(root / "blank");
    MapDrive('e', root / "blank");
    ExpectError("e:\\ does not exist!");
    EXPECT_THROW(view->SetDirectory("e:\\"), AnsiString);
    Touch(root / "blank" / "one");
    view->SetDirectory("e:\\");
    view->Reload();
    EXPECT_EQ(Captions(), (Names{"one"}));
    EXPECT_TRUE(view->IsRoot());
}

TEST_F(Listing, AFailureHalfWayPutsVisibilityAndSortTypeBack)
{
    for (const char* name : {"a", "b", "c", "d"})
        Touch(tree / name);
    ShowWindow();
    view->HideWhenLoading = true;
    view->SortType = stText;
    int inserted = 0;
    bool hiddenWhileLoading = false;
    view->OnInsert = [&](TObject*, TListItem*) {
        hiddenWhileLoading = !view->Visible;
        if (++inserted == 3)
            throw EListError("no room for another row");
    };
    EXPECT_THROW(view->LoadDirectory(Win(tree).c_str()), EListError);
    EXPECT_TRUE(hiddenWhileLoading);
    EXPECT_TRUE(view->Visible);
    EXPECT_TRUE(view->Widget()->isVisible());
    EXPECT_EQ(view->SortType, stText);
    // The next listing works as ever.
    view->OnInsert = nullptr;
    view->Reload();
    EXPECT_EQ(Captions(), (Names{"a", "b", "c", "d"}));
    EXPECT_TRUE(view->Visible);
}

TEST_F(Listing, AListingThatWillNotOpenOrCloseIsReported)
{
    Touch(tree / "a");
    Touch(tree / "b");
    std::string folder = Win(tree);
    // The folder test passes, the listing's own opening fails: nothing listed.
    Plant({"opendir", folder, 3}); // the first two are folder tests: SetDirectory's and Reload's
    view->SetDirectory(folder.c_str());
    ExpectError("Unable to open: " + folder);
    EXPECT_THROW(view->Reload(), AnsiString);
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(view->CurrentDir, AnsiString(folder));
    // The listing fails to close: the rows are all there.
    Plant({"closedir", folder, 2}); // the first closes the folder test
    try {
        view->LoadDirectory(folder.c_str());
        ADD_FAILURE() << "no error";
    } catch (const AnsiString& text) {
        EXPECT_EQ(text, AnsiString("Error closing: " + folder));
    }
    EXPECT_EQ(Captions().size(), 2u);
}

TEST_F(Listing, AFailedGoUpPutsThePreviousFolderBack)
{
    fs::create_directory(tree / "sub");
    Touch(tree / "sub" / "inner");
    Show(tree / "sub");
    int changes = 0;
    view->AfterChangeDir = [&](TObject*) { ++changes; };
    auto goUp = [&] {
        try {
            view->GoUp();
            ADD_FAILURE() << "went up from " << view->CurrentDir.str();
        } catch (const AnsiString& text) {
            EXPECT_EQ(text, AnsiString()) << "shown already";
        }
    };
    // The parent is refused before anything is listed: the rows stay the old folder's.
    std::string gone = Win(tree / "gone");
    view->CurrentDir = (gone + "\\deeper").c_str();
    ExpectError(gone + " does not exist!");
    goUp();
    EXPECT_EQ(view->CurrentDir, AnsiString(gone + "\\deeper"));
    EXPECT_EQ(Captions(), (Names{"inner"}));
    // A folder without any "\" above it: the empty name is shown.
    view->CurrentDir = "\\orphan";
    ExpectError("Empty name given");
    goUp();
    EXPECT_EQ(view->CurrentDir, AnsiString("\\orphan"));
    // The parent's listing will not open: shown, nothing listed, the old folder current again.
    std::string sub = Win(tree / "sub"), parent = Win(tree);
    view->CurrentDir = sub.c_str();
    Plant({"opendir", parent, 2}); // the first is SetDirectory's folder test
    ExpectError("Unable to open: " + parent);
    goUp();
    EXPECT_EQ(view->CurrentDir, AnsiString(sub));
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(Listing, TheFolderTestsOwnErrorsAreShownAndRefuseTheFolder)
{
    std::string folder = Win(tree);
    Touch(tree / "a");
    Plant({"opendir", folder, 1, 0, true});
    ExpectError("Cannot access: " + folder);
    EXPECT_THROW(view->SetDirectory(folder.c_str()), AnsiString);
    Plant({"closedir", folder, 1});
    ExpectError("Unable to close: " + folder);
    EXPECT_THROW(view->SetDirectory(folder.c_str()), AnsiString);
    EXPECT_NE(view->CurrentDir, AnsiString(folder));
    // The initial folder takes such a folder silently as none.
    Plant({"opendir", folder, 1, 0, true});
    view->InitialDir = folder.c_str();
    EXPECT_EQ(view->InitialDir.Get(), AnsiString());
}

TEST_F(Listing, ViewNowAndTheInitialFolder)
{
    Touch(tree / "a");
    view->SetDirectory(Win(tree).c_str());
    EXPECT_TRUE(Captions().empty());
    EXPECT_FALSE(view->ViewNow);
    view->ViewNow = true;
    EXPECT_TRUE(view->ViewNow);
    EXPECT_EQ(Captions(), (Names{"a"}));
    view->ViewNow = false;
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(view->CurrentDir, AnsiString(Win(tree)));
    // A failed listing leaves the setter with the old value.
    fs::remove_all(tree);
    ExpectError(Win(tree) + " does not exist!");
    EXPECT_THROW(view->ViewNow = true, AnsiString);
    EXPECT_FALSE(view->ViewNow);

    EXPECT_EQ(view->InitialDir.Get(), AnsiString());
    view->InitialDir = "c:\\windows";
    EXPECT_EQ(view->InitialDir.Get(), AnsiString("c:\\windows"));
    view->InitialDir = "c:\\missing";
    EXPECT_EQ(view->InitialDir.Get(), AnsiString());
    view->InitialDir = "c:\\jar\\jar32.exe";
    EXPECT_EQ(view->InitialDir.Get(), AnsiString());
}

// Counts the paints of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(Listing, TheControlIsHiddenWhileLoadingOnlyWhenAsked)
{
    for (const char* name : {"a", "b"})
        Touch(tree / name);
    ShowWindow();
    std::vector<bool> visible;
    view->OnInsert = [&](TObject*, TListItem*) { visible.push_back(view->Visible); };
    view->LoadDirectory(Win(tree).c_str());
    EXPECT_EQ(visible, (std::vector<bool>{true, true}));
    visible.clear();
    view->HideWhenLoading = true;
    view->LoadDirectory(Win(tree).c_str());
    EXPECT_EQ(visible, (std::vector<bool>{false, false}));
    EXPECT_TRUE(view->Visible);
    EXPECT_TRUE(view->Widget()->isVisible());
}

TEST_F(Listing, RepaintingAfterEveryRowOnlyWhenAsked)
{
    for (int i = 0; i < 6; ++i)
        Touch(tree / ("f" + std::to_string(i)));
    QAbstractItemView* v = ActiveView();
    PaintCounter counter;
    v->viewport()->installEventFilter(&counter);
    view->LoadDirectory(Win(tree).c_str());
    int quiet = counter.paints;
    EXPECT_LT(quiet, 6);
    counter.paints = 0;
    view->UpDateOnNewFile = true;
    view->LoadDirectory(Win(tree).c_str());
    EXPECT_GE(counter.paints, 6);
    v->viewport()->removeEventFilter(&counter);
}

TEST_F(Listing, TheStartFolderAndTheColumns)
{
    EXPECT_EQ(view->CurrentDir, AnsiString("c:\\"));
    EXPECT_TRUE(Captions().empty());
    EXPECT_FALSE(view->DriveMode);
    EXPECT_TRUE(view->Columns->Count == 0); // made with the window
    ShowWindow();
    EXPECT_EQ(ColumnCaptions(), (Names{"Filename", "Size", "File type", "Modified"}));
    int widths[] = {90, 55, 85, 100};
    TAlignment alignments[] = {taLeftJustify, taRightJustify, taLeftJustify, taLeftJustify};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view->Columns->Items[i]->Width, widths[i]) << i;
        EXPECT_EQ(view->Columns->Items[i]->Alignment, alignments[i]) << i;
    }
    // A form's own columns stay as they are.
    auto* own = new FilesListView(form.get());
    EXPECT_EQ(own->InitialDir.Get(), AnsiString());
    EXPECT_FALSE(own->ViewNow);
    EXPECT_FALSE(own->HideWhenLoading);
    EXPECT_FALSE(own->UpDateOnNewFile);
    EXPECT_EQ(own->SortType, stNone);
    EXPECT_EQ(own->ViewStyle, vsIcon);
    EXPECT_EQ(own->AllocBy, 0);
    EXPECT_TRUE(own->ColumnClick);
    EXPECT_FALSE(own->MultiSelect);
    EXPECT_FALSE(own->ReadOnly);
    EXPECT_TRUE(own->HideSelection);
    EXPECT_TRUE(own->ShowColumnHeaders);
    own->Columns->Add()->Caption = "Name";
    own->HandleNeeded();
    EXPECT_EQ(own->Columns->Count, 1);
}

} // namespace
