// The main form as built: its controls, state at start, the two status pictures, the switch of the
// archive-dependent items, and the folder and size queries.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mainwin/Main_unit.h"
#include "mainwin/filedrag.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::WriteText;

// Gives each test its own TMain, built on top of the test prefix that PrefixTest sets up. The
// tests share no form, so a test may leave items enabled or menus ticked without disturbing the
// next one.
class MainFormTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the form is built against the prefix it prepares.
        PrefixTest::SetUp();
        // The result is dropped; the call is made for its effect, before the form is constructed.
        win32::PrefixDir();
        main = new TMain(Application);
        // The global Main is set before DoCreate, so code run by the creation step already finds
        // this form through the global.
        Main = main;
        main->DoCreate();
    }
    void TearDown() override
    {
        // The form goes before the prefix is torn down, the reverse of the order in SetUp, and the
        // global is cleared so that it does not keep pointing at a deleted form.
        delete main;
        Main = nullptr;
        PrefixTest::TearDown();
    }
    // Turns a host path into the Windows form that the TMain methods take, so tests can create
    // files with std::filesystem and query them through the form.
    static std::string Win(const fs::path& p) { return win32::ToWindowsPath(p.string()); }
    // Reads the direct children only, in menu order, and keeps the ampersands that mark the access
    // keys. Submenus are not entered.
    std::vector<std::string> Captions(TMenuItem* menu)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < menu->Count; ++i)
            captions.push_back(menu->Items[i]->Caption.Get().str());
        return captions;
    }
    TMain* main = nullptr;
};

TEST_F(MainFormTest, TheFormIsBuiltAsDesigned)
{
    EXPECT_EQ(AnsiString("Kavrum 1.23 - "), main->Caption.Get());
    EXPECT_EQ(498, main->ClientWidth.Get());
    EXPECT_EQ(422, main->ClientHeight.Get());
    EXPECT_EQ(AnsiString("Arial"), main->Font->Name.Get());
    // In the VCL a negative Height is the character height in pixels without the internal leading;
    // a positive one would be the cell height.
    EXPECT_EQ(-11, main->Font->Height.Get());
    EXPECT_EQ(poScreenCenter, main->Position.Get());
    EXPECT_FALSE(main->Scaled);
    EXPECT_EQ(main->MainMenu1, main->Menu.Get());
}

TEST_F(MainFormTest, TheStateStartsEmpty)
{
    EXPECT_TRUE(main->FirstActivate);
    ASSERT_NE(nullptr, main->RecentList);
    EXPECT_EQ(0, main->RecentList->Count.Get());
    EXPECT_EQ(0, main->SortColumn);
    EXPECT_TRUE(main->SortAscending);
    EXPECT_FALSE(main->Running);
    EXPECT_FALSE(main->IsRunning());
    EXPECT_EQ(0, main->ExitCode);
    EXPECT_EQ(0, main->SelectionCount);
    EXPECT_EQ(0, main->SelectionBytes);
    EXPECT_EQ(0, main->StartUpFolderMode);
    EXPECT_EQ(0, main->ExtractFolderMode);
    EXPECT_EQ(0, main->AddFolderMode);
    EXPECT_EQ(0, main->TempFolderMode);
    EXPECT_FALSE(main->UseInternalCheck);
    EXPECT_FALSE(main->RunDirect);
    EXPECT_FALSE(main->ShowConsole);
    // The loop goes over pointers, so the strings are checked in place. On failure the message
    // prints the text that was found, not the name of the field.
    for (const AnsiString* text :
         {&main->StartUpFolder, &main->LastOpenArchive, &main->ExtractFolder, &main->LastExtractFolder,
          &main->AddFolder, &main->LastAddFolder, &main->ConfiguredTempFolder, &main->TempFolder,
          &main->Password, &main->SelectionText, &main->Jar32Path, &main->BatchFile, &main->ListFile,
          &main->ArgsFile, &main->ErrorFile, &main->OutputFile, &main->InputFile, &main->CurrentArchive})
        EXPECT_TRUE(text->IsEmpty()) << text->c_str();
    EXPECT_EQ(AnsiString("C:\\windows\\temp\\"), main->SystemTempPath)
        << "the system's folder, with its backslash";
    // The Windows path above has to exist on the host side too, under the folder that serves as
    // drive C.
    EXPECT_TRUE(fs::is_directory(DriveC() / "windows" / "temp"));
}

