// Adding dropped and pasted files: real drops on the main window and real Ctrl+V presses with a
// file list on the clipboard, the drag-and-drop add dialog confirmed by the scripted user, and the
// argument line and list file each road hands the archiver (read byte for byte by the recording
// fakejar32): the tables' switches, span, recurse, -y by the console setting and never for the
// paste, full names and name parts, folders with "\*", the working folder and the last add folder.
// Then the ".j" drop that opens instead, the relisting, the current archive changed even when the
// job fails, refusals, unwritable job files, drops during a job or a dialog, and with the real
// jar32 what lands in the archive.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/TPZExec_unit.h"
#include "dialogs/AddDialog2_unit.h"
#include "dialogs/DeleteDialog_unit.h"
#include "dialogs/ExtractDialog_unit.h"
#include "mainwin/filedrag.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/archive/fakejar32.h"
#include "tests/archive/job_fixture.h"
#include "tests/mainwin/main_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::FakeJar32;
using kvtest::ReadText;
using kvtest::WriteText;
using listingtest::Linux;
using listingtest::Row;
using listingtest::Win;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

const char* const Dialog = "Drag & Drop Add dialog";
const std::string FatalQuestion = "A fatal error has happened !\nDo you want to see the Jar32 output ?";

// A listing of one member, as jar32 writes it.
const std::string OneMember = "JAR32 test\n***\n***\nAnalyzing\n\nRoot directory\nh\n-\n"
                              "         5  a---   2001-05-17 13:45:10  new.txt\n\n"
                              "Total files: 1\nTotal bytes: 5\nRatio (packed/full) = 80%\n";

QByteArray UriOf(const fs::path& p)
{
    return QUrl::fromLocalFile(QString::fromStdString(p.string())).toEncoded();
}

// A clipboard whose file list is gone after it was read once: what a clipboard that changes between
// the paste's check and its read looks like.
class VanishingList : public QMimeData {
public:
    explicit VanishingList(QByteArray list) : list_(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& type) const override { return type == QStringLiteral("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (type != QStringLiteral("text/uri-list") || reads_++ > 0)
            return QByteArray();
        return list_;
    }

private:
    QByteArray list_;
    mutable int reads_ = 0;
};

class DropAddTest : public listingtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            if (const char* value = std::getenv(name))
                savedEnv.emplace_back(name, value);
            ::unsetenv(name);
        }
        AddDialog2 = new TAddDialog2(Application);
        ExtractDialog = new TExtractDialog(Application);
        DeleteDialog = new TDeleteDialog(Application);
        main->FirstActivate = false; // the window is shown for real key presses: set up here instead
        main->RunDirect = true;
        main->ShowConsole = false;
        main->FileDrag1->EnableDrop = true;
        src = work / "src";
        fs::create_directories(src / "sub");
        fs::create_directories(work / "other");
        fs::create_directories(work / "my archives");
        WriteText(src / "a.txt", "a");
        WriteText(src / "b b.txt", "bb");
        WriteText(src / "sub" / "c.txt", "c");
        WriteText(work / "other" / "d.txt", "d");
        archive = Win(work / "my archives" / "two words.j");
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        delete AddDialog2;
        AddDialog2 = nullptr;
        delete ExtractDialog;
        ExtractDialog = nullptr;
        delete DeleteDialog;
        DeleteDialog = nullptr;
        MainWindowTest::TearDown();
        for (const auto& [name, value] : savedEnv)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    FakeJar32& Fake(int exitCode = 0, const std::string& out = "")
    {
        fake.reset();
        fake = std::make_unique<FakeJar32>(root / ("fake-" + std::to_string(++fakes)));
        fake->Answer(out, exitCode);
        main->Jar32Path = FakeJar32::Program().c_str();
        return *fake;
    }

    // A real drop of these files on the main window, as the window system delivers it; true when
    // it was taken. The road it starts runs when the posted message is handled, before this returns.
    bool Drop(const std::vector<fs::path>& files, Qt::DropActions offered = Qt::CopyAction)
    {
        QMimeData data;
        FileUrls(data, files);
        return Drop(data, offered);
    }
    bool Drop(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction)
    {
        return DropOnWindow(data, offered, &lastDropAction);
    }
    // Files copied in a file manager: the GNOME list ("copy" or "cut") and the URI list.
    void CopyToClipboard(const std::vector<fs::path>& files, const char* verb = "copy")
    {
        auto* data = new QMimeData();
        QByteArray gnome = verb;
        QList<QUrl> urls;
        for (const fs::path& f : files) {
            gnome += "\n" + UriOf(f);
            urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
        }
        data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
        data->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Ctrl+V pressed in the member list.
    void PressCtrlV()
    {
        main->Visible = true;
        main->ListView->SetFocus();
        QTest::keyClick(main->ListView->Widget(), Qt::Key_V, Qt::ControlModifier);
        Application->ProcessMessages();
    }

    // The dialog, confirmed with Add after choose has set it up; the archive edit holds `archive`
    // unless choose changes it. What it showed is kept.
    void ExpectDialog(std::function<void(TAddDialog2&)> choose = nullptr, bool confirm = true)
    {
        script->ExpectModal(Dialog, [this, choose, confirm](TCustomForm&) {
            TAddDialog2& d = *AddDialog2;
            offeredName = d.FilenameEdit1->FileName.Get().str();
            offeredFolder = d.DirectoryEdit1->Text.Get().str();
            offeredInitialDir = d.FilenameEdit1->InitialDir.Get().str();
            offeredCount = d.Label6->Caption.Get().str();
            presets = {d.Action->ItemIndex, d.Compression->ItemIndex, d.Spandisksize->ItemIndex};
            d.FilenameEdit1->FileName = archive.c_str();
            if (choose)
                choose(d);
            (confirm ? d.AddBtn : d.CancelBtn)->Click();
        });
    }
    std::string ListFile() const { return main->ListFile.str(); }
    std::string Cwd(const fs::path& p) const { return fs::canonical(p).string(); }
    std::string TempCwd() const { return Cwd(Linux(main->TempFolder)); }
    std::string Tail() const { return Quoted(archive) + " @" + ListFile(); }
    std::string W(const fs::path& p) const { return Win(p); }

    fs::path src;
    std::string archive;
    std::unique_ptr<FakeJar32> fake;
    int fakes = 0;
    std::vector<std::pair<std::string, std::string>> savedEnv;
    std::string offeredName, offeredFolder, offeredInitialDir, offeredCount;
    std::vector<int> presets;
    Qt::DropAction lastDropAction = Qt::IgnoreAction;
};

