// The busy guard, with a job held running: every guarded handler, from every button, item,
// shortcut, click and key that reaches it, does nothing and shows nothing, while header clicks and
// the Sort menu still sort and opening the menus still updates the paste items; and closing the
// window during a job, which waits for the job and then abandons its command silently.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwin/filedrag.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "tests/mainwin/window_fixture.h"

namespace {

namespace fs = std::filesystem;
using listingtest::Linux;
using listingtest::Win;

const char* const Listing = "JAR32 test\n***\n***\nAnalyzing\n\nRoot directory\nh\n-\n"
                            "         5  a---   2001-05-17 13:45:10  one.txt\n\n"
                            "Total files: 1\nTotal bytes: 5\nRatio (packed/full) = 80%\n";

class BusyGuardTest : public listingtest::ShownWindowTest {
protected:
    // What any guarded handler could change.
    struct State {
        std::string archive, title, selection, panel, password, font, layout, initialDir, registry;
        std::vector<std::string> names, recent;
        int rows = 0;
        bool visible = false;
        bool operator==(const State&) const = default;
    };
    State Now() const
    {
        State s;
        s.archive = main->CurrentArchive.str();
        s.title = Title();
        s.selection = main->SelectionText.str();
        s.panel = Panel3();
        s.password = main->Password.str();
        s.font = main->ListView->Font->Name.Get().str();
        s.layout = main->SpeedBar1->SaveLayout().str();
        s.initialDir = main->OpenDialog1->InitialDir.str();
        const fs::path hive = fs::path(win32::PrefixDir()) / "user.reg";
        s.registry = fs::exists(hive) ? kvtest::ReadText(hive) : std::string();
        s.names = Names();
        s.recent = Recent();
        s.rows = main->ListView->Items->Count;
        s.visible = main->Visible;
        return s;
    }
    // Runs the job every command runs, held by the stand-in until the action has run.
    void JobHeldDuring(std::function<void()> action)
    {
        main->WriteFile(main->ArgsFile, " l \"C:\\three.j\"");
        jar->Hold(1);
        WhileHeld(1, std::move(action));
        EXPECT_TRUE(main->Execute(main->Jar32CommandLine(), main->TempFolder, false));
        main->Done();
        EXPECT_TRUE(actedWhileRunning);
    }
    QTreeView* Tree() const { return qobject_cast<QTreeView*>(View()); }
    void ClickHeader(int column)
    {
        QHeaderView* header = Tree()->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(BusyGuardTest, DuringAJobEveryGuardedHandlerDoesNothingWhileSortingAndThePasteItemsGoOn)
{
    Fake(Listing);
    ShowWindow();
    main->SetCurrentFile("C:\\three.j");
    main->SetButtonsTo(true);
    Member("b.txt", "20");
    Member("a.txt", "300");
    Member("c.txt", "1");
    for (const char* name : {"C:\\gone1.j", "C:\\gone2.j", "C:\\gone3.j", "C:\\gone4.j"})
        main->Add2Recent(name);
    ClickRow(0); // "b.txt" selected, and counted in the status bar
    main->Password = "secret99";
    main->FileDrag1->EnableDrop = true;
    const fs::path dropped = work / "dropped.txt";
    kvtest::WriteText(dropped, "x");
    FilesOnClipboard(); // the paste would have files to add
    auto button = [](TSpeedItem* item) { QTest::mouseClick(item->Button(), Qt::LeftButton); };
    auto click = [](TMenuItem* item) { item->Click(); };

    // Each guarded handler with everything that reaches it. Unguarded, each would show a box, a
    // dialog or a form (which the script fails), or change what Now() reads.
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<std::pair<const char*, std::vector<Way>>> guarded = {
        {"NewBtnClick",
         {{"NewBtn", [&] { button(main->NewBtn); }},
          {"New1", [&] { click(main->New1); }},
          {"Newarchive1", [&] { click(main->Newarchive1); }},
          {"Ctrl+N", [&] { Key(Qt::Key_N, Qt::ControlModifier); }}}},
        {"OpenBtnClick",
         {{"OpenBtn", [&] { button(main->OpenBtn); }},
          {"Open1", [&] { click(main->Open1); }},
          {"Openarchive1", [&] { click(main->Openarchive1); }},
          {"Ctrl+O", [&] { Key(Qt::Key_O, Qt::ControlModifier); }}}},
        {"Close1Click",
         {{"Close1", [&] { click(main->Close1); }},
          {"Closearchive1", [&] { click(main->Closearchive1); }},
          {"Ctrl+C", [&] { Key(Qt::Key_C, Qt::ControlModifier); }}}},
        {"RecentClick",
         {{"Recent1", [&] { click(main->Recent1); }},
          {"Recent2", [&] { click(main->Recent2); }},
          {"Recent3", [&] { click(main->Recent3); }},
          {"Recent4", [&] { click(main->Recent4); }}}},
        {"Quit1Click",
         {{"Quit1", [&] { click(main->Quit1); }}, {"Alt+F4", [&] { Key(Qt::Key_F4, Qt::AltModifier); }}}},
        {"AddBtnClick",
         {{"AddBtn", [&] { button(main->AddBtn); }},
          {"Add1", [&] { click(main->Add1); }},
          {"Addfiles1", [&] { click(main->Addfiles1); }},
          {"Ctrl+A", [&] { Key(Qt::Key_A, Qt::ControlModifier); }}}},
        {"PasteFiles1Click",
         {{"PasteAdd1", [&] { click(main->PasteAdd1); }},
          {"PasteFiles1", [&] { click(main->PasteFiles1); }},
          {"Ctrl+V", [&] { Key(Qt::Key_V, Qt::ControlModifier); }}}},
        {"FileDrag1Drop", {{"files dropped on the window", [&] { EXPECT_TRUE(DropFiles({dropped})); }}}},
        {"ExtractBtnClick",
         {{"ExtractBtn", [&] { button(main->ExtractBtn); }},
          {"Extract1", [&] { click(main->Extract1); }},
          {"Extractfiles1", [&] { click(main->Extractfiles1); }},
          {"Ctrl+E", [&] { Key(Qt::Key_E, Qt::ControlModifier); }}}},
        {"DeleteBtnClick",
         {{"DeleteBtn", [&] { button(main->DeleteBtn); }},
          {"Delete1", [&] { click(main->Delete1); }},
          {"Deletefiles1", [&] { click(main->Deletefiles1); }},
          {"Del", [&] { Key(Qt::Key_Delete); }}}},
        {"ViewBtnClick",
         {{"ViewBtn", [&] { button(main->ViewBtn); }},
          {"Viewfile2", [&] { click(main->Viewfile2); }},
          {"ViewFile1", [&] { click(main->ViewFile1); }},
          {"Ctrl+F", [&] { Key(Qt::Key_F, Qt::ControlModifier); }}}},
        {"Selectall1Click",
         {{"Selectall1", [&] { click(main->Selectall1); }},
          {"Ctrl+/", [&] { Key(Qt::Key_Slash, Qt::ControlModifier); }}}},
        {"Deselectall1Click",
         {{"Deselectall1", [&] { click(main->Deselectall1); }},
          {"Ctrl+\\", [&] { Key(Qt::Key_Backslash, Qt::ControlModifier); }}}},
        {"ListViewMouseDown", {{"a press on a row", [&] { ClickRow(1); }}}},
        {"ListViewKeyUp", {{"a key on the list", [&] { Key(Qt::Key_Down); }}}},
        {"Configure1Click", {{"Configure1", [&] { click(main->Configure1); }}}},
        {"SaveSettingsnow1Click", {{"SaveSettingsnow1", [&] { click(main->SaveSettingsnow1); }}}},
        {"Customizetoolbar1Click",
         {{"Customizetoolbar1", [&] { click(main->Customizetoolbar1); }}, {"F3", [&] { Key(Qt::Key_F3); }}}},
        {"Font1Click", {{"Font1", [&] { click(main->Font1); }}}},
        {"Password1Click", {{"Password1", [&] { click(main->Password1); }}}},
        {"ViewLastOutput1Click", {{"ViewLastOutput1", [&] { click(main->ViewLastOutput1); }}}},
        {"About1Click",
         {{"About1", [&] { click(main->About1); }},
          {"SpeedItem1", [&] { button(main->SpeedItem1); }},
          {"F2", [&] { Key(Qt::Key_F2); }}}},
        {"StatusBar1Click",
         {{"the status bar",
           [&] { QTest::mouseClick(main->StatusBar1->Widget(), Qt::LeftButton, {}, QPoint(20, 5)); }},
          {"the tool bar",
           [&] {
               QWidget* bar = main->SpeedBar1->Widget();
               QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, bar->height() / 2));
           }}}},
    };
    // The keys of the guarded items that are enabled now, used up though nothing runs.
    const std::vector<std::pair<WORD, TShiftState>> shortcuts = {
        {'A', {ssCtrl}},      {'N', {ssCtrl}},      {'O', {ssCtrl}}, {'C', {ssCtrl}},
        {VK_F4, {ssAlt}},     {'E', {ssCtrl}},      {VK_DELETE, {}}, {'F', {ssCtrl}},
        {VK_OEM_2, {ssCtrl}}, {VK_OEM_5, {ssCtrl}}, {VK_F3, {}},     {VK_F2, {}}};