TEST_F(MainFormTest, TheToolBarHasItsSevenItemsAndTheArchiveOnesStartDisabled)
{
    // Pointers and counts are checked with ASSERT here, since the lines after them dereference or
    // index and must not run after a failure.
    ASSERT_NE(nullptr, main->SpeedBar1);
    EXPECT_EQ(64, main->SpeedBar1->Height.Get());
    EXPECT_EQ(alTop, main->SpeedBar1->Align.Get());
    EXPECT_EQ(50, main->SpeedBar1->BtnWidth);
    EXPECT_EQ(56, main->SpeedBar1->BtnHeight);
    EXPECT_EQ(4, main->SpeedBar1->BtnOffsetHorz);
    EXPECT_EQ(4, main->SpeedBar1->BtnOffsetVert);
    ASSERT_EQ(2, main->SpeedBar1->SectionCount.Get());
    EXPECT_EQ(AnsiString("Actions"), main->SpeedBar1->SectionCaption(0));
    EXPECT_EQ(AnsiString("Help"), main->SpeedBar1->SectionCaption(1));
    // One row per tool bar item, in bar order. The section is an index into the two captions
    // checked above, so 0 is "Actions" and 1 is "Help".
    struct Expected {
        TSpeedItem* item;
        const char* text;
        int section;
        bool enabled;
    };
    // Four of the seven start disabled: Add, Extract, Delete and View. They need an open archive
    // and are switched by SetButtonsTo; New, Open and About stay usable without one.
    const Expected items[] = {{main->NewBtn, "New", 0, true},        {main->OpenBtn, "Open", 0, true},
                              {main->AddBtn, "Add", 0, false},       {main->ExtractBtn, "Extract", 0, false},
                              {main->DeleteBtn, "Delete", 0, false}, {main->ViewBtn, "View", 0, false},
                              {main->SpeedItem1, "About", 1, true}};
    ASSERT_EQ(7, main->SpeedBar1->ItemsCount.Get());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(items[i].text);
        ASSERT_NE(nullptr, items[i].item);
        // Compares pointers, so the form's field and the bar's position must name the same object,
        // not just two items that look alike.
        EXPECT_EQ(items[i].item, main->SpeedBar1->Items(i));
        EXPECT_EQ(AnsiString(items[i].text), items[i].item->BtnCaption.Get());
        EXPECT_EQ(items[i].section, items[i].item->Section.Get());
        EXPECT_EQ(items[i].enabled, items[i].item->Enabled.Get());
    }
    EXPECT_EQ(AnsiString("Add new file(s) to current archive"), main->AddBtn->Hint.Get());
    EXPECT_EQ(AnsiString("Delete files from the archive"), main->DeleteBtn->Hint.Get());
    EXPECT_EQ(AnsiString("Extract files from the archive"), main->ExtractBtn->Hint.Get());
    EXPECT_EQ(AnsiString("View current selected file."), main->ViewBtn->Hint.Get());
}

TEST_F(MainFormTest, TheListHasItsFiveColumns)
{
    TExtListView* list = main->ListView;
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(alClient, list->Align.Get());
    EXPECT_EQ(vsReport, list->ViewStyle.Get());
    EXPECT_TRUE(list->ReadOnly.Get());
    EXPECT_TRUE(list->MultiSelect.Get());
    EXPECT_TRUE(list->RowSelect.Get());
    EXPECT_TRUE(list->ColumnClick.Get());
    EXPECT_EQ(150, list->AllocBy.Get());
    EXPECT_EQ(main->PopupMenu1, list->PopupMenu.Get());
    struct Column {
        const char* caption;
        int width;
        TAlignment alignment;
    };
    // The array index is the column's place. Size is the only right-aligned column, and the widths
    // add up to 150 + 65 + 35 + 120 + 124 = 494, against a client width of 498.
    const Column columns[] = {{"FileName", 150, taLeftJustify},
                              {"Size", 65, taRightJustify},
                              {"Attr", 35, taLeftJustify},
                              {"Modified", 120, taLeftJustify},
                              {"Path", 124, taLeftJustify}};
    ASSERT_EQ(5, list->Columns->Count.Get());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(columns[i].caption);
        TListColumn* column = list->Columns->Items[i];
        EXPECT_EQ(AnsiString(columns[i].caption), column->Caption.Get());
        EXPECT_EQ(columns[i].width, column->Width.Get());
        EXPECT_EQ(columns[i].alignment, column->Alignment.Get());
    }
    EXPECT_EQ(0, list->Items->Count.Get());
}

