// The drag-and-drop add dialog: its controls as designed, what Execute presets and hands back, the
// archive name it refuses ("No file specified !" with Retry and Cancel, on every way of closing),
// the two buttons that run the archive edit's file dialog and its title, the handlers of the
// action box and the two check boxes, and what stays from one use to the next. Real clicks and
// keys go through QTest while the dialog is shown.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/AddDialog2_unit.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const NoFile = "No file specified !";

// A click where the user clicks: on a check box's mark, else in the middle.
void Click(TControl* control)
{
    QWidget* widget = control->Widget();
    const bool mark = dynamic_cast<TCheckBox*>(control) != nullptr;
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      mark ? QPoint(6, widget->height() / 2) : widget->rect().center());
}

void Key(TWinControl* control, Qt::Key key)
{
    control->SetFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(control->Widget(), &press);
}

// Types text into an edit as the user would, over what it holds.
void Type(TCustomEdit* edit, const std::string& text)
{
    auto* line = qobject_cast<QLineEdit*>(edit->Widget());
    ASSERT_NE(nullptr, line);
    edit->SetFocus();
    line->selectAll();
    QTest::keyClicks(line, QString::fromStdString(text));
}

// Picks item index of a drop-down box as the user does: a click on it in the opened list.
void Pick(TComboBox* box, int index)
{
    QComboBox* combo = box->Box();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QCoreApplication::processEvents();
}

class AddDialog2Test : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        Application->Initialize();
        dialog = std::make_unique<TAddDialog2>(Application);
    }
    void TearDown() override
    {
        dialog.reset();
        PrefixTest::TearDown();
    }

    // One step the user takes while the dialog is up: acts on the shown dialog, or answers the
    // box "No file specified !".
    struct Step {
        std::function<void(TAddDialog2&)> user;
        int boxAnswer = mrNone;
    };
    static Step Answer(int answer) { return Step{nullptr, answer}; }

    // One use of the dialog: Execute with these values, then the steps in order (the dialog shows
    // again after a box that kept it open).
    bool Use(const AnsiString& archive, const AnsiString& folder, int count, const std::vector<Step>& steps)
    {
        TScriptedDialogs script;
        for (const Step& step : steps) {
            if (!step.user) {
                script.ExpectBox(mtError, {mbCancel, mbRetry}, NoFile, step.boxAnswer);
                continue;
            }
            script.ExpectModal("Drag & Drop Add dialog", [this, user = step.user](TCustomForm& form) {
                EXPECT_EQ(&form, dialog.get());
                shownCount = dialog->Label6->Caption.Get().str();
                shownName = dialog->FilenameEdit1->FileName.Get().str();
                user(*dialog);
            });
        }
        const bool cancelled = dialog->Execute(archive, folder, count);
        EXPECT_TRUE(script.Done()) << script.Report();
        EXPECT_EQ(cancelled, dialog->Cancelled);
        EXPECT_FALSE(dialog->Visible.Get());
        return cancelled;
    }
    bool Use(const AnsiString& archive, const AnsiString& folder, int count,
             std::function<void(TAddDialog2&)> user)
    {
        return Use(archive, folder, count, std::vector<Step>{Step{std::move(user)}});
    }
    static void PressAdd(TAddDialog2& d) { Click(d.AddBtn); }

    std::unique_ptr<TAddDialog2> dialog;
    std::string shownCount, shownName;
};

