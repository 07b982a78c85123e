// The output window: the form as designed, and Execute showing one file, read-only, then clearing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/ErrorForm_unit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::WriteText;

// Shows small text files in the output window and checks what a user would see there. File()
// writes a file below the test's folder and gives its Windows name; Show() passes that name to
// Execute(), copies the memo's lines while the window is up, and presses OK from the script. One
// form serves a whole test, so text or a caption left over from one showing would be noticed in
// the next.
class ErrorFormTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        // The prefix with its drives is needed before File() can turn a Linux path into a Windows
        // name.
        win32::PrefixDir();
        form = std::make_unique<TErrorForm>(Application);
    }
    void TearDown() override
    {
        // The form goes first, while the prefix it was created under still exists.
        form.reset();
        PrefixTest::TearDown();
    }
    // A file in the test's folder, by its Windows name.
    AnsiString File(const std::string& name, const std::string& text)
    {
        WriteText(root / name, text);
        return AnsiString(win32::ToWindowsPath((root / name).string()));
    }
    // What the window showed while it was up, as lines; the script presses OK.
    std::vector<std::string> Show(const AnsiString& fileName, const char* caption = "Error")
    {
        // The lines have to be copied inside the action, because Execute() empties the memo before
        // it returns.
        std::vector<std::string> lines;
        TScriptedDialogs script;
        // The caption is part of the expectation, so a test that changes the form's caption must
        // pass the same text to Show().
        script.ExpectModal(caption, [&](TCustomForm& shown) {
            EXPECT_EQ(form.get(), &shown);
            EXPECT_TRUE(form->Visible.Get());
            for (int i = 0; i < form->Memo1->Lines->Count; ++i)
                lines.push_back(AnsiString(form->Memo1->Lines->Strings[i]).str());
            form->BitBtn1->Click();
        });
        form->Execute(fileName);
        EXPECT_TRUE(script.Done()) << script.Report();
        return lines;
    }
    std::unique_ptr<TErrorForm> form;
};

TEST_F(ErrorFormTest, IsBuiltAsDesigned)
{
    EXPECT_EQ(AnsiString("Error"), form->Caption.Get());
    EXPECT_EQ(bsDialog, form->BorderStyle.Get());
    EXPECT_TRUE(form->BorderIcons.Get() == TBorderIcons{biSystemMenu});
    EXPECT_EQ(poDesigned, form->Position.Get());
    EXPECT_EQ(143, form->Left.Get());
    EXPECT_EQ(282, form->Top.Get());
    EXPECT_EQ(386, form->ClientWidth.Get());
    EXPECT_EQ(132, form->ClientHeight.Get());
    EXPECT_EQ(AnsiString("MS Sans Serif"), form->Font->Name.Get());
    EXPECT_EQ(-11, form->Font->Height.Get());
    EXPECT_FALSE(form->Visible.Get());

    ASSERT_NE(nullptr, form->Bevel1);
    EXPECT_EQ(form.get(), form->Bevel1->Parent.Get());
    EXPECT_EQ(alClient, form->Bevel1->Align.Get());

    ASSERT_NE(nullptr, form->Memo1);
    EXPECT_EQ(form.get(), form->Memo1->Parent.Get());
    EXPECT_EQ(0, form->Memo1->Left.Get());
    EXPECT_EQ(0, form->Memo1->Top.Get());
    EXPECT_EQ(385, form->Memo1->Width.Get());
    EXPECT_EQ(97, form->Memo1->Height.Get());
    EXPECT_TRUE(form->Memo1->ReadOnly.Get());
    EXPECT_TRUE(form->Memo1->Enabled.Get()) << "its text can be selected and copied";
    EXPECT_EQ(ssBoth, form->Memo1->ScrollBars.Get());
    EXPECT_FALSE(form->Memo1->WordWrap.Get());
    // The designed memo holds one line, its own name. The later tests compare all lines shown, so
    // they also prove that Execute() replaces this text.
    ASSERT_EQ(1, form->Memo1->Lines->Count.Get());
    EXPECT_EQ(AnsiString("Memo1"), AnsiString(form->Memo1->Lines->Strings[0]));

    ASSERT_NE(nullptr, form->BitBtn1);
    EXPECT_EQ(form.get(), form->BitBtn1->Parent.Get());
    EXPECT_EQ(AnsiString("OK"), form->BitBtn1->Caption.Get());
    EXPECT_EQ(160, form->BitBtn1->Left.Get());
    EXPECT_EQ(100, form->BitBtn1->Top.Get());
    EXPECT_EQ(75, form->BitBtn1->Width.Get());
    EXPECT_EQ(25, form->BitBtn1->Height.Get());
    EXPECT_TRUE(form->BitBtn1->Default.Get());
    EXPECT_EQ(mrOk, form->BitBtn1->ModalResult.Get());
}

