// The extract dialog: its controls as designed, the choice preset from the selected count, the
// folder list and the destination edit it keeps equal, "->", the ways it closes, and what it keeps
// from one use to the next. Real clicks and keys go through QTest while the dialog is shown.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "dialogs/ExtractDialog_unit.h"
#include "platform/components/RzFilSys.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;

// What the user saw while the dialog was up.
struct Shown {
    bool all = false, sel = false, wild = false;
    bool selEnabled = false, wildCardEnabled = false;
    std::string fileBox, dirBox, wildCard;
    int checked() const { return int(all) + int(sel) + int(wild); }
};

// A click where the user clicks: on a check box's or radio button's mark, else in the middle.
void Click(TControl* control)
{
    QWidget* widget = control->Widget();
    const bool mark = dynamic_cast<TCheckBox*>(control) || dynamic_cast<TRadioButton*>(control);
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      mark ? QPoint(6, widget->height() / 2) : widget->rect().center());
}

void Key(TWinControl* control, Qt::Key key)
{
    control->SetFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(control->Widget(), &press);
}

class ExtractDialogTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        Application->Initialize();
        fs::create_directories(DriveC() / "data/sub");
        dialog = std::make_unique<TExtractDialog>(Application);
    }
    void TearDown() override
    {
        dialog.reset();
        PrefixTest::TearDown();
    }

    // One use of the dialog: Execute, with user acting on the shown dialog and closing it.
    bool Use(int selected, const AnsiString& folder, const std::function<void(TExtractDialog&)>& user)
    {
        TScriptedDialogs script;
        script.ExpectModal("Extract dialog", [&](TCustomForm& form) {
            EXPECT_EQ(&form, dialog.get());
            shown = Seen();
            user(*dialog);
        });
        const bool cancelled = dialog->Execute(selected, folder);
        EXPECT_TRUE(script.Done()) << script.Report();
        EXPECT_EQ(cancelled, dialog->Cancelled);
        EXPECT_FALSE(dialog->Visible.Get());
        return cancelled;
    }
    Shown Seen() const
    {
        Shown s;
        s.all = dialog->AllFiles->Checked;
        s.sel = dialog->SelFiles->Checked;
        s.wild = dialog->WildCardFiles->Checked;
        s.selEnabled = dialog->SelFiles->Enabled;
        s.wildCardEnabled = dialog->WildCard->Enabled;
        s.fileBox = dialog->FileBox->Text.Get().str();
        s.dirBox = dialog->DirBox->Directory.Get().str();
        s.wildCard = dialog->WildCard->Text.Get().str();
        return s;
    }
    static void PressExtract(TExtractDialog& d) { Click(d.OKBtn); }

    std::unique_ptr<TExtractDialog> dialog;
    Shown shown;
};