TEST_F(AddDialog2Test, IsBuiltAsDesigned)
{
    TAddDialog2& d = *dialog;
    EXPECT_EQ(AnsiString("Drag & Drop Add dialog"), d.Caption.Get());
    EXPECT_EQ(bsDialog, d.BorderStyle.Get());
    EXPECT_EQ(poScreenCenter, d.Position.Get());
    EXPECT_EQ(285, d.ClientWidth.Get());
    EXPECT_EQ(366, d.ClientHeight.Get());
    EXPECT_TRUE(d.ArchiveName.IsEmpty());
    EXPECT_FALSE(d.Cancelled);

    EXPECT_EQ(AnsiString("Number of files dropped:"), d.Label5->Caption.Get());
    EXPECT_EQ(AnsiString("0"), d.Label6->Caption.Get());
    EXPECT_FALSE(d.Label6->AutoSize);
    for (TControl* inPanel : std::initializer_list<TControl*>{d.Label1, d.FilenameEdit1, d.NewBtn, d.OpenBtn})
        EXPECT_EQ(d.Panel1, inPanel->Parent.Get());
    EXPECT_EQ(AnsiString("Add to Archive:"), d.Label1->Caption.Get());
    EXPECT_TRUE(d.FilenameEdit1->FileName.Get().IsEmpty());
    EXPECT_EQ(AnsiString("Select an new/existing file"), d.FilenameEdit1->ButtonHint.Get());
    EXPECT_EQ(AnsiString("Jar files (*.j;*.jar)|*.j;*.jar|All files (*.*)|*.*"),
              d.FilenameEdit1->Filter.Get());
    EXPECT_EQ(AnsiString("New file/Open file"), d.FilenameEdit1->DialogTitle.Get());
    EXPECT_TRUE(d.FilenameEdit1->DialogOptions.Get().Contains(ofHideReadOnly));
    EXPECT_FALSE(d.FilenameEdit1->DialogOptions.Get().Contains(ofFileMustExist));
    EXPECT_EQ(AnsiString("&New..."), d.NewBtn->Caption.Get());
    EXPECT_EQ(AnsiString("&Open..."), d.OpenBtn->Caption.Get());
    EXPECT_EQ(AnsiString("&Add"), d.AddBtn->Caption.Get());
    EXPECT_EQ(mrOk, d.AddBtn->ModalResult.Get());
    EXPECT_FALSE(d.AddBtn->Default.Get());
    EXPECT_EQ(AnsiString("&Cancel"), d.CancelBtn->Caption.Get());
    EXPECT_TRUE(d.CancelBtn->Cancel.Get());
    EXPECT_EQ(mrCancel, d.CancelBtn->ModalResult.Get());

    struct Box {
        TLabel* label;
        const char* labelText;
        TComboBox* box;
        std::vector<std::string> items;
        const char* text;
        bool enabled;
    } boxes[] = {
        {d.Label2, "Action:", d.Action, {"Add", "Freshen", "Move", "Update"}, "Action", true},
        {d.Label3, "Compression:", d.Compression, {"Best", "Better", "Normal", "Fast"}, "Compression", true},
        {d.Label4,
         "Multiple disk spanning:",
         d.Spandisksize,
         {"    2880 kb", "    1440 kb", "      720 kb", "      360 kb ", "Autodetect"},
         "",
         false},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(AnsiString(b.labelText), b.label->Caption.Get());
        std::vector<std::string> items;
        for (int i = 0; i < b.box->Items->Count; ++i)
            items.push_back(AnsiString(b.box->Items->Strings[i]).str());
        EXPECT_EQ(b.items, items) << b.labelText; // blanks kept
        EXPECT_EQ(csDropDown, b.box->Style.Get()) << b.labelText;
        EXPECT_EQ(-1, b.box->ItemIndex.Get()) << b.labelText;
        EXPECT_EQ(AnsiString(b.text), b.box->Text.Get()) << b.labelText;
        EXPECT_EQ(b.enabled, b.box->Enabled.Get()) << b.labelText;
        EXPECT_EQ(b.enabled, b.label->Enabled.Get()) << b.labelText;
    }
    EXPECT_EQ(AnsiString("Span multiple disk"), d.SpandiskBox->Caption.Get());
    EXPECT_FALSE(d.SpandiskBox->Checked);
    EXPECT_EQ(AnsiString("Options"), d.GroupBox2->Caption.Get());
    for (TControl* inGroup :
         std::initializer_list<TControl*>{d.RecurseFolders, d.FolderNamesCheckBox, d.DirectoryEdit1})
        EXPECT_EQ(d.GroupBox2, inGroup->Parent.Get());
    EXPECT_EQ(AnsiString("Recurse folders"), d.RecurseFolders->Caption.Get());
    EXPECT_FALSE(d.RecurseFolders->Checked);
    EXPECT_EQ(AnsiString("Use Folder names"), d.FolderNamesCheckBox->Caption.Get());
    EXPECT_EQ(AnsiString("This will add with the full path"), d.FolderNamesCheckBox->Hint.Get());
    EXPECT_TRUE(d.FolderNamesCheckBox->Checked);
    EXPECT_EQ(AnsiString("DirectoryEdit1"), d.DirectoryEdit1->Text.Get());
    EXPECT_FALSE(d.DirectoryEdit1->Enabled);
    int lines = 1;
    const AnsiString hint = d.DirectoryEdit1->Hint.Get(); // the loop would outlive a temporary's text
    for (char c : hint.str())
        lines += c == '\n';
    EXPECT_EQ(3, lines) << "the folder edit's hint has three lines";
    EXPECT_GT(d.DirectoryEdit1->Hint.Get().Pos("Use Folder Names"), 0);

    // Every control lies inside the client area, and the two buttons below everything else.
    for (TControl* c : std::initializer_list<TControl*>{d.Label5, d.Label6, d.Panel1, d.Action, d.Compression,
                                                        d.SpandiskBox, d.Spandisksize, d.GroupBox2, d.AddBtn,
                                                        d.CancelBtn}) {
        EXPECT_GE(c->Left.Get(), 0);
        EXPECT_LE(c->Left.Get() + c->Width.Get(), 285);
        EXPECT_LE(c->Top.Get() + c->Height.Get(), 366);
    }
    EXPECT_GT(d.AddBtn->Top.Get(), d.GroupBox2->Top.Get() + d.GroupBox2->Height.Get());
}