    const State before = Now();
    JobHeldDuring([&] {
        // Each failure is reported once, where it happened.
        std::size_t shown = 0;
        State expected = before;
        for (const auto& [handler, ways] : guarded)
            for (const Way& way : ways) {
                way.act();
                if (script->Seen().size() != shown) {
                    ADD_FAILURE() << handler << " from " << way.name << " showed "
                                  << script->Seen().back().str();
                    shown = script->Seen().size();
                }
                if (!(Now() == expected)) {
                    ADD_FAILURE() << handler << " from " << way.name << " changed the window";
                    expected = Now();
                }
            }
        // The drop was read into the lists all the same.
        EXPECT_EQ(1, main->FileDrag1->FileCount);
        for (const auto& [key, shift] : shortcuts)
            EXPECT_TRUE(main->HandleShortCut(main->ListView, key, shift)) << "key " << key << " used up";
        EXPECT_EQ(before, Now());
        EXPECT_TRUE(main->IsRunning());

        // Sorting goes on: a header click, then the Sort menu.
        ClickHeader(1); // "Size"
        EXPECT_EQ((std::vector<std::string>{"c.txt", "b.txt", "a.txt"}), Names());
        main->ByName1->Action()->trigger();
        EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "c.txt"}), Names());
        EXPECT_TRUE(main->ByName1->Checked.Get());