// ---- the argument line and the list file --------------------------------------------------------

struct Line {
    const char* name;
    bool paste;
    bool showConsole;
    int action, compression;
    bool span;
    int spanSize;
    bool recurse;
    const char* switches; // up to the quoted archive name
};

class Lines : public DropAddTest, public ::testing::WithParamInterface<Line> {};

TEST_P(Lines, TheArgumentFileHoldsTheDialogsSwitchesInTheirOrder)
{
    const Line& c = GetParam();
    FakeJar32& jar = Fake(0, "jar32 said this\n");
    jar.AnswerRun(2, OneMember);
    main->ShowConsole = c.showConsole;
    ExpectDialog([&](TAddDialog2& d) {
        d.Action->ItemIndex = c.action;
        d.Compression->ItemIndex = c.compression;
        d.SpandiskBox->Checked = c.span;
        d.Spandisksize->ItemIndex = c.spanSize;
        d.RecurseFolders->Checked = c.recurse;
    });
    if (c.paste) {
        CopyToClipboard({src / "a.txt", src / "b b.txt"});
        PressCtrlV();
    } else {
        ASSERT_TRUE(Drop({src / "a.txt", src / "b b.txt"}));
    }
    const std::vector<FakeJar32::Run> runs = jar.Runs();
    ASSERT_EQ(2u, runs.size()) << "the add, then the listing";
    EXPECT_EQ(c.switches + Tail(), runs[0].args.value_or("<none>"));
    EXPECT_EQ(" " + Quoted(W(src / "a.txt")) + " " + Quoted(W(src / "b b.txt")),
              runs[0].list.value_or("<none>"));
    EXPECT_EQ(TempCwd(), runs[0].cwd) << "full names: the temporary folder";
    EXPECT_EQ(" l " + Quoted(archive), runs[1].args.value_or("<none>"));
    EXPECT_EQ(archive, main->CurrentArchive.str());
    EXPECT_EQ((std::vector<int>{0, 0, 1}), presets) << "Add, Best and 1440 kb chosen before each use";
    EXPECT_EQ(W(src) + "\\", main->LastAddFolder.str());
    EXPECT_EQ("2", offeredCount);
    EXPECT_FALSE(main->Running);
    EXPECT_EQ(crDefault, main->Cursor.Get()) << "the busy look has ended";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Lines,
    ::testing::Values(Line{"DropShown", false, true, 0, 0, false, 1, false, " a -m4 "},
                      Line{"DropHidden", false, false, 0, 0, false, 1, false, " a -m4  -y "},
                      Line{"DropEveryOption", false, false, 2, 3, true, 4, true, " m -m1 -va  -y -r "},
                      Line{"DropFreshenSpanned", false, true, 1, 1, true, 0, false, " f -m3 -v2880 "},
                      Line{"DropUpdateRecursing", false, true, 3, 2, false, 3, true, " u -m2 -r "},
                      Line{"PasteShown", true, true, 0, 0, false, 1, false, " a -m4 "},
                      Line{"PasteHiddenHasNoYes", true, false, 0, 0, false, 1, false, " a -m4 "},
                      Line{"PasteEveryOption", true, false, 2, 3, true, 2, true, " m -m1 -v720 -r "}),
    [](const ::testing::TestParamInfo<Line>& info) { return std::string(info.param.name); });

