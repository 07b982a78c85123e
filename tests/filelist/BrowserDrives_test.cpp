// The drive view over a planted drive table of every kind: rows, texts, sizes, columns, the sort
// type kept aside, going up and coming back down.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/fileapi.h"
#include "tests/filelist/browser_fixture.h"
#include "tests/platform/win32/volume_fixture.h"

namespace {

using namespace browsertest;
using Names = std::vector<std::string>;

class DriveView : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_TRUE(std::setlocale(LC_NUMERIC, "C"));
        struct Plant {
            char letter;
            const char* type;
            bool removable, optical;
            std::uint64_t total, free, available; // bytes
        } plants[] = {
            {'a', "vfat", true, false, 1440 * 1024, 1024, 1024},
            // 3 TiB with 7 GiB free, 6 GiB of which the user may use: the free space shown is the
            // user's
            {'c', "ext4", false, false, 3ull << 40, 7ull << 30, 6ull << 30},
            {'d', "iso9660", false, true, 700ull << 20, 0, 0},
            {'n', "nfs4", false, false, 1ull << 40, 1ull << 39, 1ull << 39},
            {'r', "tmpfs", false, false, 1ull << 30, 1ull << 29, 1ull << 29},
            {'z', "ext4", false, false, 1048577, 5000, 5000},
        };
        for (const auto& p : plants) {
            fs::path folder = p.letter == 'c'   ? DriveC()
                              : p.letter == 'z' ? fs::path("/")
                                                : root / std::string(1, p.letter);
            if (p.letter != 'c' && p.letter != 'z') {
                fs::create_directory(folder);
                MapDrive(p.letter, folder);
            }
            win32::VolumeFacts& f = volumes->Plant(folder, p.type, p.total, p.free, p.available);
            f.removableDevice = p.removable;
            f.opticalDevice = p.optical;
        }
        MapDrive('m', root / "missing"); // no folder: no row
        view->SortType = stText;
    }
    void TearDown() override
    {
        volumes.reset();
        BrowserTest::TearDown();
    }
    // Shows C:\ and goes up into the drive view.
    void EnterFromC()
    {
        Show(DriveC());
        ASSERT_TRUE(view->IsRoot()) << view->CurrentDir;
        view->GoUp();
        ASSERT_TRUE(view->DriveMode);
    }
    std::unique_ptr<kvtest::PlantedVolumes> volumes = std::make_unique<kvtest::PlantedVolumes>();
};

TEST_F(DriveView, OneRowPerDriveInLetterOrderWithItsKindAndTheSizesOfFixedDrives)
{
    int changes = 0;
    view->AfterChangeDir = [&](TObject*) { ++changes; };
    EnterFromC();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->CurrentDir, AnsiString("My Computer"));
    EXPECT_EQ(view->SortType, stNone);
    EXPECT_EQ(view->AllocBy, 0);
    struct Expected {
        const char* caption;
        const char* type;
        const char* total;
        const char* free;
    } expected[] = {
        {"Removable Disk (A:)", "Removeable media", "", ""},
        {"Local Disk (C:)", "Fixed media", "3145728 Mb", "6144 Mb"},
        {"CD Drive (D:)", "CD-Rom Disk", "", ""},
        {"Network Drive (N:)", "Remote media", "", ""},
        {"RAM Disk (R:)", "Ramdisk", "", ""},
        {"Local Disk (Z:)", "Fixed media", "1.00 Mb", "4.88 kb"},
    };
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].caption, expected[i].caption);
        EXPECT_EQ(rows[i].size, expected[i].type) << rows[i].caption; // sub-item 0
        EXPECT_EQ(rows[i].type, expected[i].total) << rows[i].caption;
        EXPECT_EQ(rows[i].time, expected[i].free) << rows[i].caption;
        EXPECT_EQ(rows[i].fields, 3) << rows[i].caption;
        EXPECT_GE(rows[i].image, 0);
    }
    // Each kind its own picture.
    EXPECT_NE(rows[0].image, rows[1].image);
    EXPECT_NE(rows[1].image, rows[2].image);
    EXPECT_NE(rows[1].image, rows[3].image);
    EXPECT_EQ(rows[1].image, rows[5].image);

    EXPECT_EQ(ColumnCaptions(), (Names{"Filename", "Type", "Total size", "Free space"}));
    int widths[] = {90, 105, 85, 85};
    TAlignment alignments[] = {taLeftJustify, taLeftJustify, taRightJustify, taRightJustify};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view->Columns->Items[i]->Width, widths[i]) << i;
        EXPECT_EQ(view->Columns->Items[i]->Alignment, alignments[i]) << i;
    }
}

