// TFilenameEdit and TDirectoryEdit: the browse button opens the dialog through the dialog service
// and the choice lands in the edit.
#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "platform/components/ToolEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"

namespace {

// The form serves as owner of the edits and is never shown; the tests call DoClick or trigger the
// action, so no real mouse click is needed.
class ToolEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
    }
    std::unique_ptr<TForm> form;
};

TEST_F(ToolEditTest, FileDialogStartsInTheInitialFolderAndFillsTheEdit)
{
    auto* e = new TFilenameEdit(form.get());
    e->Parent = form.get();
    e->Filter = "Jar files (*.j;*.jar)|*.j;*.jar|All files (*.*)|*.*";
    e->DialogTitle = "Open file";
    e->InitialDir = "Z:\\home\\ann";
    e->ButtonHint = "Select an new/existing file";
    TScriptedDialogs script;
    // The first argument is the answer the dialog will give. The function sees the dialog as the
    // edit has set it up, which is where the passed-on properties can be checked.
    script.ExpectFile(AnsiString("Z:\\home\\ann\\backup.j"), [](const TOpenDialog& d) {
        EXPECT_EQ(d.Title, "Open file");
        EXPECT_EQ(d.InitialDir, "Z:\\home\\ann");
        EXPECT_EQ(d.Filter, "Jar files (*.j;*.jar)|*.j;*.jar|All files (*.*)|*.*");
    });
    // Expectations are used up in order, so the second browse gets this one; nullopt stands for a
    // cancelled dialog.
    script.ExpectFile(std::nullopt);
    e->DoClick();
    EXPECT_EQ(e->FileName.Get(), "Z:\\home\\ann\\backup.j");
    e->DoClick(); // cancelled: the text stays
    EXPECT_EQ(e->Text.Get(), "Z:\\home\\ann\\backup.j");
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(e->Dialog()->Title, "Open file");
}

TEST_F(ToolEditTest, WithoutInitialFolderTheDialogStartsAtTheEditsFolder)
{
    auto* e = new TFilenameEdit(form.get());
    // With InitialDir empty, the text is split at its last backslash: "c:\jar\" becomes the
    // dialog's folder and "jar32.exe" its file name.
    e->Text = "c:\\jar\\jar32.exe";
    TScriptedDialogs script;
    script.ExpectFile(AnsiString("c:\\jar\\jar.exe"), [](const TOpenDialog& d) {
        EXPECT_EQ(d.InitialDir, "c:\\jar\\");
        EXPECT_EQ(d.FileName, "jar32.exe");
    });
    e->DoClick();
    EXPECT_EQ(e->Text.Get(), "c:\\jar\\jar.exe");
    // The derived folder goes to the dialog only. Stored in the edit, it would count as a chosen
    // InitialDir from then on.
    EXPECT_EQ(e->InitialDir.Get(), "") << "the start folder is not kept";
    EXPECT_TRUE(script.Done());
}

TEST_F(ToolEditTest, TheBrowseButtonIsInTheEditWithItsHint)
{
    auto* e = new TFilenameEdit(form.get());
    // Only the part of the hint before the bar becomes the tooltip.
    e->ButtonHint = "Choose the work directory|more text";
    auto* line = qobject_cast<QLineEdit*>(e->Widget());
    ASSERT_NE(line, nullptr);
    // The button is an action inside the line edit, and the count is checked first because front()
    // on an empty list is undefined.
    ASSERT_EQ(line->actions().size(), 1);
    QAction* a = line->actions().front();
    EXPECT_EQ(a->toolTip(), "Choose the work directory");
    TScriptedDialogs script;
    script.ExpectFile(AnsiString("C:\\x.j"));
    // Triggering the action has to lead to the same dialog as DoClick does in the other tests.
    a->trigger();
    EXPECT_EQ(e->Text.Get(), "C:\\x.j");
    EXPECT_TRUE(script.Done());
}

TEST_F(ToolEditTest, DirectoryEditBrowsesForAFolder)
{
    auto* e = new TDirectoryEdit(form.get());
    e->InitialDir = "c:\\";
    e->DialogOptions = TSelectDirOpts{sdAllowCreate, sdPrompt};
    TScriptedDialogs script;
    script.ExpectFolder(AnsiString("c:\\windows\\temp"));
    // The second browse is cancelled, and the folder from the first has to stay in the edit.
    script.ExpectFolder(std::nullopt);
    e->DoClick();
    EXPECT_EQ(e->Text.Get(), "c:\\windows\\temp");
    e->DoClick();
    EXPECT_EQ(e->Text.Get(), "c:\\windows\\temp");
    EXPECT_TRUE(script.Done());
}

} // namespace
