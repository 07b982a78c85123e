// TRzDirectoryListBox and TRzDriveComboBox on a private prefix: moving makes the folder the
// process's current folder and reports every move; failures raise EInOutError; the drive picker
// runs OnChange when its drive is set from code and moves its folder list.
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <fstream>
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/components/RzFilSys.h"
#include "platform/vcl/Testing.h"

namespace {

// The tests drive a folder list, and in the last one a drive picker tied to it, over folders made
// in a private prefix. After a move they compare three things that must agree: the list's
// Directory, the process's current folder and the moves recorded by the OnChange handler. Moves
// come from code, from list entries or from the picker, and a failed one must leave the state as
// it was.
class RzFilSysTest : public PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        dir = new TRzDirectoryListBox(form.get());
        dir->Parent = form.get();
        // Reads Directory inside the handler, so a recorded move also proves that the new folder
        // was already in place when OnChange ran.
        dir->OnChange = [this](TObject*) { moves.push_back(dir->Directory.Get().str()); };
    }
    void TearDown() override
    {
        // The form owns the list, so it goes first, while the prefix still exists and before the
        // members its handler uses.
        form.reset();
        PrefixTest::TearDown();
    }
    std::unique_ptr<TForm> form;
    TRzDirectoryListBox* dir = nullptr;
    std::vector<std::string> moves;
};

TEST_F(RzFilSysTest, MovingMakesTheFolderCurrentAndReportsEveryMove)
{
    MakeFolder("data/sub");
    MakeFolder("data/Alpha");
    struct Case {
        const char* given;
        const char* shown;
    };
    // The shown form has an upper-case drive letter, no trailing backslash except at a root, and
    // ".." resolved: "C:\data\sub\..\sub" becomes "C:\data\sub".
    for (Case c : {Case{"C:\\data\\", "C:\\data"}, Case{"c:\\data", "C:\\data"}, Case{"C:\\", "C:\\"},
                   Case{"C:\\data\\sub\\..\\sub", "C:\\data\\sub"}}) {
        dir->Directory = c.given;
        EXPECT_EQ(dir->Directory.Get(), c.shown) << c.given;
        EXPECT_EQ(win32::CurrentDirectory(), c.shown) << c.given;
    }
    EXPECT_EQ(moves, (std::vector<std::string>{"C:\\data", "C:\\data", "C:\\", "C:\\data\\sub"}))
        << "the same folder again is reported again";
    EXPECT_EQ(dir->Drive, 'C');
}

TEST_F(RzFilSysTest, EntriesRunFromTheRootDownAndThenTheFoldersInside)
{
    MakeFolder("data/sub");
    MakeFolder("data/Alpha");
    dir->Directory = "C:\\data";
    // Two levels of path, the root and data itself, plus two subfolders make 4. Alpha is listed
    // before sub although it was created later.
    ASSERT_EQ(dir->EntryCount(), 4);
    EXPECT_EQ(dir->EntryPath(0), "C:\\");
    EXPECT_EQ(dir->EntryPath(1), "C:\\data");
    EXPECT_EQ(dir->EntryPath(2), "C:\\data\\Alpha");
    EXPECT_EQ(dir->EntryPath(3), "C:\\data\\sub");
    dir->OpenEntry(3);
    EXPECT_EQ(dir->Directory.Get(), "C:\\data\\sub");
    dir->OpenEntry(0);
    EXPECT_EQ(win32::CurrentDirectory(), "C:\\");
}