TEST_F(AddDialog2Test, ExecutePresetsTheNameTheFileDialogsFolderAndTheCountAndHandsBackTheName)
{
    const std::string archive = "C:\\Arch\\new.j"; // need not exist
    bool sawFolder = false;
    EXPECT_FALSE(Use(archive.c_str(), "C:\\Arch\\", 3, [&](TAddDialog2& d) {
        EXPECT_EQ(AnsiString("C:\\Arch\\"), d.FilenameEdit1->InitialDir.Get());
        EXPECT_EQ(d.FilenameEdit1, d.ActiveControl.Get()) << "the archive edit has the focus";
        sawFolder = true;
        PressAdd(d);
    }));
    EXPECT_TRUE(sawFolder);
    EXPECT_EQ("3", shownCount);
    EXPECT_EQ(archive, shownName);
    EXPECT_EQ(AnsiString(archive.c_str()), dialog->ArchiveName);
}

TEST_F(AddDialog2Test, EnterConfirmsOnlyOnTheAddButtonEscCancels)
{
    bool stillShown = false;
    EXPECT_FALSE(Use("C:\\a.j", "C:\\", 1, [&](TAddDialog2& d) {
        // No button of the dialog is its default: Enter in the archive edit presses none.
        Key(d.FilenameEdit1, Qt::Key_Return);
        QCoreApplication::processEvents();
        stillShown = d.Visible && d.ModalResult == mrNone;
        Key(d.AddBtn, Qt::Key_Return);
    }));
    EXPECT_TRUE(stillShown) << "Enter in the archive edit closed the dialog";
    EXPECT_EQ(AnsiString("C:\\a.j"), dialog->ArchiveName);
    EXPECT_TRUE(Use("C:\\b.j", "C:\\", 1, [](TAddDialog2& d) { Key(d.FilenameEdit1, Qt::Key_Escape); }));
    EXPECT_EQ(AnsiString("C:\\a.j"), dialog->ArchiveName) << "a cancelled use keeps the last name";
}

TEST_F(AddDialog2Test, ANameWithoutAFolderIsRefusedRetryKeepsTheDialogCancelClosesIt)
{
    dialog->ArchiveName = "C:\\old.j";
    bool stillShown = false;
    const bool cancelled = Use("C:\\x.j", "C:\\", 2,
                               {Step{[](TAddDialog2& d) {
                                    Type(d.FilenameEdit1, "new.j");
                                    PressAdd(d);
                                }},
                                Answer(mrRetry), Step{[&](TAddDialog2& d) {
                                    stillShown = d.Visible;
                                    PressAdd(d);
                                }},
                                Answer(mrCancel)});
    EXPECT_TRUE(stillShown) << "Retry keeps the dialog open";
    EXPECT_TRUE(cancelled) << "Cancel closes it with the cancel result, although Add was pressed";
    EXPECT_EQ(AnsiString("C:\\old.j"), dialog->ArchiveName);
}