TEST_F(DropAddTest, TheDropsConsoleFollowsTheSettingThePastesIsAlwaysShown)
{
    // The jobs fail, so that no listing overwrites the output file before it is read.
    for (bool paste : {false, true}) {
        for (bool showConsole : {true, false}) {
            main->ShowConsole = showConsole;
            WriteText(Linux(main->OutputFile), "");
            Fake(2, "jar32 said this\n");
            ExpectDialog();
            const bool hidden = !paste && !showConsole;
            if (hidden)
                script->ExpectBox(mtError, {mbYes, mbNo}, FatalQuestion.c_str(), mrNo);
            else
                script->ExpectBox(mtError, {mbOK}, "A fatal error has happened !",
                                  mrOk); // no output to offer
            if (paste) {
                CopyToClipboard({src / "a.txt"});
                PressCtrlV();
            } else {
                ASSERT_TRUE(Drop({src / "a.txt"}));
            }
            // A hidden console's output lands in the output file; a shown one has its own.
            EXPECT_EQ(hidden ? "jar32 said this\n" : "", ReadText(Linux(main->OutputFile)))
                << "paste " << paste << ", console " << showConsole;
        }
    }
}

TEST_F(DropAddTest, WithoutFolderNamesTheNamePartsAreAddedInTheFolderOfTheEdit)
{
    for (bool paste : {false, true}) {
        FakeJar32& jar = Fake(0, OneMember);
        ExpectDialog([](TAddDialog2& d) { d.FolderNamesCheckBox->Checked = false; });
        if (paste) {
            CopyToClipboard({src / "a.txt", src / "sub"});
            PressCtrlV();
        } else {
            ASSERT_TRUE(Drop({src / "a.txt", src / "sub"}));
        }
        const FakeJar32::Run run = jar.Runs().at(0);
        // The folder test looks at the full name; the list holds the name part.
        EXPECT_EQ(" \"a.txt\" \"sub\\*\"", run.list.value_or("<none>")) << paste;
        EXPECT_EQ(Cwd(src), run.cwd) << paste;
        EXPECT_EQ(W(src) + "\\", offeredFolder) << "the first name's folder, with its backslash";
        EXPECT_EQ(W(src) + "\\", main->LastAddFolder.str());
    }
}

TEST_F(DropAddTest, AFolderIsListedWithAStarAndFullNamesRunInTheTemporaryFolder)
{
    FakeJar32& jar = Fake(0, OneMember);
    ExpectDialog();
    ASSERT_TRUE(Drop({src / "sub", src / "a.txt"}));
    const FakeJar32::Run run = jar.Runs().at(0);
    EXPECT_EQ(" " + Quoted(W(src / "sub") + "\\*") + " " + Quoted(W(src / "a.txt")),
              run.list.value_or("<none>"));
    EXPECT_EQ(TempCwd(), run.cwd);
}

TEST_F(DropAddTest, BareNamesThatTheWorkingFolderWouldNotFindAreListedByTheirFullNames)
{
    // The folder edit emptied: the job runs in the temporary folder, where a bare name would find
    // (and Move delete) whatever lies there under that name.
    WriteText(Linux(main->TempFolder) / "a.txt", "a namesake in the temporary folder");
    FakeJar32& jar = Fake(0, OneMember);
    ExpectDialog([](TAddDialog2& d) {
        d.FolderNamesCheckBox->Checked = false;
        d.DirectoryEdit1->Text = "";
        d.Action->ItemIndex = 2;
    });
    ASSERT_TRUE(Drop({src / "a.txt", src / "b b.txt"}));
    FakeJar32::Run run = jar.Runs().at(0);
    EXPECT_EQ(" " + Quoted(W(src / "a.txt")) + " " + Quoted(W(src / "b b.txt")), run.list.value_or("<none>"));
    EXPECT_EQ(TempCwd(), run.cwd);
    EXPECT_EQ("", main->LastAddFolder.str());

    // Names from two folders: no one folder finds them all.
    FakeJar32& again = Fake(0, OneMember);
    ExpectDialog([](TAddDialog2& d) { d.FolderNamesCheckBox->Checked = false; });
    ASSERT_TRUE(Drop({src / "a.txt", work / "other" / "d.txt"}));
    run = again.Runs().at(0);
    EXPECT_EQ(" " + Quoted(W(src / "a.txt")) + " " + Quoted(W(work / "other" / "d.txt")),
              run.list.value_or("<none>"));
    EXPECT_EQ(Cwd(src), run.cwd) << "the folder the edit names";
}