TEST_F(MainFormTest, TheStatusBarHasFivePanelsAndShowsTheIdlePictureBeforeAnyJob)
{
    TStatusBar* bar = main->StatusBar1;
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(19, bar->Height.Get());
    EXPECT_EQ(alBottom, bar->Align.Get());
    EXPECT_FALSE(bar->SizeGrip.Get());
    // Widths by panel index. The last panel, index 4, is the one that shows the status picture.
    const int widths[] = {50, 100, 50, 150, 50};
    ASSERT_EQ(5, bar->Panels->Count.Get());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        TStatusPanel* panel = bar->Panels->Items[i];
        EXPECT_EQ(widths[i], panel->Width.Get());
        // Panel 3 alone is left-aligned; it carries the selection text, while the others are
        // right-aligned.
        EXPECT_EQ(i == 3 ? taLeftJustify : taRightJustify, panel->Alignment.Get());
    }
    // The panel's content is painted by the form's draw handler instead of being taken from its
    // text. The accessible name therefore tells which picture is meant, and it must be "Idle"
    // before a job has run.
    EXPECT_EQ(psOwnerDraw, bar->Panels->Items[4]->Style.Get());
    EXPECT_EQ(pbNone, bar->Panels->Items[4]->Bevel.Get());
    EXPECT_EQ(AnsiString("Idle"), bar->Panels->Items[4]->AccessibleName.Get());
}

TEST_F(MainFormTest, TheMenusHoldTheirItemsInOrder)
{
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the list would otherwise split the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"&File", "&Actions", "&Options", "&Help"}),
              Captions(main->MainMenu1->Items));
    // Count covers direct children, so the last index is one less. File1 has 17 items and Recent4
    // is checked at index 16; Actions1 has 11 and Viewfile2 is at 10. Adding a menu item means
    // changing both the count and the index.
    EXPECT_EQ(17, main->File1->Count.Get());
    EXPECT_EQ(11, main->Actions1->Count.Get());
    EXPECT_EQ(12, main->Options1->Count.Get());
    EXPECT_EQ(5, main->Sort1->Count.Get());
    EXPECT_EQ(2, main->Help1->Count.Get());
    EXPECT_EQ(10, main->PopupMenu1->Items->Count.Get());
    EXPECT_EQ(main->New1, main->File1->Items[0]);
    EXPECT_EQ(main->Recent4, main->File1->Items[16]);
    EXPECT_EQ(main->Viewfile2, main->Actions1->Items[10]);
    EXPECT_EQ(main->ViewLastOutput1, main->Options1->Items[11]);
    EXPECT_EQ(main->ByPath1, main->Sort1->Items[4]);
    EXPECT_EQ(main->About1, main->Help1->Items[1]);
    EXPECT_EQ(main->PasteFiles1, main->PopupMenu1->Items->Items[0]);
    EXPECT_EQ(main->Closearchive1, main->PopupMenu1->Items->Items[9]);
}