TEST_F(DriveView, RoomForFiveRowsAtATimeWhileTheDrivesAreAddedAndNoneAfterwards)
{
    Show(DriveC());
    view->AllocBy = 7;
    std::vector<int> allocBy;
    view->OnInsert = [&](TObject*, TListItem*) { allocBy.push_back(view->AllocBy); };
    view->GoUp();
    EXPECT_EQ(allocBy, std::vector<int>(6, 5));
    EXPECT_EQ(view->AllocBy, 0);
}

TEST_F(DriveView, OnlyFixedDrivesAreAskedForTheirSpaceAndAFailedQueryReadsMinusOne)
{
    EnterFromC();
    // What the drive calls ask of the volumes, counted per folder from mark on.
    std::size_t mark = 0;
    auto asks = [&](const fs::path& folder) {
        return std::count(volumes->Asked().begin() + static_cast<std::ptrdiff_t>(mark),
                          volumes->Asked().end(), folder.string());
    };
    // A row's own questions: the type and what the shell says of the root; a fixed drive's space
    // is asked besides.
    mark = volumes->Asked().size();
    SHFILEINFO info{};
    ASSERT_EQ(GetDriveTypeA("a:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
    ASSERT_NE(0u, SHGetFileInfoA("a:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME));
    const auto row = asks(root / "a");
    mark = volumes->Asked().size();
    ULARGE_INTEGER available{}, total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("c:\\", &available, &total, nullptr));
    const auto space = asks(DriveC());
    ASSERT_GT(space, 0);
    mark = volumes->Asked().size();
    view->ShowDrives();
    for (const char* letter : {"a", "d", "n", "r"})
        EXPECT_EQ(asks(root / letter), row) << letter;
    const auto fixed = asks(DriveC());
    EXPECT_EQ(fixed, row + space);
    EXPECT_EQ(asks("/"), row + space);
    // Every question after the row's own fails, so the space query does: -1 bytes each.
    win32::VolumeFacts facts;
    facts.fsType = "ext4";
    facts.mountPoint = DriveC().string();
    facts.fragmentSize = 1;
    facts.totalBlocks = facts.freeBlocks = facts.availableBlocks = 1ull << 30;
    std::ptrdiff_t asked = 0;
    win32::SetVolumeProbeForTesting([&](const std::string& folder) -> std::optional<win32::VolumeFacts> {
        if (folder != DriveC().string() || ++asked > row)
            return std::nullopt;
        return facts;
    });
    view->ShowDrives();
    std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].caption, "Local Disk (C:)");
    EXPECT_EQ(rows[0].size, "Fixed media");
    EXPECT_EQ(rows[0].type, "-1 b");
    EXPECT_EQ(rows[0].time, "-1 b");
}

// Records the control's window being hidden and shown, with the caption of column 1 at that moment.
struct VisibilityWatch : QObject {
    explicit VisibilityWatch(FilesListView* v) : view(v) { view->Widget()->installEventFilter(this); }
    ~VisibilityWatch() override { view->Widget()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Show)
            seen.push_back((e->type() == QEvent::Hide ? "hide " : "show ") +
                           view->Columns->Items[1]->Caption.Get().str());
        return false;
    }
    FilesListView* view;
    Names seen;
};

TEST_F(DriveView, TheControlIsHiddenWhileItsColumnsChange)
{
    Show(DriveC());
    ShowWindow();
    VisibilityWatch watch(view);
    view->GoUp();
    EXPECT_EQ(watch.seen, (Names{"hide Size", "show Type"}));
    watch.seen.clear();
    view->ShowDrives(); // already shown: the columns stay, and so does the control
    EXPECT_TRUE(watch.seen.empty());
    view->LoadDirectory("c:\\");
    EXPECT_EQ(watch.seen, (Names{"hide Type", "show Size"}));
    EXPECT_TRUE(view->Widget()->isVisible());
}

TEST_F(DriveView, GoingUpFromTheDriveViewOnlyRaisesTopLevelError)
{
    EnterFromC();
    std::vector<TObject*> errors;
    int changes = 0;
    view->TopLevelError = [&](TObject* sender) { errors.push_back(sender); };
    view->AfterChangeDir = [&](TObject*) { ++changes; };
    Names before = Captions();
    view->GoUp();
    EXPECT_EQ(errors, (std::vector<TObject*>{view}));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Captions(), before);
    EXPECT_EQ(view->CurrentDir, AnsiString("My Computer"));
    // Without a handler nothing happens at all.
    view->TopLevelError = nullptr;
    view->GoUp();
    EXPECT_EQ(Captions(), before);
}