TEST_F(DropAddTest, AFolderTypedAsALinuxPathIsTheWorkingFolder)
{
    FakeJar32& jar = Fake(0, OneMember);
    ExpectDialog([this](TAddDialog2& d) {
        d.FolderNamesCheckBox->Checked = false;
        d.DirectoryEdit1->Text = ("  \"" + src.string() + "\"  ").c_str();
    });
    ASSERT_TRUE(Drop({src / "a.txt"}));
    EXPECT_EQ(Cwd(src), jar.Runs().at(0).cwd);
    EXPECT_EQ(W(src), main->LastAddFolder.str());
}

TEST_F(DropAddTest, TheDialogOffersTheOpenArchiveOrElseTheFirstNamesFolder)
{
    Fake(0, OneMember);
    ExpectDialog();
    ASSERT_TRUE(Drop({src / "a.txt", src / "b b.txt", src / "sub"}));
    EXPECT_EQ(W(src) + "\\", offeredName) << "no archive open";
    EXPECT_EQ(W(src) + "\\", offeredInitialDir);
    EXPECT_EQ("3", offeredCount);
    ASSERT_TRUE(ArchiveItemsEnabled());
    ExpectDialog();
    ASSERT_TRUE(Drop({work / "other" / "d.txt"}));
    EXPECT_EQ(archive, offeredName) << "the open archive";
    EXPECT_EQ(W(work / "my archives") + "\\", offeredInitialDir);
    EXPECT_EQ("1", offeredCount);
}

TEST_F(DropAddTest, InBatchModeTheBatchFileHoldsTheCommandLineAndInDirectModeNothing)
{
    // The jobs fail, so that no listing sweeps the job files before they are read.
    for (bool paste : {false, true}) {
        for (bool direct : {false, true}) {
            FakeJar32& jar = Fake(2);
            main->RunDirect = direct;
            WriteText(Linux(main->BatchFile), "");
            const AnsiString batch = main->BatchFile;
            ExpectDialog();
            if (paste) {
                script->ExpectBox(mtError, {mbOK}, "A fatal error has happened !", mrOk);
                CopyToClipboard({src / "a.txt"});
                PressCtrlV();
            } else {
                script->ExpectBox(mtError, {mbYes, mbNo}, FatalQuestion.c_str(), mrNo);
                ASSERT_TRUE(Drop({src / "a.txt"}));
            }
            EXPECT_EQ(direct ? "" : Quoted(FakeJar32::Program()) + " @" + main->ArgsFile.str(),
                      ReadText(Linux(main->BatchFile)))
                << paste << direct;
            EXPECT_EQ(batch, main->BatchFile);
            EXPECT_EQ(1u, jar.Runs().size()) << paste << direct;
        }
    }
}

TEST_F(DropAddTest, NamesWithBlanksAndNamesThePathLayerEscapesReachTheListAsTheyAre)
{
    const fs::path odd = src / "what?\"q\" <x>|y:z*.txt";
    const fs::path latin = src / "r\xE9sum\xE9.txt";
    WriteText(odd, "odd");
    WriteText(latin, "latin");
    FakeJar32& jar = Fake(0, OneMember);
    ExpectDialog();
    // The Latin-1 name as a file manager writes its URL: its bytes percent-encoded.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 UriOf(odd) + "\r\n" + UriOf(src) + "/r%E9sum%E9.txt\r\n" + UriOf(src / "b b.txt") + "\r\n");
    ASSERT_TRUE(Drop(data));
    const std::string list = jar.Runs().at(0).list.value_or("<none>");
    EXPECT_EQ(" " + Quoted(W(odd)) + " " + Quoted(W(latin)) + " " + Quoted(W(src / "b b.txt")), list);
    EXPECT_EQ(std::string::npos, list.find("?\"q")) << "no quote of a name reaches the list";
    EXPECT_NE(std::string::npos, W(latin).find("\xEF\x83\xA9")) << "a byte that is not UTF-8 travels escaped";
}

