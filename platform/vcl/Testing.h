// A scripted dialog service for tests: the boxes, input boxes, common dialogs and modal forms a
// test expects, in order, each with its answer.
//
//     TScriptedDialogs script;                       // installed until it goes out of scope
//     script.ExpectBox(mtError, {mbCancel, mbRetry}, "Password not valid !", mrRetry)
//           .ExpectInput("Password", "Give password: ", "secret99")
//           .ExpectModal("Add dialog", [](TForm& f) { ...set controls...; button->Click(); });
//     ...run the code...
//     EXPECT_TRUE(script.Done()) << script.Report();
//
// Each request is checked against the next expectation. A request that matches it gets the
// scripted answer; one that does not (another kind, other text, other buttons, or nothing left
// to expect) is recorded as a failure and answered "closed" (mrCancel, Cancel, no file) without
// using up the expectation. A modal form whose script leaves it open waits for the next modal
// expectation for the same form; when there is none, the failure is recorded and the form closes
// with mrCancel. Exceptions thrown by a script are recorded as failures.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/vcl/Dialogs.h"

class TForm;
class TCustomForm;

class TScriptedDialogs : public TDialogService {
public:
    TScriptedDialogs();
    ~TScriptedDialogs() override;
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    // A message box of this type, with exactly these buttons and this text; answered with
    // answer (a modal result such as mrYes, or mrCancel for "closed").
    TScriptedDialogs& ExpectBox(TMsgDlgType type, TMsgDlgButtons buttons, const AnsiString& text, int answer);
    // An input box with this caption and prompt; masked must match, and so must the text it opens
    // with when prefilled is given. answer nullopt = Cancel.
    TScriptedDialogs& ExpectInput(const AnsiString& caption, const AnsiString& prompt,
                                  std::optional<AnsiString> answer, bool masked = false,
                                  std::optional<AnsiString> prefilled = std::nullopt);
    // A file dialog; check may look at the dialog (Title, Filter, InitialDir). fileName nullopt =
    // cancelled.
    TScriptedDialogs& ExpectFile(std::optional<AnsiString> fileName,
                                 std::function<void(const TOpenDialog&)> check = nullptr);
    // A font dialog; choose sets the font for OK; nullptr = cancelled.
    TScriptedDialogs& ExpectFont(std::function<void(TFont&)> choose);
    // A folder browser; folder nullopt = cancelled.
    TScriptedDialogs& ExpectFolder(std::optional<AnsiString> folder);
    // A modal form with this caption ("" = any); the script acts as the user (sets controls,
    // presses a button).
    TScriptedDialogs& ExpectModal(const AnsiString& caption, std::function<void(TCustomForm&)> script);

    // Every request seen, as text ("box mtError [OK] 'text'"), in order.
    const std::vector<AnsiString>& Seen() const { return seen_; }
    const std::vector<AnsiString>& Failures() const { return failures_; }
    int Pending() const { return static_cast<int>(expected_.size()); }
    // No failure and nothing left unused.
    bool Done() const { return failures_.empty() && expected_.empty(); }
    // Failures and unused expectations, one per line.
    AnsiString Report() const;

    int ShowBox(const TBoxRequest& request) override;
    bool Input(TInputRequest& request) override;
    bool OpenFile(TOpenDialog& dialog, bool save) override;
    bool ChooseFont(TFontDialog& dialog) override;
    bool BrowseFolder(TFolderRequest& request) override;
    bool WaitModal(TCustomForm& form) override;

    static AnsiString Describe(const TBoxRequest& request);

private:
    struct Expectation;
    Expectation* Next(int kind, const AnsiString& what);
    void Pop();
    std::deque<std::unique_ptr<Expectation>> expected_;
    std::vector<AnsiString> seen_;
    std::vector<AnsiString> failures_;
    TDialogService* previous_ = nullptr; // the override in force before this one
};