TEST_F(ErrorFormTest, ShowsTheWholeFileAndClearsTheTextAfterwards)
{
    const std::vector<std::string> shown =
        Show(File("err.txt", "jar32: bad parameters\r\n  -z is not a switch\nsee jar32 -h\n"));
    // CR LF and LF are both taken as line ends in one file, and the final LF does not add a
    // fourth, empty line.
    EXPECT_EQ((std::vector<std::string>{"jar32: bad parameters", "  -z is not a switch", "see jar32 -h"}),
              shown);
    EXPECT_EQ(0, form->Memo1->Lines->Count.Get()) << "nothing is kept for the next showing";
    EXPECT_FALSE(form->Visible.Get());
}

TEST_F(ErrorFormTest, LongLinesStayWholeForTheScrollBar)
{
    const std::string longLine(3000, 'x');
    // The 3000 characters must come back as one line, which needs WordWrap off. The last line has
    // no line end and is still shown.
    EXPECT_EQ((std::vector<std::string>{longLine, "short"}), Show(File("long.txt", longLine + "\nshort")));
}

TEST_F(ErrorFormTest, AnEmptyFileShowsAnEmptyWindow)
{
    // An empty list also means that the designed "Memo1" line is gone.
    EXPECT_EQ(std::vector<std::string>{}, Show(File("empty.txt", "")));
}

TEST_F(ErrorFormTest, TheCloseBoxEndsItLikeOK)
{
    TScriptedDialogs script;
    bool shown = false;
    script.ExpectModal("Error", [&](TCustomForm& f) {
        shown = f.Visible;
        // Close() ends the showing without the button, and the memo must be cleared on this way
        // out too.
        f.Close();
    });
    form->Execute(File("err.txt", "one line"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(script.Done()) << script.Report();
    EXPECT_EQ(0, form->Memo1->Lines->Count.Get());
}

TEST_F(ErrorFormTest, ACallersCaptionIsKept)
{
    // Set before Execute(), which must leave it alone: it is checked while the window is up,
    // through the script, and again afterwards.
    form->Caption = "Last Output";
    EXPECT_EQ((std::vector<std::string>{"listing"}), Show(File("out.txt", "listing\n"), "Last Output"));
    EXPECT_EQ(AnsiString("Last Output"), form->Caption.Get());
}

TEST_F(ErrorFormTest, TwoShowingsInARowShowOnlyTheSecondFile)
{
    // Both calls use the same form. Text that was added rather than replaced would make the second
    // result "first", "second".
    EXPECT_EQ((std::vector<std::string>{"first"}), Show(File("a.txt", "first\n")));
    EXPECT_EQ((std::vector<std::string>{"second"}), Show(File("b.txt", "second\n")));
}

TEST_F(ErrorFormTest, AFileThatCannotBeOpenedRaisesBeforeTheWindowShows)
{
    TScriptedDialogs script; // a window shown would be unexpected
    const AnsiString missing(win32::ToWindowsPath((root / "missing.txt").string()));
    // The file is opened before the form becomes visible, so a failure reaches the caller as an
    // exception and leaves no modal window behind.
    EXPECT_THROW(form->Execute(missing), EFOpenError);
    EXPECT_FALSE(form->Visible.Get());
    EXPECT_TRUE(script.Done()) << script.Report();
}

} // namespace
