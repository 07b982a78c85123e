// From a job's exit code to the user's message and the verdict, box by box through the scripted
// dialog service: every expected box is checked, and an unexpected one fails the test.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include "dialogs/ErrorForm_unit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/Testing.h"
#include "tests/archive/job_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Linux;
using kvtest::WriteText;

class ExitCodesTest : public kvtest::MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        UseSystemTempFolder();
    }
};

// ---- codes that count as success -----------------------------------------------------------------

class SilentCode : public ExitCodesTest, public ::testing::WithParamInterface<int> {};

// HandleError takes its verdict from main->ExitCode, so the test sets the field directly and needs
// no child process.
TEST_P(SilentCode, ShowsNothingAndCountsAsSuccess)
{
    TScriptedDialogs script;
    main->CurrentArchive = "Z:\\home\\ann\\backup.j";
    main->ExitCode = GetParam();
    EXPECT_TRUE(main->HandleError());
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(script.Seen().empty()) << script.Seen().front().c_str();
    EXPECT_TRUE(script.Done()) << script.Report();
}

// Besides the listed success codes, these are neighbours of failing ones (4, 12, 14, and 99 and
// 101 around 100) and the extremes of int: a code without a message of its own counts as success,
// negative ones included.
INSTANTIATE_TEST_SUITE_P(Codes, SilentCode,
                         ::testing::Values(0, 1, 4, 12, 14, 99, 101, 255, -1, INT_MIN, INT_MAX));

// ---- failures with a message ---------------------------------------------------------------------

struct MessageCase {
    int code;
    const char* text;
};

class FailureCode : public ExitCodesTest, public ::testing::WithParamInterface<MessageCase> {};

// The box is checked for its type, its single OK button and its exact text; mrOk is the answer the
// script gives back.
TEST_P(FailureCode, ShowsItsMessageInAnErrorBoxAndFails)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, GetParam().text, mrOk);
    main->ExitCode = GetParam().code;
    EXPECT_FALSE(main->HandleError());
    EXPECT_TRUE(script.Done()) << script.Report();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FailureCode,
    ::testing::Values(MessageCase{5, "disk full or write error"}, MessageCase{6, "cannot open archive"},
                      MessageCase{8, "There's not enough memory !"}, MessageCase{10, "Internal error !"},
                      MessageCase{11, "Ctrl-C Pressed"}, MessageCase{13, "Operation terminated"},
                      MessageCase{RedirectErrorCode, "Error with Handles"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) {
        // The code becomes the test's name, such as "code5", so two cases with the same code would
        // clash.
        return "code" + std::to_string(info.param.code);
    });

TEST_F(ExitCodesTest, NineNamesTheOpenArchive)
{
    // With no archive open the name is empty and the expected text starts with the space: " is not
    // a JAR archive !". Each pass has its own script, so a missing box is reported for the name
    // that caused it.
    for (const char* archive : {"Z:\\home\\ann\\backup 2024.j", ""}) {
        TScriptedDialogs script;
        script.ExpectBox(mtError, {mbOK}, AnsiString(archive) + " is not a JAR archive !", mrOk);
        main->CurrentArchive = archive;
        main->ExitCode = 9;
        EXPECT_FALSE(main->HandleError());
        EXPECT_TRUE(script.Done()) << script.Report();
    }
}

TEST_F(ExitCodesTest, ErrorMsgIsAnErrorBoxWithOK)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Unable to close: c:\\", mrOk);
    main->ErrorMsg("Unable to close: c:\\");
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ExitCodesTest, TheCodeStaysUntilTheNextJob)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "cannot open archive", mrOk);
    main->ExitCode = 6;
    EXPECT_FALSE(main->HandleError());
    // HandleError reads the code without resetting it, so code that runs after the box can still
    // look at it.
    EXPECT_EQ(6, main->ExitCode);
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- 2, 3 and 7: the error output is offered -----------------------------------------------------

enum class ErrorOutput { Missing, Empty, Full };

// One row of the offer tests. windowShown is the expected outcome: true when the output is Full
// and the answer is not mrNo.
struct OfferCase {
    int code;
    int answer; // mrYes, mrNo, or mrCancel for a box closed without an answer
    ErrorOutput output;
    bool windowShown;
};

// The default branch serves code 7, the one remaining code that the tests here pass in.
const char* Question(int code)
{
    switch (code) {
    case 2:
        return "A fatal error has happened !\nDo you want to see the Jar32 output ?";
    case 3:
        return "CRC error!\nDo you want to see the Jar32 output ?";
    default:
        return "Bad parameters !\nDo you want to see the Jar32 output ?";
    }
}

// Builds the test name, for example "code2_Closed_Full". GoogleTest wants names that are unique
// and made of letters, digits and underscores, so a new case must differ in code, answer or
// output.
std::string Describe(const OfferCase& c)
{
    const char* answer = c.answer == mrYes ? "Yes" : c.answer == mrNo ? "No" : "Closed";
    const char* output = c.output == ErrorOutput::Missing ? "Missing"
                         : c.output == ErrorOutput::Empty ? "Empty"
                                                          : "Full";
    return "code" + std::to_string(c.code) + "_" + answer + "_" + output;
}