// ---- the ".j" drop, the roads' ends ---------------------------------------------------------------

TEST_F(DropAddTest, OneDroppedJFileOpensItAndIsRemembered)
{
    for (const char* name : {"Backup.J", "small.j"}) {
        const fs::path file = work / name;
        WriteText(file, "an archive");
        FakeJar32& jar = Fake(0, OneMember);
        ASSERT_TRUE(Drop({file}));
        const FakeJar32::Run run = jar.Only();
        EXPECT_EQ(" l " + Quoted(W(file)), run.args.value_or("<none>")) << name;
        EXPECT_EQ(W(file), main->CurrentArchive.str());
        EXPECT_EQ(W(file), Recent().at(0));
        EXPECT_EQ(1u, Rows().size());
    }
}

TEST_F(DropAddTest, OtherDropsOfJFilesAreAdded)
{
    WriteText(work / "x.tar.j", "x");
    WriteText(work / "one.j", "1");
    WriteText(work / "two.j", "2");
    WriteText(work / "old.jar", "3");
    fs::create_directories(work / "x.j");
    const std::vector<std::vector<fs::path>> drops{
        {work / "x.tar.j"}, {work / "one.j", work / "two.j"}, {work / "old.jar"}};
    for (const std::vector<fs::path>& files : drops) {
        FakeJar32& jar = Fake(0, OneMember);
        ExpectDialog();
        ASSERT_TRUE(Drop(files));
        EXPECT_EQ(2u, jar.Runs().size()) << files[0];
        EXPECT_NE(std::string::npos, jar.Runs()[0].args->find(" a -m4 ")) << files[0];
    }
    // A folder named like an archive is opened like one: no regular file, so a new archive?
    FakeJar32& jar = Fake(0, OneMember);
    script->ExpectBox(mtConfirmation, {mbYes, mbNo},
                      ("File: \"" + W(work / "x.j") +
                       "\" doesn't exists!\nDo you want to make a new archive with this name ?")
                          .c_str(),
                      mrNo);
    ASSERT_TRUE(Drop({work / "x.j"}));
    EXPECT_TRUE(jar.Runs().empty());
    // A pasted ".j" file is added.
    FakeJar32& pasted = Fake(0, OneMember);
    ExpectDialog();
    CopyToClipboard({work / "one.j"});
    PressCtrlV();
    EXPECT_EQ(2u, pasted.Runs().size());
}

TEST_F(DropAddTest, AfterASuccessfulAddTheNewArchiveIsListedUnderItsName)
{
    AddRow("old.txt");
    main->CurrentArchive = Win(work / "old.j").c_str();
    FakeJar32& jar = Fake(0, OneMember);
    ExpectDialog();
    ASSERT_TRUE(Drop({src / "a.txt"}));
    ASSERT_EQ(2u, jar.Runs().size());
    EXPECT_EQ(archive, main->CurrentArchive.str());
    EXPECT_EQ("Kavrum 1.23 - " + archive, Title());
    ASSERT_EQ(1u, Rows().size());
    EXPECT_EQ("new.txt", Rows()[0].name);
    EXPECT_TRUE(ArchiveItemsEnabled());
}

