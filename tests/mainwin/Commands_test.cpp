// The command surface: every menu item with its caption, shortcut and start state; every item,
// tool button and shortcut reaching its handler through real clicks and keys, and the items
// without a handler doing nothing; quitting, the list's font, the last output, the tool bar's
// customisation kept across a restart, and the paste items following the clipboard.
#include <gtest/gtest.h>

#include <QToolButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/ErrorForm_unit.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/mainwin/window_fixture.h"

namespace {

namespace fs = std::filesystem;
using listingtest::Linux;
using listingtest::Win;

class CommandSurfaceTest : public listingtest::ShownWindowTest {
protected:
    // An archive current, with three rows, the archive items enabled.
    void ThreeRows()
    {
        main->SetCurrentFile("C:\\three.j");
        main->SetButtonsTo(true);
        Member("b.txt", "20");
        Member("a.txt", "300");
        Member("c.txt", "1");
    }
    int Selected() const { return main->ListView->SelCount; }
    // Where a click on the tool bar misses every button.
    QPoint BesideTheButtons() const
    {
        const QWidget* bar = main->SpeedBar1->Widget();
        return QPoint(bar->width() - 5, bar->height() / 2);
    }
};

// ---- the items as designed -----------------------------------------------------------------------

TEST_F(CommandSurfaceTest, EveryItemHasItsCaptionShortcutAndStartState)
{
    enum Start { Yes, Archive, Never };
    struct Design {
        TMenuItem* item;
        const char* caption;
        TShortCut shortCut;
        Start start;
    };
    auto ctrl = [](WORD key) { return static_cast<TShortCut>(scCtrl | key); };
    const Design items[] = {
        {main->New1, "&New Archive...", ctrl('N'), Yes},
        {main->Open1, "&Open Archive...", ctrl('O'), Yes},
        {main->Close1, "&Close Archive...", ctrl('C'), Archive},
        {main->Information1, "&Information...", ctrl('I'), Never},
        {main->CopyArchive1, "Cop&y Archive", ctrl('K'), Archive},
        {main->Deletearchive1, "&Delete Archive", ctrl('D'), Archive},
        {main->Movearchive1, "&Move Archive", ctrl('M'), Archive},
        {main->Renamearchive1, "&Rename Archive", ctrl('R'), Archive},
        {main->Quit1, "&Exit", static_cast<TShortCut>(scAlt | VK_F4), Yes},
        {main->Recent1, "&1", 0, Yes},
        {main->Recent2, "&2", 0, Yes},
        {main->Recent3, "&3", 0, Yes},
        {main->Recent4, "&4", 0, Yes},
        {main->Add1, "&Add...", ctrl('A'), Archive},
        {main->Delete1, "&Delete...", VK_DELETE, Archive},
        {main->Extract1, "&Extract...", ctrl('E'), Archive},
        {main->PasteAdd1, "&Paste Files...", ctrl('V'), Yes},
        {main->Selectall1, "&Select All", ctrl(0xBF), Yes},
        {main->Deselectall1, "Deselect All", ctrl(0xDC), Yes},
        {main->Test1, "&Test", ctrl('T'), Archive},
        {main->Viewfile2, "View file", ctrl('F'), Archive},
        {main->Configure1, "&Configuration...", 0, Yes},
        {main->Customizetoolbar1, "&Customize &toolbar", VK_F3, Yes},
        {main->Font1, "&Font...", 0, Yes},
        {main->Password1, "&Password...", 0, Yes},
        {main->Sort1, "&Sort", 0, Yes},
        {main->ByName1, "By Name", 0, Yes},
        {main->BySize1, "By Size", 0, Yes},
        {main->ByAttributes1, "By Attributes", 0, Yes},
        {main->ByModified1, "By Modified", 0, Yes},
        {main->ByPath1, "By Path", 0, Yes},
        {main->ReuseWindows1, "&Reuse Kavrum Windows", 0, Never},
        {main->SaveSettingsnow1, "Save Settings now", 0, Yes},
        {main->SaveSettingsOnExit1, "Save Settings On Exit", 0, Yes},
        {main->ViewLastOutput1, "&View Last Output", 0, Archive},
        {main->Help2, "Help", VK_F1, Never},
        {main->About1, "&About", VK_F2, Yes},
        {main->PasteFiles1, "Paste Files", ctrl('V'), Yes},
        {main->Addfiles1, "Add Files", 0, Archive},
        {main->Deletefiles1, "Delete Files", 0, Archive},
        {main->Extractfiles1, "Extract Files", 0, Archive},
        {main->ViewFile1, "View File", 0, Archive},
        {main->Newarchive1, "New Archive", 0, Yes},
        {main->Openarchive1, "Open Archive", 0, Yes},
        {main->Closearchive1, "Close Archive", 0, Archive},
    };
    for (const Design& d : items) {
        SCOPED_TRACE(d.caption);
        EXPECT_EQ(AnsiString(d.caption), d.item->Caption.Get());
        EXPECT_EQ(d.shortCut, d.item->ShortCut.Get());
        EXPECT_EQ(d.start == Yes, d.item->Enabled.Get()) << "at start";
    }
    main->SetButtonsTo(true);
    for (const Design& d : items)
        EXPECT_EQ(d.start != Never, d.item->Enabled.Get()) << d.caption << ", with an archive";
    main->SetButtonsTo(false);
    for (const Design& d : items)
        EXPECT_EQ(d.start == Yes, d.item->Enabled.Get()) << d.caption << ", closed again";

    // The two keys of a US keyboard that carry "/" and "\", as the menu shows them.
    EXPECT_EQ(AnsiString("Ctrl+/"), ShortCutToText(main->Selectall1->ShortCut));
    EXPECT_EQ(AnsiString("Ctrl+\\"), ShortCutToText(main->Deselectall1->ShortCut));
    // The check items and the Sort menu's group.
    EXPECT_TRUE(main->SaveSettingsOnExit1->Checked.Get());
    EXPECT_TRUE(main->ByName1->Checked.Get());
    for (TMenuItem* item :
         {main->ByName1, main->BySize1, main->ByAttributes1, main->ByModified1, main->ByPath1})
        EXPECT_TRUE(item->RadioItem.Get()) << item->Caption.Get().str();
    for (TMenuItem* line : {main->N1, main->N5, main->N4, main->N8, main->N2, main->N12, main->N6, main->N7,
                            main->N9, main->N11, main->N10, main->N3})
        EXPECT_TRUE(line->IsLine());
}

// ---- every item and shortcut reaches its handler -------------------------------------------------

TEST_F(CommandSurfaceTest, EveryItemButtonAndShortcutReachesItsHandler)
{
    Fake();
    ShowWindow();
    ThreeRows();
    for (const char* name : {"C:\\gone1.j", "C:\\gone2.j", "C:\\gone3.j", "C:\\gone4.j"})
        main->Add2Recent(name);
    auto button = [](TSpeedItem* item) { QTest::mouseClick(item->Button(), Qt::LeftButton); };
    auto newDialog = [this] {
        script->ExpectFile(std::nullopt,
                           [](const TOpenDialog& d) { EXPECT_EQ(AnsiString("New file dialog"), d.Title); });
    };
    auto openDialog = [this] {
        script->ExpectFile(std::nullopt, [](const TOpenDialog& d) {
            EXPECT_NE(AnsiString("New file dialog"), d.Title);
            EXPECT_EQ(AnsiString("Jar files (*.j)|*.j|All files (*.*)|*.*"), d.Filter);
        });
    };
    auto gone = [this](const char* name) {
        script->ExpectBox(mtConfirmation, {mbYes, mbNo},
                          AnsiString("File: \"") + name +
                              "\" doesn't exists!\nDo you want to make a new archive with this name ?",
                          mrNo);
    };
    auto customize = [this] {
        script->ExpectModal("Customize Toolbar", [](TCustomForm& form) { form.ModalResult = mrOk; });
    };
    auto about = [this] {
        script->ExpectModal("Kavrum 1.22- About", [](TCustomForm& form) { form.ModalResult = mrOk; });
    };
    auto password = [this] {
        script->ExpectInput("Password", "Give password: ", std::nullopt, true);
        script->ExpectBox(mtInformation, {mbOK}, "No Password set.", mrOk);
    };
    const fs::path output = Linux(main->OutputFile);
    kvtest::WriteText(output, "");
    struct Reach {
        const char* name;
        std::function<void()> expect; // the boxes and dialogs its handler shows
        std::function<void()> press;
    };
    const Reach reaches[] = {
        {"NewBtn", newDialog, [&] { button(main->NewBtn); }},
        {"&New Archive...", newDialog, [this] { main->New1->Click(); }},
        {"New Archive", newDialog, [this] { main->Newarchive1->Click(); }},
        {"Ctrl+N", newDialog, [this] { Key(Qt::Key_N, Qt::ControlModifier); }},
        {"OpenBtn", openDialog, [&] { button(main->OpenBtn); }},
        {"&Open Archive...", openDialog, [this] { main->Open1->Click(); }},
        {"Open Archive", openDialog, [this] { main->Openarchive1->Click(); }},
        {"Ctrl+O", openDialog, [this] { Key(Qt::Key_O, Qt::ControlModifier); }},
        {"&1", [&] { gone("C:\\gone4.j"); }, [this] { main->Recent1->Click(); }},
        {"&2", [&] { gone("C:\\gone3.j"); }, [this] { main->Recent2->Click(); }},
        {"&3", [&] { gone("C:\\gone2.j"); }, [this] { main->Recent3->Click(); }},
        {"&4", [&] { gone("C:\\gone1.j"); }, [this] { main->Recent4->Click(); }},
        {"&Customize &toolbar", customize, [this] { main->Customizetoolbar1->Click(); }},
        {"F3", customize, [this] { Key(Qt::Key_F3); }},
        {"&Font...", [this] { script->ExpectFont(nullptr); }, [this] { main->Font1->Click(); }},
        {"&Password...", password, [this] { main->Password1->Click(); }},
        {"&View Last Output", [this] { script->ExpectBox(mtError, {mbOK}, "No Output!", mrOk); },
         [this] { main->ViewLastOutput1->Click(); }},
        {"&About", about, [this] { main->About1->Click(); }},
        {"About button", about, [&] { button(main->SpeedItem1); }},
        {"F2", about, [this] { Key(Qt::Key_F2); }},
    };
    for (const Reach& r : reaches) {
        r.expect();
        r.press();
        EXPECT_EQ(0, script->Pending()) << r.name;
        EXPECT_TRUE(script->Failures().empty()) << r.name << ": " << script->Report();
    }

    // Select All and Deselect All, from the menu and by Ctrl+/ and Ctrl+\.
    main->Selectall1->Click();
    EXPECT_EQ(3, Selected());
    main->Deselectall1->Click();
    EXPECT_EQ(0, Selected());
    Key(Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(3, Selected()) << "Ctrl+/";
    Key(Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_EQ(0, Selected()) << "Ctrl+\\";

    // "Save Settings On Exit" inverts its tick.
    main->SaveSettingsOnExit1->Click();
    EXPECT_FALSE(main->SaveSettingsOnExit1->Checked.Get());
    main->SaveSettingsOnExit1->Click();
    EXPECT_TRUE(main->SaveSettingsOnExit1->Checked.Get());

    // Close from the File menu, the pop-up menu and Ctrl+C.
    for (const char* how : {"&Close Archive...", "Close Archive", "Ctrl+C"}) {
        ThreeRows();
        if (std::string(how) == "Ctrl+C")
            Key(Qt::Key_C, Qt::ControlModifier);
        else
            (std::string(how) == "Close Archive" ? main->Closearchive1 : main->Close1)->Click();
        EXPECT_EQ(AnsiString(), main->CurrentArchive) << how;
        EXPECT_EQ(0, main->ListView->Items->Count) << how;
        EXPECT_FALSE(main->AddBtn->Enabled.Get()) << how;
    }
    EXPECT_TRUE(jar->Runs().empty());
}

TEST_F(CommandSurfaceTest, TheItemsWithoutAHandlerAndTheBarsDoNothing)
{
    Fake();
    ShowWindow();
    ThreeRows();
    const std::string panel = Panel3();
    // Any box, dialog or form would fail the test through the script.
    for (TMenuItem* item :
         {main->CopyArchive1, main->Deletearchive1, main->Movearchive1, main->Renamearchive1, main->Test1,
          main->Information1, main->Help2, main->ReuseWindows1})
        item->Click();
    for (Qt::Key key : {Qt::Key_K, Qt::Key_D, Qt::Key_M, Qt::Key_R, Qt::Key_T, Qt::Key_I})
        Key(key, Qt::ControlModifier);
    Key(Qt::Key_F1);
    QTest::mouseClick(main->StatusBar1->Widget(), Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseClick(main->SpeedBar1->Widget(), Qt::LeftButton, {}, BesideTheButtons());
    EXPECT_TRUE(jar->Runs().empty()) << "\"&Test\" runs no test";
    EXPECT_EQ(AnsiString("C:\\three.j"), main->CurrentArchive);
    EXPECT_EQ(3, main->ListView->Items->Count);
    EXPECT_EQ(panel, Panel3());
    EXPECT_TRUE(main->Visible.Get());

    // The enabled ones use their shortcuts up; the ones that are never enabled leave theirs.
    for (WORD key : {'K', 'D', 'M', 'R', 'T'})
        EXPECT_TRUE(main->HandleShortCut(main->ListView, key, TShiftState{ssCtrl})) << char(key);
    EXPECT_FALSE(main->HandleShortCut(main->ListView, 'I', TShiftState{ssCtrl}));
    EXPECT_FALSE(main->HandleShortCut(main->ListView, VK_F1, TShiftState{}));
}

// ---- quitting ------------------------------------------------------------------------------------

TEST_F(CommandSurfaceTest, ExitAndAltF4CloseTheWindowAndTheClosingSweepsTheJobFiles)
{
    const fs::path temp = Linux(main->SystemTempPath);
    for (const char* how : {"&Exit", "Alt+F4"}) {
        ShowWindow();
        main->MakeTempFiles(); // the six job files are there
        ASSERT_TRUE(fs::exists(Linux(main->OutputFile)));
        if (std::string(how) == "&Exit")
            main->Quit1->Click();
        else
            Key(Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(main->Visible.Get()) << how;
        for (const auto& entry : fs::directory_iterator(temp))
            EXPECT_NE(0u, entry.path().filename().string().rfind("kvr", 0)) << how << ": " << entry.path();
    }
}

// ---- the list's font -----------------------------------------------------------------------------

TEST_F(CommandSurfaceTest, TheChosenFontGoesToTheListAndIsOfferedAgainInTheSameRun)
{
    ShowWindow();
    EXPECT_EQ(AnsiString("Arial"), main->ListView->Font->Name.Get()) << "the window's font";
    script->ExpectFont([](TFont& font) {
        EXPECT_EQ(AnsiString("MS Sans Serif"), font.Name.Get()) << "not the list's font";
        EXPECT_EQ(-11, font.Height.Get());
        font.Name = "Liberation Mono";
        font.Height = -15;
    });
    main->Font1->Click();
    EXPECT_EQ(AnsiString("Liberation Mono"), main->ListView->Font->Name.Get());
    EXPECT_EQ(-15, main->ListView->Font->Height.Get());
    EXPECT_EQ(QStringLiteral("Liberation Mono"), View()->font().family()) << "the list shows it";

    // Offered again; cancelled, the list keeps it.
    script->ExpectFont([](TFont& font) {
        EXPECT_EQ(AnsiString("Liberation Mono"), font.Name.Get());
        EXPECT_EQ(-15, font.Height.Get());
    });
    script->ExpectFont(nullptr);
    main->Font1->Click();
    main->Font1->Click();
    EXPECT_EQ(AnsiString("Liberation Mono"), main->ListView->Font->Name.Get());
    EXPECT_EQ(0, script->Pending());

    // Not stored: a new window shows the list in its own font and offers the designed one.
    delete main;
    main = new TMain(Application);
    Main = main;
    main->DoCreate();
    EXPECT_EQ(AnsiString("Arial"), main->ListView->Font->Name.Get());
    EXPECT_EQ(AnsiString("MS Sans Serif"), main->FontDialog1->Font->Name.Get());
}

// ---- the last output -----------------------------------------------------------------------------

TEST_F(CommandSurfaceTest, TheLastOutputIsShownWhenThereIsSome)
{
    ShowWindow();
    ThreeRows();
    const fs::path output = Linux(main->OutputFile);
    fs::remove(output);
    main->ViewLastOutput1->Click(); // no file: nothing at all

    kvtest::WriteText(output, "");
    script->ExpectBox(mtError, {mbOK}, "No Output!", mrOk);
    main->ViewLastOutput1->Click();
    EXPECT_EQ(0, script->Pending());

    kvtest::WriteText(output, "JAR32 output\nTotal files: 3\n");
    AnsiString shown;
    script->ExpectModal("Last Output", [&](TCustomForm& form) {
        auto& window = dynamic_cast<TErrorForm&>(form);
        shown = window.Memo1->Lines->Text;
        form.ModalResult = mrOk;
    });
    main->ViewLastOutput1->Click();
    EXPECT_EQ(0, script->Pending());
    EXPECT_NE(-1, shown.Pos("Total files: 3")) << shown.str();
}

// ---- the tool bar's layout -----------------------------------------------------------------------

TEST_F(CommandSurfaceTest, TheToolBarLayoutMadeInItsWindowSurvivesARestart)
{
    ShowWindow();
    script->ExpectModal("Customize Toolbar", [](TCustomForm& form) {
        // As the user does it: pick a row, press a button.
        auto* list = dynamic_cast<TListView*>(form.FindComponent("ItemList"));
        auto* showHide = dynamic_cast<TButton*>(form.FindComponent("ShowHideBtn"));
        auto* left = dynamic_cast<TButton*>(form.FindComponent("UpBtn"));
        ASSERT_TRUE(list && showHide && left);
        list->Items->Item[6]->Selected = true; // "About"
        showHide->Click();
        list->Items->Item[5]->Selected = true; // "ViewBtn"
        left->Click();
        form.ModalResult = mrOk;
    });
    Key(Qt::Key_F3);
    ASSERT_EQ(0, script->Pending());
    auto layout = [](TMain& window) {
        std::vector<std::string> shown;
        for (int i = 0; i < window.SpeedBar1->ItemsCount; ++i)
            if (window.SpeedBar1->Items(i)->Visible)
                shown.push_back(window.SpeedBar1->Items(i)->BtnCaption.Get().str());
        return shown;
    };
    const std::vector<std::string> made{"New", "Open", "Add", "Extract", "View", "Delete"};
    EXPECT_EQ(made, layout(*main));
    main->Close();
    delete main;

    // The next start: a new window of the program, shown.
    main = new TMain(Application);
    Main = main;
    main->DoCreate();
    EXPECT_EQ((std::vector<std::string>{"New", "Open", "Add", "Extract", "Delete", "View", "About"}),
              layout(*main))
        << "the designed layout until the window is shown";
    ShowWindow();
    EXPECT_EQ(made, layout(*main));
}

// ---- the paste items follow the clipboard --------------------------------------------------------

TEST_F(CommandSurfaceTest, OpeningEitherMenuEnablesThePasteItemsWhileTheClipboardHoldsFiles)
{
    ShowWindow();
    auto openActionsByKey = [this] {
        QTest::keyClick(main->Widget()->window(), Qt::Key_A, Qt::AltModifier);
        EXPECT_TRUE(main->Actions1->SubMenu()->isVisible());
        main->Actions1->SubMenu()->hide();
    };
    struct Case {
        const char* what;
        std::function<void()> clipboard;
        std::function<void()> open;
        bool enabled;
    };
    const Case cases[] = {
        {"text, the Actions menu", TextOnClipboard, [this] { OpenActionsMenu(); }, false},
        {"files, the Actions menu", [this] { FilesOnClipboard(); }, [this] { OpenActionsMenu(); }, true},
        {"text, the Actions menu by Alt+A", TextOnClipboard, openActionsByKey, false},
        {"files, the Actions menu by Alt+A", [this] { FilesOnClipboard(); }, openActionsByKey, true},
        {"text, the pop-up menu", TextOnClipboard, [this] { OpenPopUp(); }, false},
        {"files, the pop-up menu", [this] { FilesOnClipboard(); }, [this] { OpenPopUp(); }, true},
    };
    for (const Case& c : cases) {
        c.clipboard();
        c.open();
        EXPECT_EQ(c.enabled, main->PasteFiles1->Enabled.Get()) << c.what;
        EXPECT_EQ(c.enabled, main->PasteAdd1->Enabled.Get()) << c.what;
    }
    QGuiApplication::clipboard()->clear();
}

} // namespace