        // And the paste items follow the clipboard when either menu opens.
        TextOnClipboard();
        OpenActionsMenu();
        EXPECT_FALSE(main->PasteAdd1->Enabled.Get());
        EXPECT_FALSE(main->PasteFiles1->Enabled.Get());
        FilesOnClipboard();
        OpenPopUp();
        EXPECT_TRUE(main->PasteAdd1->Enabled.Get());
        EXPECT_TRUE(main->PasteFiles1->Enabled.Get());
    });
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(1u, jar->Runs().size()) << "no second job";
    EXPECT_TRUE(script->Seen().empty());

    // Once the job has ended, the same ways act again (a few of them, for the record).
    script->ExpectBox(mtError, {mbOK}, "Cannot view multiple files", mrOk);
    main->Selectall1->Click();
    EXPECT_EQ(3, main->ListView->SelCount.Get());
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(0, script->Pending());
}

// ---- closing during a job -------------------------------------------------------------------------

class CloseDuringJobTest : public BusyGuardTest {
protected:
    std::vector<std::string> JobFilesLeft() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Linux(main->SystemTempPath)))
            if (entry.path().filename().string().rfind("kvr", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }
    // Closes the window by its close box while the held run goes on, and looks again some rounds
    // of the job's loop later: the window stays, busy.
    void CloseByTheCloseBoxDuringTheJob()
    {
        recorder->OnKick = [this](const TMessage&) {
            if (!jar->Held(1)) {
                recorder->Kick();
                return;
            }
            if (rounds == 0)
                main->Widget()->window()->close();
            if (++rounds < 20) {
                EXPECT_TRUE(main->Visible.Get()) << "round " << rounds;
                EXPECT_TRUE(main->IsRunning());
                EXPECT_EQ(crHourGlass, main->Cursor.Get());
                recorder->Kick();
                return;
            }
            jar->Release(1);
        };
        recorder->Kick();
    }
    int rounds = 0;
};