TEST_F(DropAddTest, AFailedJobLeavesTheNewArchiveCurrentWithoutTheOldRows)
{
    for (bool paste : {false, true}) {
        AddRow("old.txt");
        SetPanels("1", "2", "3");
        WriteText(Linux(main->OutputFile), "");
        main->CurrentArchive = Win(work / "old.j").c_str();
        FakeJar32& jar = Fake(2, "jar32 said this\n");
        ExpectDialog();
        if (paste)
            script->ExpectBox(mtError, {mbOK}, "A fatal error has happened !", mrOk); // no output to offer
        else
            script->ExpectBox(mtError, {mbYes, mbNo}, FatalQuestion.c_str(), mrNo);
        if (paste) {
            CopyToClipboard({src / "a.txt"});
            PressCtrlV();
        } else {
            ASSERT_TRUE(Drop({src / "a.txt"}));
        }
        EXPECT_EQ(1u, jar.Runs().size()) << "nothing listed: the new archive's file is not there";
        EXPECT_EQ(archive, main->CurrentArchive.str()) << paste;
        EXPECT_TRUE(Rows().empty()) << "no row of the old archive under the new title";
        EXPECT_EQ((std::array<std::string, 3>{"", "", ""}), Panels());
        EXPECT_FALSE(main->Running);
        EXPECT_EQ(crDefault, main->Cursor.Get()) << paste;
        // A shown console has its own output; a hidden one lands in the output file.
        EXPECT_EQ(paste ? "" : "jar32 said this\n", ReadText(Linux(main->OutputFile))) << paste;
    }
    // When the chosen archive is there, its own rows come instead.
    WriteText(Linux(archive.c_str()), "an archive");
    AddRow("old.txt");
    main->CurrentArchive = Win(work / "old.j").c_str();
    FakeJar32& jar = Fake(2);
    jar.AnswerRun(2, OneMember);
    ExpectDialog();
    script->ExpectBox(mtError, {mbYes, mbNo}, FatalQuestion.c_str(), mrNo);
    ASSERT_TRUE(Drop({src / "a.txt"}));
    ASSERT_EQ(2u, jar.Runs().size());
    EXPECT_EQ(" l " + Quoted(archive), jar.Runs()[1].args.value_or("<none>"));
    ASSERT_EQ(1u, Rows().size());
    EXPECT_EQ("new.txt", Rows()[0].name);
}

TEST_F(DropAddTest, AListingThatFailsAfterThePasteStillEndsTheBusyLook)
{
    FakeJar32& jar = Fake(0, "no listing at all\n");
    AddRow("old.txt");
    main->CurrentArchive = Win(work / "old.j").c_str();
    ExpectDialog();
    script->ExpectBox(mtError, {mbOK}, "Error #1: ParseStrings(): File to small", mrOk);
    CopyToClipboard({src / "a.txt"});
    PressCtrlV();
    EXPECT_EQ(2u, jar.Runs().size());
    EXPECT_EQ(crDefault, main->Cursor.Get());
    EXPECT_EQ(crDefault, main->ListView->Cursor.Get());
    EXPECT_TRUE(Rows().empty()) << "the old archive's rows do not stay under the new title";
}

TEST_F(DropAddTest, ACancelledDialogChangesNothing)
{
    for (bool paste : {false, true}) {
        FakeJar32& jar = Fake();
        AddRow("old.txt");
        main->CurrentArchive = Win(work / "old.j").c_str();
        main->LastAddFolder = "C:\\before\\";
        ExpectDialog(nullptr, false);
        if (paste) {
            CopyToClipboard({src / "a.txt"});
            PressCtrlV();
        } else {
            ASSERT_TRUE(Drop({src / "a.txt"}));
        }
        EXPECT_TRUE(jar.Runs().empty());
        EXPECT_EQ(Win(work / "old.j"), main->CurrentArchive.str());
        EXPECT_EQ("C:\\before\\", main->LastAddFolder.str());
        EXPECT_EQ(1u, Rows().size());
        main->ListView->Items->Clear();
    }
}

TEST_F(DropAddTest, ATypedBoxTextIsRefusedAfterTheArchiveWasMadeCurrent)
{
    for (TComboBox* TAddDialog2::*box :
         {&TAddDialog2::Action, &TAddDialog2::Compression, &TAddDialog2::Spandisksize}) {
        FakeJar32& jar = Fake();
        main->ListFile = (main->TempFolder + "kvr-untouched.TMP").c_str();
        ExpectDialog([box](TAddDialog2& d) {
            d.SpandiskBox->Checked = true;
            (d.*box)->Text = "typed";
        });
        script->ExpectBox(mtError, {mbOK}, "Contact author, this can't happen", mrOk);
        CopyToClipboard({src / "a.txt"});
        PressCtrlV();
        EXPECT_TRUE(jar.Runs().empty());
        EXPECT_FALSE(fs::exists(Linux(main->ListFile))) << "nothing written";
        EXPECT_EQ(archive, main->CurrentArchive.str());
        EXPECT_EQ("Kavrum 1.23 - " + archive, Title());
        AddDialog2->SpandiskBox->Checked = false;
    }
}

TEST_F(DropAddTest, AJobFileThatCannotBeWrittenIsReportedAndNothingRuns)
{
    FakeJar32& jar = Fake();
    main->ListFile = (main->TempFolder + "missing\\list.TMP").c_str();
    ExpectDialog();
    script->ExpectBox(mtInformation, {mbOK}, AnsiString("Error opening: ") + main->ListFile, mrOk);
    ASSERT_TRUE(Drop({src / "a.txt"}));
    main->MakeTempFiles();
    main->BatchFile = (main->TempFolder + "missing\\batch.bat").c_str();
    main->RunDirect = false;
    ExpectDialog();
    script->ExpectBox(mtInformation, {mbOK}, AnsiString("Error opening: ") + main->BatchFile, mrOk);
    CopyToClipboard({src / "a.txt"});
    PressCtrlV();
    EXPECT_TRUE(jar.Runs().empty());
    EXPECT_FALSE(fs::exists(Linux(main->ArgsFile))) << "the argument file went with the failed batch file";
    EXPECT_EQ(crDefault, main->Cursor.Get());
}

