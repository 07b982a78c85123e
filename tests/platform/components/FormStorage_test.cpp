// TFormStorage: the placement and the tool-bar layout kept under HKEY_CURRENT_USER
// "Software\<program>\<form>", saved when the form is hidden, restored when it is first shown.
#include <QApplication>
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/components/FormStorage.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/Registry.h"

namespace {

// Each test builds the same small window, a form with a tool bar of three items and a storage
// component, and checks what passes between it and the registry. Showing the form reads the stored
// values and hiding it writes them, so the tests either seed the key before Show or read it after
// Hide. The registry in the test's prefix is all that links one window to the next.
class FormStorageTest : public PrefixTest {
protected:
    struct Window {
        std::unique_ptr<TForm> form;
        TFormStorage* storage;
        TSpeedBar* bar;
    };
    Window Make()
    {
        Window w;
        w.form = std::make_unique<TForm>(nullptr);
        w.form->Name = "Main";
        w.form->SetBounds(10, 20, 498, 422);
        w.bar = new TSpeedBar(w.form.get());
        w.bar->Name = "SpeedBar1";
        w.bar->Parent = w.form.get();
        int s = w.bar->AddSection("Actions");
        for (const char* c : {"New", "Open", "Add"}) {
            auto* item = new TSpeedItem(w.form.get());
            item->BtnCaption = c;
            w.bar->AddItem(s, item);
        }
        w.storage = new TFormStorage(w.form.get());
        // The 480 is narrower than the design width of 498 and the 600 that the restart test saves
        // and gets back, so it must not cap a restored width.
        w.storage->MinMaxInfo.MaxSizeWidth = 480;
        w.storage->MinMaxInfo.MaxSizeHeight = 640;
        return w;
    }
    // Derives the program part of the key from the running executable: a name like "x.exe" has 5
    // characters, less 4 for the extension, which leaves "x". Renaming the test binary breaks the
    // literal check in the first test.
    static AnsiString Program()
    {
        AnsiString name = ExtractFileName(Application->ExeName);
        AnsiString ext = ExtractFileExt(name);
        return ext.IsEmpty() ? name : name.SubString(1, name.Length() - ext.Length());
    }
};

TEST_F(FormStorageTest, KeyIsSoftwareProgramAndForm)
{
    Window w = Make();
    EXPECT_EQ(w.storage->KeyPath(), "Software\\" + Program() + "\\Main");
    EXPECT_EQ(Program(), "FormStorage_test");
}

TEST_F(FormStorageTest, PlacementAndLayoutSurviveARestart)
{
    {
        Window w = Make();
        w.form->Show();
        QApplication::processEvents();
        // Size and layout change only after Show, because the first showing restores stored values
        // and would replace anything set earlier.
        w.form->SetBounds(30, 40, 600, 500);
        w.bar->RestoreLayout("2:1,0:0,1:1");
        w.form->Hide();
        QApplication::processEvents();
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\" + Program() + "\\Main", false));
    EXPECT_EQ(reg.ReadInteger("Width"), 600);
    EXPECT_EQ(reg.ReadInteger("Height"), 500);
    EXPECT_EQ(reg.ReadInteger("WindowState"), 0);
    EXPECT_EQ(reg.ReadString("SpeedBar1.Layout"), "2:1,0:0,1:1");
    reg.CloseKey();

    Window again = Make();
    again.form->Show();
    QApplication::processEvents();
    EXPECT_EQ(again.form->Width, 600);
    EXPECT_EQ(again.form->Height, 500);
    EXPECT_EQ(again.bar->SaveLayout(), "2:1,0:0,1:1");
}

TEST_F(FormStorageTest, NothingStoredKeepsTheDesignAndBadValuesAreSkipped)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\" + Program() + "\\Main", true));
        reg.WriteString("Width", "wide"); // wrong type
        reg.WriteInteger("Height", 300);
        reg.WriteInteger("SpeedBar1.Layout", 5); // wrong type
    }
    Window w = Make();
    w.form->Show();
    QApplication::processEvents();
    EXPECT_EQ(w.form->Width, 498);
    EXPECT_EQ(w.form->Height, 300);
    EXPECT_EQ(w.bar->SaveLayout(), "0:1,1:1,2:1");
}

TEST_F(FormStorageTest, AFormNeverShownOverwritesNothing)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\" + Program() + "\\Main", true));
        reg.WriteInteger("Width", 700);
    }
    {
        // The form holds its design width of 498 but was never shown, so even a direct save must
        // leave the stored 700 alone.
        Window w = Make();
        w.storage->SaveFormPlacement();
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\" + Program() + "\\Main", false));
    EXPECT_EQ(reg.ReadInteger("Width"), 700);
}

} // namespace