TEST_F(ExtractDialogTest, IsBuiltAsDesigned)
{
    TExtractDialog& d = *dialog;
    EXPECT_EQ(AnsiString("Extract dialog"), d.Caption.Get());
    EXPECT_EQ(bsDialog, d.BorderStyle.Get());
    EXPECT_EQ(poScreenCenter, d.Position.Get());
    EXPECT_EQ(515, d.ClientWidth.Get());
    EXPECT_EQ(235, d.ClientHeight.Get());
    EXPECT_FALSE(d.Visible.Get());

    EXPECT_EQ(206, d.DirBox->Width.Get());
    EXPECT_EQ(181, d.DirBox->Height.Get());
    EXPECT_EQ(d.DirBox, d.DriveBox->DirList.Get());
    EXPECT_EQ(d.DriveBox, d.DirBox->DriveCombo.Get());
    EXPECT_EQ(tcUpperCase, d.DriveBox->TextCase.Get());
    EXPECT_LT(d.DirBox->Top.Get(), d.DriveBox->Top.Get()) << "the drive picker under the folder list";

    EXPECT_EQ(AnsiString("->"), d.Button1->Caption.Get());
    EXPECT_EQ(AnsiString("Fixedsys"), d.Button1->Font->Name.Get());
    EXPECT_EQ(AnsiString("Directory:"), d.Label1->Caption.Get());
    EXPECT_EQ(AnsiString("Extract What ?"), d.GroupBox1->Caption.Get());
    EXPECT_EQ(AnsiString("Options"), d.GroupBox2->Caption.Get());
    EXPECT_EQ(AnsiString("All files"), d.AllFiles->Caption.Get());
    EXPECT_EQ(AnsiString("Selected files"), d.SelFiles->Caption.Get());
    EXPECT_EQ(AnsiString("Files:"), d.WildCardFiles->Caption.Get());
    for (TControl* inGroup : {static_cast<TControl*>(d.AllFiles), static_cast<TControl*>(d.SelFiles),
                              static_cast<TControl*>(d.WildCardFiles), static_cast<TControl*>(d.WildCard)})
        EXPECT_EQ(d.GroupBox1, inGroup->Parent.Get());
    EXPECT_LT(d.SelFiles->Top.Get(), d.AllFiles->Top.Get()) << "\"Selected files\" first";
    EXPECT_LT(d.AllFiles->Top.Get(), d.WildCardFiles->Top.Get());
    EXPECT_FALSE(d.AllFiles->Checked.Get());
    EXPECT_FALSE(d.SelFiles->Checked.Get());
    EXPECT_FALSE(d.WildCardFiles->Checked.Get());
    EXPECT_TRUE(d.WildCard->Text.Get().IsEmpty());
    EXPECT_FALSE(d.WildCard->Enabled.Get());
    EXPECT_EQ(AnsiString("File names or wildcards"), d.WildCard->Hint.Get());
    EXPECT_TRUE(d.WildCard->ShowHint.Get());

    EXPECT_EQ(AnsiString("&Extract"), d.OKBtn->Caption.Get());
    EXPECT_TRUE(d.OKBtn->Default.Get());
    EXPECT_EQ(mrOk, d.OKBtn->ModalResult.Get());
    EXPECT_EQ(AnsiString("&Cancel"), d.CancelBtn->Caption.Get());
    EXPECT_TRUE(d.CancelBtn->Cancel.Get());
    EXPECT_EQ(mrCancel, d.CancelBtn->ModalResult.Get());
    EXPECT_EQ(AnsiString("New Folder"), d.NewFolderBtn->Caption.Get());
    EXPECT_FALSE(d.NewFolderBtn->Enabled.Get());
    EXPECT_GT(d.NewFolderBtn->Top.Get(), d.CancelBtn->Top.Get()) << "\"New Folder\" at the bottom";

    EXPECT_EQ(AnsiString("Overwrite existing files"), d.OverwriteCheckBox->Caption.Get());
    EXPECT_FALSE(d.OverwriteCheckBox->Checked.Get());
    EXPECT_EQ(AnsiString("Use Folder names"), d.FolderNamesCheckBox->Caption.Get());
    EXPECT_TRUE(d.FolderNamesCheckBox->Checked.Get());
    EXPECT_EQ(d.GroupBox2, d.OverwriteCheckBox->Parent.Get());
    EXPECT_EQ(d.GroupBox2, d.FolderNamesCheckBox->Parent.Get());

    EXPECT_FALSE(d.Cancelled);
    EXPECT_TRUE(d.ChosenFolder.IsEmpty());
    // Every control lies inside the client area.
    for (int i = 0; i < d.ControlCount; ++i) {
        TControl* c = d.Controls[i];
        EXPECT_GE(c->Left.Get(), 0);
        EXPECT_GE(c->Top.Get(), 0);
        EXPECT_LE(c->Left.Get() + c->Width.Get(), 515) << c->Caption.Get().str();
        EXPECT_LE(c->Top.Get() + c->Height.Get(), 235) << c->Caption.Get().str();
    }
}

TEST_F(ExtractDialogTest, TheSelectedCountPresetsTheChoice)
{
    struct Case {
        int selected;
        bool all, sel, selEnabled;
    };
    for (const Case c :
         {Case{0, true, false, false}, Case{-1, true, false, false}, Case{1, false, true, true},
          Case{7, false, true, true}, Case{0, true, false, false}}) {
        Use(c.selected, "C:\\data", PressExtract);
        EXPECT_EQ(c.all, shown.all) << c.selected;
        EXPECT_EQ(c.sel, shown.sel) << c.selected;
        EXPECT_FALSE(shown.wild) << c.selected;
        EXPECT_EQ(c.selEnabled, shown.selEnabled) << c.selected;
        EXPECT_FALSE(shown.wildCardEnabled) << c.selected;
        EXPECT_EQ(1, shown.checked()) << c.selected;
    }
}