TEST_F(CloseDuringJobTest, AClosedWindowWaitsForTheDeleteThenClosesWithoutRelisting)
{
    Fake(Listing);
    jar->Hold(1);
    ShowWindow();
    const fs::path archive = work / "three.j";
    kvtest::WriteText(archive, "whatever");
    main->SetCurrentFile(Win(archive).c_str());
    main->SetButtonsTo(true);
    Member("b.txt", "20");
    Member("a.txt", "300");
    script->ExpectModal("Delete what ?", [](TCustomForm& form) { form.ModalResult = mrOk; });
    CloseByTheCloseBoxDuringTheJob();
    main->DeleteBtn->Click();
    EXPECT_EQ(0, script->Pending());
    EXPECT_EQ(1u, jar->Runs().size()) << "the delete ran and was not followed by a listing";
    EXPECT_EQ(2, main->ListView->Items->Count) << "the rows stay as they were";
    EXPECT_EQ(crDefault, main->Cursor.Get());
    Application->ProcessMessages();
    EXPECT_FALSE(main->Visible.Get()) << "the window closed after the job";
    EXPECT_EQ(std::vector<std::string>{}, JobFilesLeft()) << "the closing swept the job files";
    EXPECT_EQ(1u, script->Seen().size()) << "no box of the abandoned command, only its dialog";
}

TEST_F(CloseDuringJobTest, AClosedWindowWaitsForAFailedOpenThenClosesWithoutAWord)
{
    Fake("", 7); // Jar32 refuses: "Bad parameters !" and "Could not open archive: " are not shown
    jar->Hold(1);
    ShowWindow();
    const fs::path archive = work / "open me.j";
    kvtest::WriteText(archive, "whatever");
    CloseByTheCloseBoxDuringTheJob();
    EXPECT_FALSE(main->OpenJarFile(Win(archive).c_str(), true));
    EXPECT_EQ(1u, jar->Runs().size());
    Application->ProcessMessages();
    EXPECT_FALSE(main->Visible.Get());
    EXPECT_TRUE(script->Seen().empty()) << script->Seen().front().str();
    EXPECT_EQ(std::vector<std::string>{}, JobFilesLeft());
}

TEST_F(CloseDuringJobTest, AfterTheCloseNoOtherJobStarts)
{
    // A command that would go on to another job once its first has ended starts none.
    Fake(Listing);
    jar->Hold(1);
    ShowWindow();
    main->WriteFile(main->ArgsFile, " l \"C:\\x.j\"");
    CloseByTheCloseBoxDuringTheJob();
    EXPECT_FALSE(main->Execute(main->Jar32CommandLine(), main->TempFolder, false));
    EXPECT_FALSE(main->Execute(main->Jar32CommandLine(), main->TempFolder, false));
    main->Done();
    EXPECT_EQ(1u, jar->Runs().size());
    EXPECT_FALSE(main->IsRunning());
    Application->ProcessMessages();
    EXPECT_FALSE(main->Visible.Get());
    // Shown again (as a test may), the window runs jobs as before.
    ShowWindow();
    main->MakeTempFiles();
    main->WriteFile(main->ArgsFile, " l \"C:\\x.j\"");
    EXPECT_TRUE(main->Execute(main->Jar32CommandLine(), main->TempFolder, false));
    main->Done();
    EXPECT_EQ(2u, jar->Runs().size());
}

} // namespace
