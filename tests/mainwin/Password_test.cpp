// The password prompt: it asks again until the password rule holds or the user cancels, and a
// password that breaks the rule is kept from every job.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mainwin/Main_unit.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "tests/mainwin/window_fixture.h"

namespace {

namespace fs = std::filesystem;
using listingtest::Linux;
using listingtest::Win;

class PasswordPromptTest : public listingtest::ShownWindowTest {};

// One answer of the user: to the prompt (which opens with prefilled) or to the error box.
struct Answer {
    enum { Prompt, Invalid, NoPassword } box;
    std::optional<std::string> typed = std::nullopt; // the prompt: nullopt is Cancel
    std::string prefilled = "";
    int button = mrOk; // the boxes
};

TEST_F(PasswordPromptTest, ThePromptKeepsAskingUntilTheRuleHoldsOrTheUserCancels)
{
    struct Case {
        const char* what;
        std::string before;
        std::vector<Answer> answers;
        std::string after;
    };
    const Case cases[] = {
        {"? lets Jar32 ask", "", {{Answer::Prompt, "?"}}, "?"},
        {"eight characters", "", {{Answer::Prompt, "secret99"}}, "secret99"},
        {"three letters", "", {{Answer::Prompt, "abc"}, {Answer::Invalid, {}, "", mrCancel}}, "abc"},
        {"a blank in it",
         "",
         {{Answer::Prompt, "secret 99"}, {Answer::Invalid, {}, "", mrCancel}},
         "secret 99"},
        {"the box closed", "", {{Answer::Prompt, "abc"}, {Answer::Invalid, {}, "", mrNone}}, "abc"},
        {"cleared", "secret99", {{Answer::Prompt, "", "secret99"}, {Answer::NoPassword}}, ""},
        {"cancelled", "secret99", {{Answer::Prompt, std::nullopt, "secret99"}}, "secret99"},
        {"cancelled with none", "", {{Answer::Prompt, std::nullopt}, {Answer::NoPassword}}, ""},
        {"retried, emptied, retried",
         "",
         {{Answer::Prompt, "abc"},
          {Answer::Invalid, {}, "", mrRetry},
          {Answer::Prompt, "", "abc"},
          {Answer::Invalid, {}, "", mrRetry}, // not "No Password set."
          {Answer::Prompt, "longenough", ""}},
         "longenough"},
        {"retried, prompt cancelled",
         "",
         {{Answer::Prompt, "abc"},
          {Answer::Invalid, {}, "", mrRetry},
          {Answer::Prompt, std::nullopt, "abc"},
          {Answer::Invalid, {}, "", mrCancel}},
         "abc"},
    };
    for (const Case& c : cases) {
        main->Password = c.before.c_str();
        for (const Answer& a : c.answers) {
            switch (a.box) {
            case Answer::Prompt:
                script->ExpectInput("Password", "Give password: ",
                                    a.typed ? std::optional<AnsiString>(a.typed->c_str()) : std::nullopt,
                                    true, AnsiString(a.prefilled.c_str()));
                break;
            case Answer::Invalid:
                script->ExpectBox(mtError, {mbCancel, mbRetry}, "Password not valid !", a.button);
                break;
            case Answer::NoPassword:
                script->ExpectBox(mtInformation, {mbOK}, "No Password set.", mrOk);
                break;
            }
        }
        main->Password1->Click();
        EXPECT_EQ(0, script->Pending()) << c.what;
        EXPECT_TRUE(script->Failures().empty()) << c.what << ": " << script->Report();
        EXPECT_EQ(c.after, main->Password.str()) << c.what;
    }
}

TEST_F(PasswordPromptTest, APasswordThatBreaksTheRuleNeverReachesAnArgumentLine)
{
    Fake("JAR32\n***\n***\nAnalyzing\n\nRoot directory\nh\n-\n"
         "         5  a---   2001-05-17 13:45:10  one.txt\n\nTotal files: 1\nTotal bytes: 5\nRatio "
         "(packed/full) = 80%\n");
    const fs::path archive = work / "kept.j";
    kvtest::WriteText(archive, "whatever: the stand-in reads no archive");
    ShowWindow();
    // The error box closed without an answer: the text stays the password.
    script->ExpectInput("Password", "Give password: ", AnsiString("short"), true)
        .ExpectBox(mtError, {mbCancel, mbRetry}, "Password not valid !", mrCancel);
    main->Password1->Click();
    ASSERT_EQ(AnsiString("short"), main->Password);

    script->ExpectBox(mtError, {mbOK}, "Password not valid !", mrOk)
        .ExpectBox(mtError, {mbOK}, AnsiString("Could not open archive: ") + Win(archive).c_str(), mrOk);
    main->OpenJarFile(Win(archive).c_str(), true);
    EXPECT_EQ(0, script->Pending()) << "the listing";

    main->SetCurrentFile(Win(archive).c_str());
    main->SetButtonsTo(true);
    Member("one.txt", "5");
    main->ListView->Selected = (*main->ListView->Items)[0];
    for (TSpeedItem* command : {main->ExtractBtn, main->DeleteBtn}) {
        script->ExpectBox(mtError, {mbOK}, "Password not valid !", mrOk);
        command->Click();
        EXPECT_EQ(0, script->Pending()) << command->BtnCaption.Get().str();
    }
    EXPECT_TRUE(jar->Runs().empty()) << "no job ran with it";

    // Mended through the prompt, it is used.
    script->ExpectInput("Password", "Give password: ", AnsiString("longenough"), true, AnsiString("short"));
    main->Password1->Click();
    main->OpenJarFile(Win(archive).c_str(), true);
    ASSERT_EQ(1u, jar->Runs().size());
    EXPECT_EQ(" l -glongenough \"" + Win(archive) + "\"", jar->Runs()[0].args.value_or(""));
}

} // namespace