TEST_F(MainFormTest, TheDialogsAndComponentsAreSetAsDesigned)
{
    // The default extension is written without a dot, as the VCL dialogs expect it.
    EXPECT_EQ(AnsiString("j"), main->OpenDialog1->DefaultExt);
    // The filter is a list of pairs separated by bars: the text shown, then the mask it stands
    // for.
    EXPECT_EQ(AnsiString("Jar files (*.j)|*.j|All files (*.*)|*.*"), main->OpenDialog1->Filter);
    EXPECT_EQ(AnsiString("c:\\"), main->OpenDialog1->InitialDir);
    EXPECT_EQ(AnsiString("MS Sans Serif"), main->FontDialog1->Font->Name.Get());
    ASSERT_NE(nullptr, main->FileDrag1);
    EXPECT_FALSE(main->FileDrag1->EnableDrop.Get()) << "dropping is enabled at the first activation";
    EXPECT_NE(nullptr, main->FormStorage1);
    EXPECT_NE(nullptr, main->MSOfficeCaption1);
}

// ---- the two pictures ----------------------------------------------------------------------------

// The 4-bit Windows bitmap's pixel at (x, y) from the top, as 0xRRGGBB.
std::uint32_t Pixel(const std::string& bmp, int x, int y)
{
    // Reads a little-endian 32-bit value. Each char goes through uint8_t first, because a signed
    // char of 0x80 or more would be sign-extended and would spoil the higher bytes.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bmp[at])) | std::uint32_t(std::uint8_t(bmp[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bmp[at + 2])) << 16 |
               std::uint32_t(std::uint8_t(bmp[at + 3])) << 24;
    };
    // Header offsets of the Windows bitmap format: 10 holds the start of the pixel data, 18 the
    // width and 22 the height.
    const std::uint32_t bits = u32(10), width = u32(18), height = u32(22);
    // Rows are padded to whole 32-bit words. For 33 pixels that is 132 bits, (132 + 31) / 32 = 5
    // words, so 20 bytes.
    const std::size_t stride = ((width * 4 + 31) / 32) * 4;
    // Rows are stored from the bottom up, so y is turned over. With a height of 18, y = 0 is
    // stored row 17 and begins 17 * 20 = 340 bytes into the pixel data.
    const std::size_t row = bits + (height - 1 - y) * stride;
    const std::uint8_t byte = std::uint8_t(bmp[row + x / 2]);
    // Two pixels share a byte, the left one in the high half. For x = 32 the byte is number 16 and
    // its high half is used; the low half is padding.
    const int index = x % 2 == 0 ? byte >> 4 : byte & 0xF;
    // The palette follows the 14-byte file header and a 40-byte info header. Index 2 starts at 54
    // + 8 = 62. A bitmap with a longer info header would be read wrongly here.
    const std::size_t entry = 14 + 40 + index * 4; // palette entries are B, G, R, 0
    return std::uint32_t(std::uint8_t(bmp[entry + 2])) << 16 |
           std::uint32_t(std::uint8_t(bmp[entry + 1])) << 8 | std::uint8_t(bmp[entry]);
}

// Counts the pixels of one half (left or right) that are lit green or lit red.
struct Lamps {
    int green = 0, red = 0;
};
// Columns 0 to 15 make the left half and 17 to 32 the right half. The middle column, 16, belongs
// to neither, so each half is 16 pixels wide.
Lamps Count(const std::string& bmp, bool left)
{
    Lamps lamps;
    for (int y = 0; y < 18; ++y)
        for (int x = left ? 0 : 17; x < (left ? 16 : 33); ++x) {
            const std::uint32_t p = Pixel(bmp, x, y);
            const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The condition adds 0 or 1. A pixel counts only if one channel is strong and the
            // other two are weak: 0x008000 is green, while 0x808000, white and grey count for
            // neither lamp.
            lamps.green += g >= 0x80 && r < 0x60 && b < 0x60;
            lamps.red += r >= 0x80 && g < 0x60 && b < 0x60;
        }
    return lamps;
}

TEST_F(MainFormTest, BothPicturesAreLoadedAt33By18)
{
    ASSERT_NE(nullptr, main->IdleBitmap);
    ASSERT_NE(nullptr, main->BusyBitmap);
    for (const TBitmap* picture : {main->IdleBitmap.get(), main->BusyBitmap.get()}) {
        EXPECT_FALSE(picture->Empty.Get());
        EXPECT_EQ(33, picture->Width.Get());
        EXPECT_EQ(18, picture->Height.Get());
    }
}