// ---- the clipboard ----------------------------------------------------------------------------------

TEST_F(DropAddTest, TheClipboardsListIsReadFromEitherFormatOnlyForThisMachinesFiles)
{
    TStringList full, parts, extensions;
    int count = -1;
    EXPECT_FALSE(main->PasteFilesFromClipboard(&full, &parts, &extensions, count)) << "empty clipboard";
    QGuiApplication::clipboard()->setText("/etc/passwd");
    EXPECT_FALSE(main->PasteFilesFromClipboard(&full, &parts, &extensions, count)) << "text";

    const QByteArray local = UriOf(src);
    struct Case {
        const char* format;
        QByteArray list;
        std::vector<std::string> names;
    } cases[] = {
        {"x-special/gnome-copied-files",
         "copy\n" + local + "/a.txt\n" + local + "/sub",
         {W(src / "a.txt"), W(src / "sub")}},
        {"x-special/gnome-copied-files", "cut\n" + local + "/b%20b.txt", {W(src / "b b.txt")}},
        {"text/uri-list",
         "https://example.invalid/x\r\nfile://elsewhere" + local.mid(7) + "/a.txt\r\nfile://localhost" +
             local.mid(7) + "/r%E9sum%E9.txt\r\n",
         {W(src) + "\\r\xEF\x83\xA9sum\xEF\x83\xA9.txt"}},
    };
    for (const Case& c : cases) {
        auto* data = new QMimeData();
        data->setData(QString::fromLatin1(c.format), c.list);
        QGuiApplication::clipboard()->setMimeData(data);
        ASSERT_TRUE(main->PasteFilesFromClipboard(&full, &parts, &extensions, count)) << c.list.constData();
        std::vector<std::string> names;
        for (int i = 0; i < full.Count; ++i)
            names.push_back(AnsiString(full.Strings[i]).str());
        EXPECT_EQ(c.names, names) << c.list.constData();
        EXPECT_EQ(static_cast<int>(c.names.size()), count);
        EXPECT_EQ(AnsiString(ExtractFileName(full.Strings[0])), AnsiString(parts.Strings[0]));
    }
    EXPECT_EQ(AnsiString("txt"), AnsiString(extensions.Strings[0]));

    auto* remote = new QMimeData();
    remote->setData("x-special/gnome-copied-files", "copy\nsftp://host/tmp/a.txt");
    QGuiApplication::clipboard()->setMimeData(remote);
    EXPECT_FALSE(main->PasteFilesFromClipboard(&full, &parts, &extensions, count));
}

TEST_F(DropAddTest, AClipboardThatChangesBetweenCheckAndReadEndsThePasteSilently)
{
    FakeJar32& jar = Fake();
    QGuiApplication::clipboard()->setMimeData(new VanishingList(UriOf(src / "a.txt") + "\r\n"));
    PressCtrlV(); // no dialog, no box: the script fails on any
    EXPECT_TRUE(jar.Runs().empty());
}

TEST_F(DropAddTest, ACutIsAddedAsACopyTheFilesAndTheClipboardStay)
{
    // The real jar32 with Move would remove the files; a cut asks for no such thing.
    main->Jar32Path = "c:\\jar\\jar32.exe";
    CopyToClipboard({src / "a.txt", src / "sub"}, "cut");
    const QByteArray before =
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-special/gnome-copied-files"));
    ExpectDialog([](TAddDialog2& d) { d.RecurseFolders->Checked = true; });
    PressCtrlV();
    EXPECT_TRUE(fs::exists(src / "a.txt"));
    EXPECT_TRUE(fs::exists(src / "sub" / "c.txt"));
    EXPECT_EQ(before,
              QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-special/gnome-copied-files")));
    std::vector<std::string> names;
    for (const Row& r : Rows())
        names.push_back(r.folder + r.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"\\a.txt", "sub\\c.txt"}), names);
}

// ---- what reaches the handlers, and when nothing may -------------------------------------------------

