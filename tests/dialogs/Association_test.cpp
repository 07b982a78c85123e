// The ".j" association from the configuration form: the five entries, made again, removed with
// its messages, "Delete Kavrum Registry Entries", the controls that drive it, and the desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/dialogs/config_fixture.h"
#include "tests/platform/vcl/desktop_tools.h"

namespace {

using namespace configtest;
namespace fs = std::filesystem;

class AssociationTest : public ConfigTest {
protected:
    static Stored Classes(const std::string& key, const std::string& name = "")
    {
        return StoredValue("HKEY_CLASSES_ROOT\\" + key, name);
    }
    bool Associated() const
    {
        return KeyExists("Software\\Classes\\.j") || KeyExists("Software\\Classes\\Kavrum");
    }
    fs::path Entry() const { return root / "xdg-data/applications/kavrum-open.desktop"; }
};

TEST_F(AssociationTest, TheFiveEntriesNameThisProgramAndLiveUnderTheUsersClasses)
{
    form->Associate_JarFile();
    const std::string program = Application->ExeName.Get().str();
    EXPECT_EQ(Str("Kavrum"), *Classes(".j"));
    EXPECT_EQ(Str(""), *Classes(".j\\ShellNew", "NullFile"));
    EXPECT_EQ(Str("Jar Archive"), *Classes("Kavrum"));
    EXPECT_EQ(Str(program + ",0"), *Classes("Kavrum\\DefaultIcon"));
    EXPECT_EQ(Str("\"" + program + "\" \"%1\""), *Classes("Kavrum\\Shell\\open\\command"));
    EXPECT_EQ(Str("Kavrum"), *StoredValue("Software\\Classes\\.j", ""))
        << "HKEY_CLASSES_ROOT is the user's classes";
    EXPECT_TRUE(script->Seen().empty()) << "nothing is reported";
}

TEST_F(AssociationTest, MadeAgainItLeavesTheSameEntriesAndDesktopFiles)
{
    form->Associate_JarFile();
    const std::string entry = kvtest::ReadText(Entry());
    const std::string mimeapps = kvtest::ReadText(root / "xdg-config/mimeapps.list");
    ASSERT_FALSE(entry.empty());
    EXPECT_TRUE(fs::exists(root / "xdg-data/icons/hicolor/48x48/apps/kavrum.png"))
        << "Kavrum's icon installed";
    EXPECT_TRUE(fs::exists(root / "xdg-data/icons/hicolor/scalable/apps/kavrum.svg"));
    form->Associate_JarFile();
    EXPECT_EQ(Str("Kavrum"), *Classes(".j"));
    EXPECT_EQ(entry, kvtest::ReadText(Entry()));
    EXPECT_EQ(mimeapps, kvtest::ReadText(root / "xdg-config/mimeapps.list"));
    EXPECT_EQ("[Default Applications]\napplication/x-kavrum=kavrum-open.desktop;\n", mimeapps);
}

TEST_F(AssociationTest, RemovedItTakesTheDesktopFilesAndTheIconAlong)
{
    form->Associate_JarFile();
    form->DisAssociate_JarFile();
    EXPECT_FALSE(Associated());
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(fs::exists(root / "xdg-data/mime/packages/kavrum.xml"));
    EXPECT_FALSE(fs::exists(root / "xdg-data/icons/hicolor/48x48/apps/kavrum.png"));
    EXPECT_FALSE(fs::exists(root / "xdg-config/mimeapps.list")) << "the file it made goes too";
}

TEST_F(AssociationTest, RemovingWhatIsNotThereGivesBothMessagesInOrder)
{
    ExpectPlain("Can't remove key: HKEY_CLASSES_ROOT\\.j");
    ExpectPlain("Can't remove key: HKEY_CLASSES_ROOT\\Kavrum");
    form->DisAssociate_JarFile();
}

TEST_F(AssociationTest, TheBoxSetsTheButtonAndTheButtonActsOnceByTheBox)
{
    form->Button3->Enabled = false;
    form->CheckBox4->Checked = false;
    EXPECT_EQ("Disassociate Now", form->Button4->Caption.Get().str());
    EXPECT_TRUE(form->Button4->Enabled.Get());
    EXPECT_TRUE(form->Button3->Enabled.Get());

    form->CheckBox4->Checked = true;
    EXPECT_EQ("Associate Now", form->Button4->Caption.Get().str());
    form->Button3->Enabled = false;
    form->Button4->Click();
    EXPECT_TRUE(Associated()) << "at once";
    EXPECT_FALSE(form->Button4->Enabled.Get());
    EXPECT_TRUE(form->CheckBox4->Checked.Get());
    EXPECT_FALSE(form->Button3->Enabled.Get()) << "the button enables no Save";

    form->CheckBox4->Checked = false;
    EXPECT_TRUE(form->Button4->Enabled.Get());
    form->Button4->Click();
    EXPECT_FALSE(Associated());
    EXPECT_FALSE(form->Button4->Enabled.Get());
    EXPECT_FALSE(form->CheckBox4->Checked.Get());
}

TEST_F(AssociationTest, AssociateNowThenOKAssociatesAgainAndUntickedOKLeavesItInPlace)
{
    PlantConfiguration();
    ExecuteAndPress(&TConfiguration::Button1, [&] {
        form->CheckBox4->Checked = true;
        form->Button4->Click();
        EXPECT_TRUE(Associated());
        // Changed behind the form's back, so that only the save can put it right.
        win32::hive::UserHive().Update([](win32::hive::Tree& tree) -> DWORD {
            tree.Find("HKEY_CLASSES_ROOT\\Kavrum")->SetValue("", win32::hive::Value::String("changed"));
            return ERROR_SUCCESS;
        });
    });
    EXPECT_EQ(Str("Jar Archive"), *Classes("Kavrum")) << "OK associates again";
    EXPECT_EQ(Dword(1), *Setting("Associate"));

    ExecuteAndPress(&TConfiguration::Button1, [&] { form->CheckBox4->Checked = false; });
    EXPECT_TRUE(Associated()) << "an unticked box removes nothing";
    EXPECT_EQ(Dword(0), *Setting("Associate"));
}

TEST_F(AssociationTest, DeletingAllEntriesAsksAndNoOrAClosedBoxChangesNothing)
{
    const char* question = "Are you sure, you want to delete all entries in the registry, made by Kavrum 1.2";
    PlantConfiguration();
    form->Associate_JarFile();
    for (int answer : {mrNo, mrCancel}) {
        script->ExpectBox(mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, question, answer);
        form->Button5->Click();
        EXPECT_TRUE(KeyExists(kSettings));
        EXPECT_TRUE(Associated());
    }
    script->ExpectBox(mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, question, mrYes);
    form->Button5->Click();
    EXPECT_FALSE(KeyExists("Software\\KAVRUM"));
    EXPECT_FALSE(Associated());
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_TRUE(KeyExists("Software\\Classes")) << "the user's classes stay";
    EXPECT_TRUE(form->Visible.Get() == false && form->CheckBox4->Checked.Get())
        << "the form keeps its values";

    script->ExpectBox(mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, question, mrYes);
    ExpectPlain("Can't remove key: HKEY_CLASSES_ROOT\\.j");
    ExpectPlain("Can't remove key: HKEY_CLASSES_ROOT\\Kavrum");
    ExpectPlain("Cannot remove key: HKEY_CURRENT_USER\\Software\\KAVRUM");
    form->Button5->Click();
}

TEST_F(AssociationTest, TheDesktopOpensAJFileWithKavrumOnlyWhileAssociated)
{
    if (!kvtest::HaveTool("gio"))
        GTEST_SKIP() << "gio is not on this machine";
    const fs::path file = root / "backup 2024.j";
    kvtest::WriteText(file, "some archive");
    EXPECT_NE("kavrum-open.desktop", kvtest::GioDefaultApplication(file));
    form->SaveSettings(); // the box is ticked: saving associates
    EXPECT_EQ("kavrum-open.desktop", kvtest::GioDefaultApplication(file));
    form->DisAssociate_JarFile();
    EXPECT_NE("kavrum-open.desktop", kvtest::GioDefaultApplication(file));
}

} // namespace