// A plain TEST, as it reads the bitmap files themselves and needs no form.
TEST(StatusPictures, IdleLightsTheLeftLampGreenAndBusyTheRightOneRed)
{
    // Three steps up from this source file, out of tests/mainwin, lead to the root folder that
    // holds mainwin/res.
    const fs::path res = fs::path(__FILE__).parent_path().parent_path().parent_path() / "mainwin" / "res";
    const std::string idle = kvtest::ReadText(res / "BITMAP_1.bmp");
    const std::string busy = kvtest::ReadText(res / "BITMAP_2.bmp");
    for (const std::string* bmp : {&idle, &busy}) {
        // 118 is 14 + 40 bytes of headers plus 16 palette entries of 4 bytes; 360 is 18 rows of 20
        // bytes. Checking it first keeps Pixel from indexing past the end.
        ASSERT_GE(bmp->size(), 118u + 360u);
        EXPECT_EQ("BM", bmp->substr(0, 2));
        // Offset 28 is the low byte of the bits per pixel. Pixel can decode only the 4-bit layout,
        // so other depths must stop the test here.
        EXPECT_EQ(4, (*bmp)[28]) << "16 colours";
    }
    // The lit lamp needs more than four matching pixels, so its exact shape is free. The dark lamp
    // is held to exactly zero.
    EXPECT_GT(Count(idle, true).green, 4);
    EXPECT_EQ(0, Count(idle, true).red);
    EXPECT_EQ(0, Count(idle, false).green + Count(idle, false).red) << "the right lamp is dark";
    EXPECT_EQ(0, Count(busy, true).green + Count(busy, true).red) << "the left lamp is dark";
    EXPECT_GT(Count(busy, false).red, 4);
    EXPECT_EQ(0, Count(busy, false).green);
}

// ---- the archive-dependent items -----------------------------------------------------------------

struct Switched {
    // Used in failure messages, and also to pick out AddBtn in the loop that must skip it.
    const char* name;
    // Stored as functions so that tool bar items and menu items, which are different types, fit in
    // one list. The form is passed in on each call, so the list can be built without one.
    std::function<bool(TMain*)> enabled;
    std::function<void(TMain*, bool)> set;
};

// T is deduced from the member pointer. The member is looked up on the form when the lambda runs,
// not when the list is built, so the entry holds no pointer into a form.
template <class T> Switched Item(const char* name, T* TMain::*member)
{
    return {name, [member](TMain* m) { return bool((m->*member)->Enabled); },
            [member](TMain* m, bool v) { (m->*member)->Enabled = v; }};
}

// The full set that SetButtonsTo switches: 4 tool bar items and 16 menu items. An item added to
// that method belongs in this list too, or its switching goes unchecked.
std::vector<Switched> TwentyItems()
{
    return {Item("AddBtn", &TMain::AddBtn),
            Item("DeleteBtn", &TMain::DeleteBtn),
            Item("ExtractBtn", &TMain::ExtractBtn),
            Item("Add1", &TMain::Add1),
            Item("Delete1", &TMain::Delete1),
            Item("Extract1", &TMain::Extract1),
            Item("Close1", &TMain::Close1),
            Item("CopyArchive1", &TMain::CopyArchive1),
            Item("Deletearchive1", &TMain::Deletearchive1),
            Item("Movearchive1", &TMain::Movearchive1),
            Item("Renamearchive1", &TMain::Renamearchive1),
            Item("Test1", &TMain::Test1),
            Item("ViewBtn", &TMain::ViewBtn),
            Item("ViewLastOutput1", &TMain::ViewLastOutput1),
            Item("Viewfile2", &TMain::Viewfile2),
            Item("ViewFile1", &TMain::ViewFile1),
            Item("Addfiles1", &TMain::Addfiles1),
            Item("Deletefiles1", &TMain::Deletefiles1),
            Item("Extractfiles1", &TMain::Extractfiles1),
            Item("Closearchive1", &TMain::Closearchive1)};
}