TEST_F(DropAddTest, BothPasteItemsAndCtrlVReachThePaste)
{
    CopyToClipboard({src / "a.txt"});
    for (TMenuItem* item : {main->PasteAdd1, main->PasteFiles1}) {
        FakeJar32& jar = Fake(0, OneMember);
        ExpectDialog();
        item->Click();
        EXPECT_EQ(2u, jar.Runs().size()) << item->Caption.Get().str();
    }
    EXPECT_EQ(AnsiString("&Paste Files..."), main->PasteAdd1->Caption.Get());
    EXPECT_EQ(AnsiString("Paste Files"), main->PasteFiles1->Caption.Get());
    FakeJar32& jar = Fake(0, OneMember);
    ExpectDialog();
    PressCtrlV();
    EXPECT_EQ(2u, jar.Runs().size());
}

TEST_F(DropAddTest, AMoveOfferedIsTakenAsACopy)
{
    Fake(0, OneMember);
    ExpectDialog();
    ASSERT_TRUE(Drop({src / "a.txt"}, Qt::MoveAction | Qt::CopyAction));
    EXPECT_EQ(Qt::CopyAction, lastDropAction);
    EXPECT_TRUE(fs::exists(src / "a.txt"));
}

TEST_F(DropAddTest, NoDropIsTakenWhileTheExtractOrDeleteDialogOrABoxIsOpen)
{
    FakeJar32& jar = Fake();
    AddRow("a.txt");
    main->CurrentArchive = archive.c_str();
    main->SetButtonsTo(true);
    std::vector<bool> taken;
    script->ExpectModal("Extract dialog", [&](TCustomForm&) {
        taken.push_back(Drop({src / "a.txt"}));
        ExtractDialog->CancelBtn->Click();
    });
    main->ExtractBtnClick(nullptr);
    script->ExpectModal("Delete what ?", [&](TCustomForm&) {
        taken.push_back(Drop({src / "a.txt"}));
        DeleteDialog->CancelBtn->Click();
    });
    main->DeleteBtnClick(nullptr);
    EXPECT_EQ((std::vector<bool>{false, false}), taken);
    EXPECT_EQ(0, main->FileDrag1->FileCount);

    // A real message box of the desktop's own service.
    script.reset();
    bool takenDuringBox = true;
    QTimer::singleShot(0, [&] {
        takenDuringBox = Drop({src / "a.txt"});
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    MessageDlg("A question", mtInformation, TMsgDlgButtons{mbOK}, 0);
    script = std::make_unique<TScriptedDialogs>();
    EXPECT_FALSE(takenDuringBox);
    EXPECT_EQ(0, main->FileDrag1->FileCount);
    EXPECT_TRUE(jar.Runs().empty());
}

TEST_F(DropAddTest, ADropDuringAJobOnlyRefillsTheLists)
{
    kvtest::Gate gate(root, 0);
    auto* recorder = new kvtest::TRecorder(Application);
    bool actedWhileRunning = false;
    bool taken = false;
    recorder->OnKick = [&](const TMessage&) {
        if (gate.Opened())
            return;
        if (!gate.Ready()) {
            if (main->IsRunning())
                recorder->Kick();
            return;
        }
        actedWhileRunning = main->IsRunning();
        taken = Drop({src / "a.txt", src / "b b.txt"}); // no dialog may show: the script fails on one
        gate.Open();
    };
    recorder->Kick();
    const bool ok = main->Execute(AnsiString(gate.CommandLine()), main->TempFolder, false);
    main->Done();
    delete recorder;
    EXPECT_TRUE(ok);
    EXPECT_TRUE(actedWhileRunning);
    EXPECT_TRUE(taken);
    EXPECT_EQ(2, main->FileDrag1->FileCount);
    EXPECT_EQ(W(src / "b b.txt"), AnsiString(main->FileDrag1->NameWithPath->Strings[1]).str());
}

// ---- with jar32 -----------------------------------------------------------------------------------------

TEST_F(DropAddTest, Jar32AddsTheDroppedFilesAndTheListingShowsThem)
{
    ExpectDialog([](TAddDialog2& d) { d.RecurseFolders->Checked = false; });
    ASSERT_TRUE(Drop({src / "a.txt", src / "b b.txt", src / "sub"}));
    std::vector<std::string> names;
    for (const Row& r : Rows())
        names.push_back(r.folder + r.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"\\a.txt", "\\b b.txt", "sub\\c.txt"}), names);
    EXPECT_EQ("Kavrum 1.23 - " + archive, Title());
    EXPECT_EQ("3", AnsiString(Panels()[0].c_str()).Trim().str()) << "three files";
}

} // namespace