TEST_F(ExtractDialogTest, ClicksKeepOneChoiceAndTheWildcardTextStaysBetweenUses)
{
    std::vector<Shown> steps;
    Use(3, "C:\\data", [&](TExtractDialog& d) {
        Click(d.WildCardFiles);
        steps.push_back(Seen());
        QTest::keyClicks(d.WildCard->Widget(), "*.txt docs\\*");
        Click(d.AllFiles);
        steps.push_back(Seen());
        Click(d.WildCardFiles);
        Click(d.OverwriteCheckBox);
        Click(d.FolderNamesCheckBox);
        PressExtract(d);
    });
    ASSERT_EQ(2u, steps.size());
    EXPECT_TRUE(steps[0].wild);
    EXPECT_EQ(1, steps[0].checked());
    EXPECT_TRUE(steps[0].wildCardEnabled);
    EXPECT_TRUE(steps[1].all);
    EXPECT_EQ(1, steps[1].checked());
    EXPECT_FALSE(steps[1].wildCardEnabled);
    EXPECT_EQ("*.txt docs\\*", steps[1].wildCard) << "a disabled edit keeps its text";
    // What the command reads afterwards.
    EXPECT_TRUE(dialog->WildCardFiles->Checked.Get());
    EXPECT_FALSE(dialog->AllFiles->Checked.Get());
    EXPECT_EQ(AnsiString("*.txt docs\\*"), dialog->WildCard->Text.Get());

    // The next use with rows selected: "Selected files", the patterns kept but disabled, the
    // check boxes as they were left.
    Use(2, "C:\\data", PressExtract);
    EXPECT_TRUE(shown.sel);
    EXPECT_EQ(1, shown.checked());
    EXPECT_FALSE(shown.wildCardEnabled);
    EXPECT_EQ("*.txt docs\\*", shown.wildCard);
    EXPECT_TRUE(dialog->OverwriteCheckBox->Checked.Get());
    EXPECT_FALSE(dialog->FolderNamesCheckBox->Checked.Get());
}

TEST_F(ExtractDialogTest, TheListOpensOnTheFolderAndTheEditShowsWhatItShows)
{
    fs::create_directories(root / "linux side/out");
    const std::string linuxFolder = win32::ToWindowsPath((root / "linux side/out").string());
    struct Case {
        std::string given, shown;
    };
    const Case cases[] = {
        {"", "C:\\"},
        {"C:\\data\\", "C:\\data"},
        {"c:\\data\\sub", "C:\\data\\sub"},
        {"C:\\", "C:\\"},
        {"c:", "C:\\"},
        {"C:\\data\\sub\\..", "C:\\data"},
        {(root / "linux side/out").string(), linuxFolder},
        {"\"" + linuxFolder + "\\\"", linuxFolder},
    };
    for (const Case& c : cases) {
        Use(0, c.given.c_str(), PressExtract);
        EXPECT_EQ(c.shown, shown.fileBox) << c.given;
        EXPECT_EQ(c.shown, shown.dirBox) << c.given;
        EXPECT_EQ(c.shown, win32::CurrentDirectory()) << "the list works on the current folder: " << c.given;
        EXPECT_EQ(c.shown, dialog->ChosenFolder.str()) << c.given;
    }
}

TEST_F(ExtractDialogTest, TheSameFolderAgainStillReplacesWhatWasTyped)
{
    Use(0, "C:\\data", [](TExtractDialog& d) {
        d.FileBox->Text = "typed but never applied";
        Click(d.CancelBtn);
    });
    EXPECT_EQ(AnsiString("typed but never applied"), dialog->ChosenFolder);
    EXPECT_EQ(AnsiString("C:\\data"), dialog->DirBox->Directory.Get());
    Use(0, "C:\\data", PressExtract);
    EXPECT_EQ("C:\\data", shown.fileBox);
}

TEST_F(ExtractDialogTest, ATypedDestinationIsHandedOnAsTyped)
{
    EXPECT_FALSE(Use(1, "C:\\data", [](TExtractDialog& d) {
        d.FileBox->SetFocus();
        d.FileBox->SelectAll();
        QTest::keyClicks(d.FileBox->Widget(), " D:\\new folder\\ ");
        PressExtract(d);
    }));
    EXPECT_EQ(AnsiString(" D:\\new folder\\ "), dialog->ChosenFolder);
    EXPECT_EQ(AnsiString("C:\\data"), dialog->DirBox->Directory.Get()) << "never applied with \"->\"";
}