TEST_F(MainFormTest, TheTwentyArchiveItemsStartDisabledAndSwitchTogether)
{
    const std::vector<Switched> items = TwentyItems();
    for (const Switched& item : items)
        EXPECT_FALSE(item.enabled(main)) << item.name;
    main->SetButtonsTo(true);
    for (const Switched& item : items)
        EXPECT_TRUE(item.enabled(main)) << item.name;
    main->SetButtonsTo(false);
    for (const Switched& item : items)
        EXPECT_FALSE(item.enabled(main)) << item.name;
}

TEST_F(MainFormTest, TheArchiveMenuItemsHaveTheirCaptionsAndShortcuts)
{
    // The 16 menu items of the switched set. A shortcut is a key code combined with modifier bits,
    // and 0 means the item has none.
    struct Expected {
        TMenuItem* item;
        const char* caption;
        TShortCut shortCut;
    };
    const Expected items[] = {
        {main->Add1, "&Add...", TShortCut(scCtrl | 'A')},
        {main->Delete1, "&Delete...", VK_DELETE},
        {main->Extract1, "&Extract...", TShortCut(scCtrl | 'E')},
        {main->Close1, "&Close Archive...", TShortCut(scCtrl | 'C')},
        {main->CopyArchive1, "Cop&y Archive", TShortCut(scCtrl | 'K')},
        {main->Deletearchive1, "&Delete Archive", TShortCut(scCtrl | 'D')},
        {main->Movearchive1, "&Move Archive", TShortCut(scCtrl | 'M')},
        {main->Renamearchive1, "&Rename Archive", TShortCut(scCtrl | 'R')},
        {main->Test1, "&Test", TShortCut(scCtrl | 'T')},
        {main->ViewLastOutput1, "&View Last Output", 0},
        {main->Viewfile2, "View file", TShortCut(scCtrl | 'F')},
        {main->ViewFile1, "View File", 0},
        {main->Addfiles1, "Add Files", 0},
        {main->Deletefiles1, "Delete Files", 0},
        {main->Extractfiles1, "Extract Files", 0},
        {main->Closearchive1, "Close Archive", 0},
    };
    for (const Expected& e : items) {
        SCOPED_TRACE(e.caption);
        ASSERT_NE(nullptr, e.item);
        EXPECT_EQ(AnsiString(e.caption), e.item->Caption.Get());
        EXPECT_EQ(e.shortCut, e.item->ShortCut.Get());
    }
}

// SetButtonsTo compares the requested state with AddBtn alone and returns early when they agree.
// AddBtn is disabled here, so SetButtonsTo(false) leaves an item that was enabled by hand as it
// is.
TEST_F(MainFormTest, SwitchingToTheStateAddBtnHasChangesNothing)
{
    for (const Switched& item : TwentyItems()) {
        // AddBtn is the item the comparison reads; changing it would make the call do its work.
        if (std::string(item.name) == "AddBtn")
            continue;
        SCOPED_TRACE(item.name);
        item.set(main, true); // out of step with AddBtn, which is disabled
        main->SetButtonsTo(false);
        EXPECT_TRUE(item.enabled(main)) << "nothing is done when AddBtn already has the state";
        // Puts the item back, so that the next round again begins with just one item out of step.
        item.set(main, false);
    }
}

TEST_F(MainFormTest, OtherItemsAreLeftAlone)
{
    // Both directions are run because the second call acts only after the first has really enabled
    // AddBtn.
    main->SetButtonsTo(true);
    main->SetButtonsTo(false);
    EXPECT_TRUE(main->NewBtn->Enabled.Get());
    EXPECT_TRUE(main->OpenBtn->Enabled.Get());
    EXPECT_TRUE(main->New1->Enabled.Get());
    EXPECT_TRUE(main->Open1->Enabled.Get());
    EXPECT_TRUE(main->PasteAdd1->Enabled.Get());
    EXPECT_TRUE(main->Sort1->Enabled.Get());
}

// ---- folder and size queries ---------------------------------------------------------------------