class OfferedCode : public ExitCodesTest, public ::testing::WithParamInterface<OfferCase> {
protected:
    void SetUp() override
    {
        ExitCodesTest::SetUp();
        // A job with a hidden console, so the error file is this job's own.
        TScriptedDialogs none;
        // Must run before the test body, which removes or overwrites main->ErrorFile. A failed
        // ASSERT in SetUp also keeps the body from running without that file.
        ASSERT_TRUE(RunChild("--exit 0"));
        ASSERT_TRUE(none.Done()) << none.Report();
    }
};

TEST_P(OfferedCode, AsksAndShowsTheErrorOutputOnlyWhenThereIsSome)
{
    const OfferCase& c = GetParam();
    switch (c.output) {
    case ErrorOutput::Missing:
        fs::remove(Linux(main->ErrorFile));
        break;
    case ErrorOutput::Empty:
        WriteText(Linux(main->ErrorFile), "");
        break;
    case ErrorOutput::Full:
        WriteText(Linux(main->ErrorFile), "jar32: first\njar32: second\njar32: third\n");
        break;
    }
    // Stays empty unless the modal callback runs, which tells a window that never opened from one
    // that showed no text.
    std::optional<AnsiString> shown;
    AnsiString caption;
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbYes, mbNo}, Question(c.code), c.answer);
    if (c.windowShown) {
        script.ExpectModal("Error", [&](TCustomForm& form) {
            // The cast to a reference throws std::bad_cast if the modal form is of another class.
            // Caption and text are copied here, while the form is known to exist, and before the
            // click.
            auto& output = dynamic_cast<TErrorForm&>(form);
            caption = output.Caption;
            shown = output.Memo1->Lines->Text;
            output.BitBtn1->Click();
        });
    }
    // The code is set by hand, since another job could replace the error file prepared above.
    main->ExitCode = c.code;
    // The verdict is failure whatever the user answers and whether or not there is output to show.
    EXPECT_FALSE(main->HandleError());
    EXPECT_TRUE(script.Done()) << script.Report();
    if (c.windowShown) {
        ASSERT_TRUE(shown.has_value());
        // The file's lines end in "\n", but the memo's Text joins them with "\r\n".
        EXPECT_EQ(AnsiString("jar32: first\r\njar32: second\r\njar32: third\r\n"), *shown) << "three lines";
        EXPECT_EQ(AnsiString("Error"), caption);
    }
}

// Five combinations for each of the three codes, 15 cases in all. Empty and missing files are
// paired with mrYes, because mrNo would hide the window anyway and prove nothing about the file.
std::vector<OfferCase> OfferCases()
{
    std::vector<OfferCase> cases;
    for (int code : {2, 3, 7}) {
        cases.push_back({code, mrNo, ErrorOutput::Full, false});
        cases.push_back({code, mrYes, ErrorOutput::Full, true});
        cases.push_back({code, mrCancel, ErrorOutput::Full, true}); // any answer but No shows it
        cases.push_back({code, mrYes, ErrorOutput::Empty, false});
        cases.push_back({code, mrYes, ErrorOutput::Missing, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codes, OfferedCode, ::testing::ValuesIn(OfferCases()),
                         [](const ::testing::TestParamInfo<OfferCase>& info) {
                             return Describe(info.param);
                         });

// ---- the same with real jobs ---------------------------------------------------------------------

TEST_F(ExitCodesTest, SevenAfterAHiddenJobShowsTheThreeLinesItWroteToStandardError)
{
    std::optional<AnsiString> shown;
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbYes, mbNo}, Question(7), mrYes).ExpectModal("Error", [&](TCustomForm& form) {
        auto& output = dynamic_cast<TErrorForm&>(form);
        shown = output.Memo1->Lines->Text;
        output.BitBtn1->Click();
    });
    // RunChild returns the verdict, and the boxes appear during the call, so the script has to be
    // complete before it. The word "listing" goes to standard output and must not turn up in the
    // window's text.
    EXPECT_FALSE(RunChild("--out listing --err \"line one\nline two\nline three\n\" --exit 7"));
    EXPECT_TRUE(script.Done()) << script.Report();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(AnsiString("line one\r\nline two\r\nline three\r\n"), *shown) << "three lines";
    EXPECT_EQ(7, main->ExitCode);
}

TEST_F(ExitCodesTest, OneHundredFromTheChildIsAnErrorWithHandlesToo)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Error with Handles", mrOk);
    EXPECT_FALSE(RunChild("--exit 100"));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ExitCodesTest, AChildEndedByASignalIsReportedAsInterruptedOrTerminated)
{
    // One script covers both jobs, so the boxes are expected in the order of the two calls below.
    TScriptedDialogs script;
    script.ExpectBox(mtError, {mbOK}, "Ctrl-C Pressed", mrOk)
        .ExpectBox(mtError, {mbOK}, "Operation terminated", mrOk);
    // The messages are those of exit codes 11 and 13 in the table above: signal 2 reads like 11,
    // signal 15 like 13.
    EXPECT_FALSE(RunChild("--signal 2"));  // SIGINT
    EXPECT_FALSE(RunChild("--signal 15")); // SIGTERM
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(ExitCodesTest, AChildsSuccessCodesShowNothing)
{
    for (int code : {0, 1, 4, 12, 14}) {
        SCOPED_TRACE(code);
        TScriptedDialogs script;
        // The child also writes to its error output, which shows that such text alone brings up no
        // box when the code means success.
        EXPECT_TRUE(RunChild("--err noise --exit " + std::to_string(code)));
        EXPECT_EQ(code, main->ExitCode);
        EXPECT_TRUE(script.Done()) << script.Report();
    }
}

} // namespace