TEST_F(AddDialog2Test, AnEmptyNameIsAskedAboutAlsoOnCancelAndOnTheCloseBox)
{
    EXPECT_TRUE(Use("", "C:\\", 1, {Step{[](TAddDialog2& d) { Click(d.CancelBtn); }}, Answer(mrCancel)}));
    EXPECT_TRUE(Use("   ", "C:\\", 1, {Step{[](TAddDialog2& d) { d.Close(); }}, Answer(mrCancel)}));
    // Retry after Cancel keeps the dialog too; a good name then closes it as the button says.
    EXPECT_TRUE(
        Use("", "C:\\", 1,
            {Step{[](TAddDialog2& d) { Click(d.CancelBtn); }}, Answer(mrRetry), Step{[](TAddDialog2& d) {
                 Type(d.FilenameEdit1, "C:\\fine.j");
                 Click(d.CancelBtn);
             }}}));
}

TEST_F(AddDialog2Test, NamesWithAFolderPassAsTypedQuotesAroundThemDropAndQuotesInsideAreRefused)
{
    struct Case {
        const char* typed;
        const char* name; // nullptr: refused
    } cases[] = {
        {"C:\\Arch\\new.j", "C:\\Arch\\new.j"},
        {"C:new.j", "C:new.j"},                 // a drive colon is a folder part
        {"Z:\\home\\ann\\", "Z:\\home\\ann\\"}, // only a folder: offered when no archive is open
        {"  \"C:\\my arch\\a b.j\"  ", "C:\\my arch\\a b.j"},
        {"/tmp/x.j", "Z:\\tmp\\x.j"}, // a Linux path, through the drive table
        {"C:\\a\"b\\x.j", nullptr},   // a quote inside would end the quoted name
        {"\"C:\\a.j", nullptr},       // an unpaired quote stays and is refused
        {"\"\"C:\\a.j\"\"", nullptr}, // one pair only
    };
    for (const Case& c : cases) {
        dialog->ArchiveName = "unchanged";
        std::vector<Step> steps{Step{[&](TAddDialog2& d) {
            d.FilenameEdit1->FileName = c.typed;
            PressAdd(d);
        }}};
        if (!c.name)
            steps.push_back(Answer(mrCancel));
        const bool cancelled = Use("C:\\start.j", "C:\\", 1, steps);
        EXPECT_EQ(c.name == nullptr, cancelled) << c.typed;
        EXPECT_EQ(AnsiString(c.name ? c.name : "unchanged"), dialog->ArchiveName) << c.typed;
        if (c.name) {
            EXPECT_EQ(AnsiString(c.name), dialog->TypedArchiveName()) << c.typed;
        }
    }
}