TEST_F(MainFormTest, TheFolderTestListsTheFolder)
{
    TScriptedDialogs script; // none of these shows a box
    fs::create_directories(root / "folder" / "sub");
    fs::create_directories(root / "empty");
    WriteText(root / "folder" / "file.txt", "x");
    // The empty path in the table means the current folder, so the current folder has to be one
    // that exists and has content.
    fs::current_path(root / "folder");
    struct Case {
        std::string path;
        bool exists;
    };
    // Covers a root, folders with and without the closing backslash, an empty folder, a file, a
    // missing name and an unmapped drive. A plain file must give false although the name exists.
    const Case cases[] = {
        {"c:\\", true},
        {"C:\\windows", true},
        {"C:\\windows\\", true},
        {Win(root / "folder"), true},
        {Win(root / "folder") + "\\", true},
        {Win(root / "empty"), true}, // "." and ".." match "*.*"
        {Win(root / "folder" / "file.txt"), false},
        {Win(root / "missing"), false},
        {"Q:\\", false},
        {"", true}, // the current folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.exists, main->isDirAndExists(c.path.c_str())) << "'" << c.path << "'";
    EXPECT_TRUE(script.Done()) << script.Report();
}

// A drive root has no "." and ".." entries, so a search for "*.*" in an empty one finds nothing
// and the answer is false. An empty subfolder gives true, because those two entries match.
TEST_F(MainFormTest, AnEmptyDriveRootIsNoFolder)
{
    fs::create_directories(root / "empty drive");
    MapDrive('e', root / "empty drive");
    EXPECT_FALSE(main->isDirAndExists("e:\\"));
    // One file is enough to turn the answer, even with no bytes in it.
    WriteText(root / "empty drive" / "a.j", "");
    EXPECT_TRUE(main->isDirAndExists("e:\\"));
}

TEST_F(MainFormTest, TheSizeOfAFile)
{
    WriteText(root / "empty.txt", "");
    WriteText(root / "thousand.txt", std::string(1000, 'k'));
    fs::create_directories(root / "folder");
    // -1 stands for "no such file", which keeps it apart from a real size of 0. A folder and an
    // empty name give -1 as well.
    EXPECT_EQ(-1, main->FileSize(Win(root / "missing.txt").c_str()));
    EXPECT_EQ(0, main->FileSize(Win(root / "empty.txt").c_str()));
    EXPECT_EQ(1000, main->FileSize(Win(root / "thousand.txt").c_str()));
    EXPECT_EQ(-1, main->FileSize(Win(root / "folder").c_str()));
    EXPECT_EQ(-1, main->FileSize(""));
}

TEST_F(MainFormTest, SizesPastFourGigabytesAreKept)
{
    const fs::path big = root / "big.j";
    {
        // The stream is a temporary, closed at the end of the statement. The file has to exist
        // before resize_file can extend it.
        std::ofstream(big).put('j');
    }
    // 5 * 2^30 + 7 is 5368709127. Cut to 32 bits it would be 1073741831, so the comparison below
    // fails if the high half is lost on the way.
    const std::uintmax_t size = (std::uintmax_t(5) << 30) + 7; // sparse: nothing is written
    fs::resize_file(big, size);
    EXPECT_EQ(std::int64_t(size), main->FileSize(Win(big).c_str()));
}

} // namespace

namespace {

TEST_F(MainFormTest, AboutOpensFromTheMenuAndTheToolBarButNotDuringAJob)
{
    // Both ways in are run through the same steps, each with a fresh script, so a form left over
    // from the first cannot satisfy the second.
    for (auto open : std::vector<std::function<void()>>{[&] { main->About1->Click(); },
                                                        [&] { main->SpeedItem1->Click(); }}) {
        TScriptedDialogs script;
        // Setting ModalResult is what ends a modal form in the VCL; without it the call that
        // opened the form would not return.
        script.ExpectModal("Kavrum 1.22- About", [](TCustomForm& shown) { shown.ModalResult = mrOk; });
        open();
        EXPECT_TRUE(script.Done()) << script.Report().c_str();
    }
    EXPECT_EQ(VK_F2, main->About1->ShortCut.Get());

    // The flag is set directly, so the test sees a running job without starting one. It is cleared
    // again before TearDown deletes the form.
    main->Running = true;
    TScriptedDialogs none; // any box or form shown now is a failure
    main->About1->Click();
    EXPECT_TRUE(none.Done()) << none.Report().c_str();
    main->Running = false;
}

} // namespace
