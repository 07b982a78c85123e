// The entry point: the application's title and hint time, and the six forms made in their order,
// the first of them the main form. The message loop is asked to end before it starts, so the test
// sees the state the entry point leaves for the loop.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "app/kavrum.h"
#include "dialogs/AddDialog1_unit.h"
#include "dialogs/AddDialog2_unit.h"
#include "dialogs/Config_unit.h"
#include "dialogs/DeleteDialog_unit.h"
#include "dialogs/ExtractDialog_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

class EntryPointTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        Application->ResetForTesting();
        before = Application->ComponentCount;
    }
    void TearDown() override
    {
        // The six forms the entry point made; their global pointers are cleared with them.
        auto drop = [](auto*& form) {
            delete form;
            form = nullptr;
        };
        drop(AddDialog1);
        drop(Configuration);
        drop(AddDialog2);
        drop(DeleteDialog);
        drop(ExtractDialog);
        drop(Main);
        Application->ResetForTesting();
        Application->ShowMainForm = true;
        PrefixTest::TearDown();
    }
    int before = 0;
};

TEST_F(EntryPointTest, SetsTheTitleAndHintTimeAndMakesTheSixFormsInOrder)
{
    TScriptedDialogs script; // no box is expected
    Application->ShowMainForm = false;
    Application->Terminate(); // the loop ends at once
    EXPECT_EQ(0, WinMain());
    EXPECT_TRUE(script.Done()) << script.Report();

    EXPECT_EQ(AnsiString("Kavrum 1.23"), Application->Title.Get());
    EXPECT_EQ(10000, Application->HintHidePause.Get());

    struct Expected {
        TCustomForm* form;
        const std::type_info& type;
        const char* caption;
    };
    const Expected expected[] = {
        {Main, typeid(TMain), "Kavrum 1.23 - "},
        {ExtractDialog, typeid(TExtractDialog), "Extract dialog"},
        {DeleteDialog, typeid(TDeleteDialog), "Delete what ?"},
        {AddDialog2, typeid(TAddDialog2), "Drag & Drop Add dialog"},
        {Configuration, typeid(TConfiguration), "Folder Locations"},
        {AddDialog1, typeid(TAddDialog1), "Add dialog"},
    };
    ASSERT_EQ(before + 6, Application->ComponentCount.Get()) << "six forms, owned by the application";
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].caption);
        ASSERT_NE(nullptr, expected[i].form) << "its global pointer is set";
        EXPECT_EQ(static_cast<TComponent*>(expected[i].form), Application->Components[before + i])
            << "made in this place of the order";
        EXPECT_EQ(expected[i].type, typeid(*expected[i].form));
        EXPECT_EQ(AnsiString(expected[i].caption), expected[i].form->Caption.Get());
        EXPECT_FALSE(expected[i].form->Visible) << "nothing is shown before the loop";
    }
    EXPECT_EQ(static_cast<TCustomForm*>(Main), Application->MainForm.Get())
        << "the first form is the main form";
}

} // namespace