TEST_F(AddDialog2Test, NewAndOpenRunTheEditsFileDialogAndItsTitleStaysOnlyWhenANameIsChosen)
{
    struct Case {
        TButton* TAddDialog2::*button;
        const char* title;
    } cases[] = {{&TAddDialog2::OpenBtn, "Open file"}, {&TAddDialog2::NewBtn, "New file"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(Use("C:\\start.j", "C:\\Arch\\", 1, [&](TAddDialog2& d) {
            TScriptedDialogs files;
            files.ExpectFile(std::nullopt, [&](const TOpenDialog& o) {
                EXPECT_EQ(AnsiString(c.title), o.Title);
                EXPECT_EQ(AnsiString("C:\\Arch\\"), o.InitialDir);
                EXPECT_EQ(AnsiString("Jar files (*.j;*.jar)|*.j;*.jar|All files (*.*)|*.*"), o.Filter);
                EXPECT_FALSE(o.Options.Contains(ofFileMustExist));
            });
            Click(d.*c.button);
            EXPECT_TRUE(files.Done()) << files.Report();
            EXPECT_EQ(AnsiString("New file/Open file"), d.FilenameEdit1->DialogTitle.Get()) << c.title;
            EXPECT_EQ(AnsiString("C:\\start.j"), d.FilenameEdit1->FileName.Get()) << "nothing chosen";

            files.ExpectFile(AnsiString("C:\\Arch\\chosen.j"));
            Click(d.*c.button);
            EXPECT_TRUE(files.Done()) << files.Report();
            EXPECT_EQ(AnsiString(c.title), d.FilenameEdit1->DialogTitle.Get());
            EXPECT_EQ(AnsiString("C:\\Arch\\chosen.j"), d.FilenameEdit1->FileName.Get());
            // The edit's own button runs the same dialog, under the title the last button left.
            files.ExpectFile(std::nullopt,
                             [&](const TOpenDialog& o) { EXPECT_EQ(AnsiString(c.title), o.Title); });
            d.FilenameEdit1->DoClick();
            EXPECT_TRUE(files.Done()) << files.Report();
            PressAdd(d);
        }));
        EXPECT_EQ(AnsiString("C:\\Arch\\chosen.j"), dialog->ArchiveName);
    }
}

TEST_F(AddDialog2Test, ThePickedActionNamesTheAddButtonATypedTextChangesNothing)
{
    EXPECT_FALSE(Use("C:\\a.j", "C:\\", 1, [](TAddDialog2& d) {
        Pick(d.Action, 2);
        EXPECT_EQ(2, d.Action->ItemIndex.Get());
        EXPECT_EQ(AnsiString("Move"), d.AddBtn->Caption.Get());
        d.Action->SetFocus();
        d.Action->Box()->lineEdit()->selectAll();
        QTest::keyClicks(d.Action->Box()->lineEdit(), QStringLiteral("Zip"));
        EXPECT_EQ(-1, d.Action->ItemIndex.Get());
        EXPECT_EQ(AnsiString("Move"), d.AddBtn->Caption.Get());
        Pick(d.Action, 3);
        EXPECT_EQ(AnsiString("Update"), d.AddBtn->Caption.Get());
        Pick(d.Action, 2);
        PressAdd(d);
    }));
    // Chosen from code (as the commands do before each use) the item runs no handler: the
    // caption stays from the last use.
    dialog->Action->ItemIndex = 0;
    EXPECT_FALSE(Use("C:\\a.j", "C:\\", 1, [](TAddDialog2& d) {
        EXPECT_EQ(AnsiString("Move"), d.AddBtn->Caption.Get());
        EXPECT_EQ(AnsiString("Add"), d.Action->Text.Get());
        PressAdd(d);
    }));
}

TEST_F(AddDialog2Test, TheCheckBoxesEnableTheirControlsAndKeepTheirStateFromUseToUse)
{
    EXPECT_FALSE(Use("C:\\a.j", "C:\\", 1, [](TAddDialog2& d) {
        Click(d.SpandiskBox);
        EXPECT_TRUE(d.SpandiskBox->Checked);
        EXPECT_TRUE(d.Spandisksize->Enabled);
        EXPECT_TRUE(d.Label4->Enabled);
        Click(d.SpandiskBox);
        EXPECT_FALSE(d.Spandisksize->Enabled);
        EXPECT_FALSE(d.Label4->Enabled);
        Click(d.SpandiskBox);

        Click(d.FolderNamesCheckBox);
        EXPECT_FALSE(d.FolderNamesCheckBox->Checked);
        EXPECT_TRUE(d.DirectoryEdit1->Enabled) << "unticking enables the folder edit";
        Click(d.FolderNamesCheckBox);
        EXPECT_FALSE(d.DirectoryEdit1->Enabled) << "ticking disables it again";
        Click(d.FolderNamesCheckBox);
        Click(d.RecurseFolders);
        PressAdd(d);
    }));
    EXPECT_FALSE(Use("C:\\a.j", "C:\\", 1, [](TAddDialog2& d) {
        EXPECT_TRUE(d.SpandiskBox->Checked);
        EXPECT_TRUE(d.Spandisksize->Enabled);
        EXPECT_FALSE(d.FolderNamesCheckBox->Checked);
        EXPECT_TRUE(d.DirectoryEdit1->Enabled);
        EXPECT_TRUE(d.RecurseFolders->Checked);
        PressAdd(d);
    }));
    // From code, as a click: the handler runs when the state changes.
    dialog->FolderNamesCheckBox->Checked = true;
    EXPECT_FALSE(dialog->DirectoryEdit1->Enabled);
    dialog->SpandiskBox->Checked = false;
    EXPECT_FALSE(dialog->Spandisksize->Enabled);
}

} // namespace