TEST_F(ExtractDialogTest, EveryWayOutButExtractCancelsAndTheEditIsTakenEitherWay)
{
    struct Case {
        const char* how;
        std::function<void(TExtractDialog&)> close;
        bool cancelled;
    };
    const Case cases[] = {
        {"Extract", PressExtract, false},
        {"Enter", [](TExtractDialog& d) { Key(d.FileBox, Qt::Key_Return); }, false},
        {"Cancel", [](TExtractDialog& d) { Click(d.CancelBtn); }, true},
        {"Esc", [](TExtractDialog& d) { Key(d.FileBox, Qt::Key_Escape); }, true},
        {"close box", [](TExtractDialog& d) { d.Close(); }, true},
    };
    for (const Case& c : cases) {
        const AnsiString typed = AnsiString("C:\\after ") + c.how;
        EXPECT_EQ(c.cancelled, Use(0, "C:\\data",
                                   [&](TExtractDialog& d) {
                                       d.FileBox->Text = typed;
                                       c.close(d);
                                   }))
            << c.how;
        EXPECT_EQ(typed, dialog->ChosenFolder) << c.how;
    }
}

TEST_F(ExtractDialogTest, ArrowMovesTheListToTheTypedFolderOrEmptiesTheEdit)
{
    kvtest::WriteText(DriveC() / "data/file.txt", "not a folder");
    fs::create_directories(root / "home/out");
    const std::string home = win32::ToWindowsPath((root / "home").string());
    struct Case {
        std::string typed;
        std::string fileBox; // afterwards
        std::string dirBox;
    };
    const Case cases[] = {
        {"", "", "C:\\data"},
        {"C:\\data\\sub\\", "C:\\data\\sub", "C:\\data\\sub"},
        {"sub", "C:\\data\\sub", "C:\\data\\sub"}, // below the folder shown
        {"C:\\missing", "", "C:\\data"},
        {"C:\\data\\file.txt", "", "C:\\data"},
        {"Q:\\", "", "C:\\data"},
        {"~/out", home + "\\out", home + "\\out"},
        {(root / "home").string(), home, home},
        {"\"C:\\data\\sub\"", "C:\\data\\sub", "C:\\data\\sub"},
    };
    for (const Case& c : cases) {
        std::vector<Shown> after;
        Use(0, "C:\\data", [&](TExtractDialog& d) {
            d.FileBox->Text = c.typed.c_str();
            Click(d.Button1);
            after.push_back(Seen());
            PressExtract(d);
        });
        ASSERT_EQ(1u, after.size());
        EXPECT_EQ(c.fileBox, after[0].fileBox) << c.typed;
        EXPECT_EQ(c.dirBox, after[0].dirBox) << c.typed;
        EXPECT_EQ(c.dirBox, win32::CurrentDirectory()) << c.typed;
    }
}

TEST_F(ExtractDialogTest, OpeningAFolderOrPickingADriveFillsTheEdit)
{
    fs::create_directories(root / "d-drive/inside");
    MapDrive('d', root / "d-drive");
    dialog->DriveBox->Refresh();
    std::vector<Shown> steps;
    Use(0, "C:\\data", [&](TExtractDialog& d) {
        for (int i = 0; i < d.DirBox->EntryCount(); ++i)
            if (d.DirBox->EntryPath(i) == AnsiString("C:\\data\\sub"))
                d.DirBox->OpenEntry(i);
        steps.push_back(Seen());
        d.DriveBox->Drive = 'D';
        steps.push_back(Seen());
        PressExtract(d);
    });
    ASSERT_EQ(2u, steps.size());
    EXPECT_EQ("C:\\data\\sub", steps[0].fileBox);
    EXPECT_EQ("D:\\", steps[1].fileBox);
    EXPECT_EQ("D:\\", steps[1].dirBox);
    EXPECT_EQ(AnsiString("D:\\"), dialog->ChosenFolder);
}

TEST_F(ExtractDialogTest, AFolderThatCannotBeShownRaisesBeforeTheDialogShows)
{
    Use(0, "C:\\data", PressExtract);
    TScriptedDialogs script; // no modal form may show
    EXPECT_THROW(dialog->Execute(4, "C:\\missing"), EInOutError);
    EXPECT_THROW(dialog->Execute(4, "Q:\\anything"), EInOutError);
    EXPECT_TRUE(script.Done()) << script.Report();
    EXPECT_TRUE(dialog->SelFiles->Checked.Get()) << "the choice is preset before the folder";
    EXPECT_EQ(AnsiString("C:\\data"), dialog->DirBox->Directory.Get());
    EXPECT_EQ(AnsiString("C:\\data"), dialog->ChosenFolder) << "no use, nothing taken";
    // And the dialog still works.
    EXPECT_FALSE(Use(0, "C:\\data\\sub", PressExtract));
    EXPECT_EQ(AnsiString("C:\\data\\sub"), dialog->ChosenFolder);
}

} // namespace