TEST_F(DriveView, ADoubleClickOnADriveListsItsRootWithTheFileColumnsAndTheSavedSortType)
{
    EnterFromC();
    int changes = 0;
    view->AfterChangeDir = [&](TObject*) { ++changes; };
    DoubleClick(Item("Local Disk (C:)"));
    EXPECT_FALSE(view->DriveMode);
    EXPECT_EQ(view->CurrentDir, AnsiString("C:\\"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->SortType, stText);
    EXPECT_EQ(Captions(), (Names{"jar", "windows"}));
    // After a visit to the drive view the third column reads "Type".
    EXPECT_EQ(ColumnCaptions(), (Names{"Filename", "Size", "Type", "Modified"}));
    EXPECT_EQ(view->Columns->Items[1]->Width, 55);
    EXPECT_EQ(view->Columns->Items[1]->Alignment, taRightJustify);
    EXPECT_EQ(view->Columns->Items[3]->Width, 100);
}

TEST_F(DriveView, ADriveWithoutAnyEntryIsRefusedAndTheDriveViewStays)
{
    EnterFromC();
    ExpectError("A:\\ does not exist!");
    DoubleClick(Item("Removable Disk (A:)"));
    EXPECT_TRUE(view->DriveMode);
    EXPECT_EQ(view->CurrentDir, AnsiString("My Computer"));
    EXPECT_EQ(Captions().size(), 6u);
    // With a medium in it, it opens.
    kvtest::WriteText(root / "a" / "readme.txt", "x");
    DoubleClick(Item("Removable Disk (A:)"));
    EXPECT_EQ(view->CurrentDir, AnsiString("A:\\"));
    EXPECT_EQ(Captions(), (Names{"readme.txt"}));
}

TEST_F(DriveView, ListingAFolderLeavesTheDriveViewAndAnotherDriveViewKeepsTheSavedSortType)
{
    EnterFromC();
    view->ShowDrives(); // again, while shown
    EXPECT_EQ(view->SortType, stNone);
    EXPECT_EQ(Captions().size(), 6u);
    view->LoadDirectory("c:\\windows");
    EXPECT_FALSE(view->DriveMode);
    EXPECT_EQ(view->SortType, stText);
    EXPECT_EQ(Captions(), (Names{"system32", "temp"}));
    EXPECT_EQ(ColumnCaptions(), (Names{"Filename", "Size", "Type", "Modified"}));
    // Leaving and entering when already there do nothing.
    view->LeaveDriveMode();
    EXPECT_EQ(ColumnCaptions(), (Names{"Filename", "Size", "Type", "Modified"}));
    view->EnterDriveMode();
    AnsiString saved = view->CurrentDir;
    view->SortType = stBoth; // not taken as the folder view's while the drive view is shown
    view->EnterDriveMode();
    EXPECT_EQ(view->CurrentDir, saved);
    // The drive view's own way back lists the folder set meanwhile, sorted as before.
    view->SetDirectory("c:\\windows");
    EXPECT_TRUE(view->DriveMode);
    view->ShowFiles();
    EXPECT_FALSE(view->DriveMode);
    EXPECT_EQ(view->SortType, stText);
    EXPECT_EQ(Captions(), (Names{"system32", "temp"}));
}

TEST_F(DriveView, SortingTheDriveViewComparesTheCaptionsAlone)
{
    EnterFromC();
    view->SortType = stText;
    EXPECT_EQ(Captions(), (Names{"CD Drive (D:)", "Local Disk (C:)", "Local Disk (Z:)", "Network Drive (N:)",
                                 "RAM Disk (R:)", "Removable Disk (A:)"}));
}

TEST_F(DriveView, ACaptionWithoutALetterIsNoRoot)
{
    EnterFromC();
    TListItem* item = Item("Local Disk (Z:)");
    ASSERT_NE(nullptr, item);
    item->Caption = "";
    view->Selected = item;
    ExpectError("Empty name given");
    view->ItemDblClick(view);
    EXPECT_TRUE(view->DriveMode);
    // A caption without ":)" names the drive of its first letter.
    item->Caption = "cellar";
    view->Selected = item;
    view->ItemDblClick(view);
    EXPECT_EQ(view->CurrentDir, AnsiString("c:\\"));
}

TEST_F(DriveView, AFormsFewerColumnsAreMadeUpToFour)
{
    auto* other = new FilesListView(form.get());
    other->Columns->Add()->Caption = "Name";
    other->ShowDrives();
    EXPECT_EQ(other->Columns->Count, 4);
    EXPECT_EQ(other->Columns->Items[0]->Caption.Get(), AnsiString("Name"));
    EXPECT_EQ(other->Columns->Items[3]->Caption.Get(), AnsiString("Free space"));
    EXPECT_EQ(other->Items->Count, 6);
}

} // namespace