TEST_F(RzFilSysTest, TheUserOpensEntriesByDoubleClickOrEnterAndSeesFailures)
{
    MakeFolder("data/sub");
    MakeFolder("data/gone");
    dir->Directory = "C:\\data";
    auto* list = qobject_cast<QListWidget*>(dir->Widget());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4); // C:\, data, gone, sub
    EXPECT_EQ(list->item(3)->data(Qt::AccessibleTextRole).toString(), "C:\\data\\sub");
    emit list->itemDoubleClicked(list->item(3));
    EXPECT_EQ(dir->Directory.Get(), "C:\\data\\sub");
    // The list was rebuilt for sub, but row 1 is still data, one level below the root, so Enter
    // moves up.
    list->setCurrentRow(1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(dir->Directory.Get(), "C:\\data");
    // A folder that went away meanwhile: the error box, and the list stays.
    std::filesystem::remove(std::filesystem::path(prefix_) / "drive_c/data/gone");
    // The script has to be in place before the double click, since the error box opens during that
    // signal. Row 2 still names the removed folder because the list has not been refreshed.
    TScriptedDialogs script;
    script.ExpectBox(mtError, TMsgDlgButtons{mbOK},
                     "Cannot open folder \"C:\\data\\gone\": No such file or directory", mrOk);
    emit list->itemDoubleClicked(list->item(2));
    EXPECT_TRUE(script.Done()) << (script.Seen().empty() ? "" : script.Seen().back().c_str());
    EXPECT_EQ(dir->Directory.Get(), "C:\\data");
    EXPECT_EQ(win32::CurrentDirectory(), "C:\\data");
}

TEST_F(RzFilSysTest, AFolderThatCannotBeReachedRaisesAndStays)
{
    MakeFolder("data");
    std::filesystem::path file = std::filesystem::path(prefix_) / "drive_c/data/file.txt";
    {
        std::ofstream(file) << "x";
    }
    dir->Directory = "C:\\data";
    // Drops the report of the successful move above, so the final check counts only what the
    // failing ones add.
    moves.clear();
    for (const char* bad : {"C:\\missing", "C:\\data\\file.txt", "Q:\\", ""}) {
        EXPECT_THROW(dir->Directory = bad, EInOutError) << bad;
        EXPECT_EQ(dir->Directory.Get(), "C:\\data") << bad;
        EXPECT_EQ(win32::CurrentDirectory(), "C:\\data") << bad;
    }
    EXPECT_TRUE(moves.empty());
}

TEST_F(RzFilSysTest, DrivePickerListsDrivesAndSettingItRunsOnChange)
{
    auto* drives = new TRzDriveComboBox(form.get());
    drives->Parent = form.get();
    drives->TextCase = tcUpperCase;
    // One assignment links both ways: the list learns its picker, and later moves in either one
    // show in the other.
    drives->DirList = dir;
    EXPECT_EQ(dir->DriveCombo.Get(), drives);
    std::vector<std::string> texts;
    for (int i = 0; i < drives->ItemCount(); ++i)
        texts.push_back(drives->ItemText(i).str());
    EXPECT_EQ(texts, (std::vector<std::string>{"C:", "Z:"}));
    MakeFolder("data");
    dir->Directory = "C:\\data";
    EXPECT_EQ(drives->Drive, 'C');
    int changes = 0;
    drives->OnChange = [&](TObject*) { ++changes; };
    // A lower-case letter is accepted and reads back as 'Z'. The list follows to that drive, and
    // OnChange runs once.
    drives->Drive = 'z';
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(drives->Drive, 'Z');
    EXPECT_EQ(dir->Drive, 'Z');
    EXPECT_EQ(dir->Directory->SubString(1, 2), "Z:");
    // Back to C: returns to the folder that drive kept.
    drives->Drive = 'C';
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(dir->Directory.Get(), "C:\\data");
    drives->Drive = 'C';
    EXPECT_EQ(changes, 2) << "no change, no OnChange";
    // A folder on another drive set in the list shows in the picker without OnChange.
    dir->Directory = "Z:\\";
    EXPECT_EQ(drives->Drive, 'Z');
    EXPECT_EQ(changes, 2);
    drives->TextCase = tcLowerCase;
    // The new case applies to entries already listed, with no need to fill the picker again.
    EXPECT_EQ(drives->ItemText(0), "c:");
}

} // namespace
