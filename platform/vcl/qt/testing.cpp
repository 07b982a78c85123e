// The scripted dialog service.
#include <QCoreApplication>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "platform/vcl/qt/bridge.h"

namespace {
enum Kind { kBox, kInput, kFile, kFont, kFolder, kModal };

const char* KindName(int k)
{
    switch (k) {
    case kBox:
        return "box";
    case kInput:
        return "input";
    case kFile:
        return "file dialog";
    case kFont:
        return "font dialog";
    case kFolder:
        return "folder dialog";
    default:
        return "modal form";
    }
}

const char* TypeName(TMsgDlgType t)
{
    switch (t) {
    case mtWarning:
        return "mtWarning";
    case mtError:
        return "mtError";
    case mtInformation:
        return "mtInformation";
    case mtConfirmation:
        return "mtConfirmation";
    default:
        return "mtCustom";
    }
}

// Lists the buttons in the order of the table below, not in the order the caller added them, so
// equal sets give equal text: No and Yes together read "[Yes,No]", and an empty set reads "[]".
AnsiString ButtonsText(TMsgDlgButtons b)
{
    static const std::pair<TMsgDlgBtn, const char*> names[] = {
        {mbYes, "Yes"},     {mbNo, "No"},       {mbOK, "OK"},         {mbCancel, "Cancel"},
        {mbAbort, "Abort"}, {mbRetry, "Retry"}, {mbIgnore, "Ignore"}, {mbAll, "All"}};
    AnsiString out = "[";
    bool first = true;
    for (auto& [btn, name] : names)
        if (b.Contains(btn)) {
            if (!first)
                out += ",";
            out += name;
            first = false;
        }
    return out + "]";
}
} // namespace

struct TScriptedDialogs::Expectation {
    int kind = kBox;
    TBoxRequest box;
    int answer = mrCancel;
    AnsiString caption;
    AnsiString prompt;
    bool masked = false;
    std::optional<AnsiString> text;
    std::optional<AnsiString> prefilled;
    std::function<void(const TOpenDialog&)> fileCheck;
    std::function<void(TFont&)> font;
    std::function<void(TCustomForm&)> modal;
    AnsiString Describe() const
    {
        switch (kind) {
        case kBox:
            return TScriptedDialogs::Describe(box);
        case kInput:
            return AnsiString("input '") + caption + "' '" + prompt + "'" + (masked ? " masked" : "") +
                   (prefilled ? " with '" + *prefilled + "'" : AnsiString());
        case kModal:
            return AnsiString("modal form '") + caption + "'";
        default:
            return KindName(kind);
        }
    }
};

TScriptedDialogs::TScriptedDialogs()
{
    vcl_qt::EnsureApp();
    // The service that was active before is kept and put back by the destructor, so nested
    // instances have to be destroyed in the reverse order of their creation.
    previous_ = SetDialogServiceOverride(this);
}

TScriptedDialogs::~TScriptedDialogs()
{
    SetDialogServiceOverride(previous_);
}

AnsiString TScriptedDialogs::Describe(const TBoxRequest& r)
{
    return AnsiString("box ") + TypeName(r.Type) + " " + ButtonsText(r.Buttons) + " '" + r.Text + "'";
}

// Queues an answer without showing anything. The queue is served strictly from the front, so the
// Expect calls have to be chained in the order in which the dialogs will appear.
TScriptedDialogs& TScriptedDialogs::ExpectBox(TMsgDlgType type, TMsgDlgButtons buttons,
                                              const AnsiString& text, int answer)
{
    auto e = std::make_unique<Expectation>();
    e->kind = kBox;
    e->box.Type = type;
    e->box.Buttons = buttons;
    e->box.Text = text;
    e->answer = answer;
    expected_.push_back(std::move(e));
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectInput(const AnsiString& caption, const AnsiString& prompt,
                                                std::optional<AnsiString> answer, bool masked,
                                                std::optional<AnsiString> prefilled)
{
    auto e = std::make_unique<Expectation>();
    e->kind = kInput;
    e->caption = caption;
    e->prompt = prompt;
    e->text = std::move(answer);
    e->masked = masked;
    e->prefilled = std::move(prefilled);
    expected_.push_back(std::move(e));
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectFile(std::optional<AnsiString> fileName,
                                               std::function<void(const TOpenDialog&)> check)
{
    auto e = std::make_unique<Expectation>();
    e->kind = kFile;
    e->text = std::move(fileName);
    e->fileCheck = std::move(check);
    expected_.push_back(std::move(e));
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectFont(std::function<void(TFont&)> choose)
{
    auto e = std::make_unique<Expectation>();
    e->kind = kFont;
    e->font = std::move(choose);
    expected_.push_back(std::move(e));
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectFolder(std::optional<AnsiString> folder)
{
    auto e = std::make_unique<Expectation>();
    e->kind = kFolder;
    e->text = std::move(folder);
    expected_.push_back(std::move(e));
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectModal(const AnsiString& caption,
                                                std::function<void(TCustomForm&)> script)
{
    auto e = std::make_unique<Expectation>();
    e->kind = kModal;
    e->caption = caption;
    e->modal = std::move(script);
    expected_.push_back(std::move(e));
    return *this;
}

// Empty when each dialog matched its script and the queue was used up. Expectations still in the
// queue count as not shown, so call this after the code under test has finished. It clears nothing
// and can be called again.
AnsiString TScriptedDialogs::Report() const
{
    AnsiString out;
    for (const AnsiString& f : failures_)
        out += "failure: " + f + "\n";
    for (const auto& e : expected_)
        out += "not shown: " + e->Describe() + "\n";
    return out;
}

// Records the dialog in seen_ and checks only the kind of the front expectation; the caller
// compares the details and then calls Pop. The returned pointer belongs to the queue and dies with
// Pop.
TScriptedDialogs::Expectation* TScriptedDialogs::Next(int kind, const AnsiString& what)
{
    seen_.push_back(what);
    if (expected_.empty()) {
        failures_.push_back("unexpected " + what);
        return nullptr;
    }
    Expectation* e = expected_.front().get();
    // A wrong kind leaves the expectation at the front, so a later dialog can still meet it. If
    // none does, Report lists both the failure and the expectation.
    if (e->kind != kind) {
        failures_.push_back("unexpected " + what + " (expected " + e->Describe() + ")");
        return nullptr;
    }
    return e;
}

void TScriptedDialogs::Pop()
{
    expected_.pop_front();
}

int TScriptedDialogs::ShowBox(const TBoxRequest& r)
{
    AnsiString what = Describe(r);
    Expectation* e = Next(kBox, what);
    if (!e)
        return mrCancel;
    // Type, button set and text must all be equal. On a mismatch the expectation stays queued and
    // the code under test sees a cancelled box.
    if (e->box.Type != r.Type || !(e->box.Buttons == r.Buttons) || e->box.Text != r.Text) {
        failures_.push_back("unexpected " + what + " (expected " + e->Describe() + ")");
        return mrCancel;
    }
    // Copied out first, because Pop destroys the expectation that e points to.
    int answer = e->answer;
    Pop();
    return answer;
}

bool TScriptedDialogs::Input(TInputRequest& r)
{
    AnsiString what = AnsiString("input '") + r.Caption + "' '" + r.Prompt + "'" +
                      (r.Masked ? " masked" : "") + " with '" + r.Value + "'";
    Expectation* e = Next(kInput, what);
    if (!e)
        return false;
    if (e->caption != r.Caption || e->prompt != r.Prompt || e->masked != r.Masked ||
        (e->prefilled && *e->prefilled != r.Value)) {
        failures_.push_back("unexpected " + what + " (expected " + e->Describe() + ")");
        return false;
    }
    std::optional<AnsiString> answer = e->text;
    Pop();
    if (!answer)
        return false;
    r.Value = *answer;
    return true;
}

// One kind covers both open and save; the flag only changes the wording of a failure. The title is
// not compared either, so a test that cares about the dialog's settings looks at them in its check
// function.
bool TScriptedDialogs::OpenFile(TOpenDialog& d, bool save)
{
    Expectation* e = Next(kFile, AnsiString(save ? "save" : "open") + " dialog '" + d.Title + "'");
    if (!e)
        return false;
    auto check = e->fileCheck;
    std::optional<AnsiString> answer = e->text;
    // Popped before the check runs, so a dialog that the check itself brings up is matched against
    // the next expectation.
    Pop();
    if (check) {
        try {
            check(d);
        } catch (const std::exception& ex) {
            // The failure is only recorded; the scripted answer below is still given, and the code
            // under test never sees the exception.
            failures_.push_back(AnsiString("file dialog check threw: ") + ex.what());
        }
    }
    if (!answer)
        return false;
    d.FileName = *answer;
    return true;
}

bool TScriptedDialogs::ChooseFont(TFontDialog& d)
{
    Expectation* e = Next(kFont, "font dialog");
    if (!e)
        return false;
    auto choose = e->font;
    Pop();
    // An expectation without a function stands for a cancelled font dialog.
    if (!choose)
        return false;
    // The function edits the dialog's own font in place, so there is no result to copy back.
    choose(*d.Font.Get());
    return true;
}

bool TScriptedDialogs::BrowseFolder(TFolderRequest& r)
{
    Expectation* e = Next(kFolder, "folder dialog '" + r.Caption + "'");
    if (!e)
        return false;
    std::optional<AnsiString> answer = e->text;
    Pop();
    if (!answer)
        return false;
    r.Folder = *answer;
    return true;
}

bool TScriptedDialogs::WaitModal(TCustomForm& form)
{
    // What the window system would do first: deliver what is queued (activation, posted
    // messages), without waiting.
    QCoreApplication::processEvents();
    // The events just delivered may have closed the form already. It then needs no script: no
    // expectation is used up and nothing is added to seen_.
    if (form.ModalResult != mrNone)
        return true;
    // Taken before the script runs, so that a failure names the form as it was shown even if the
    // script changes its caption.
    AnsiString caption = form.Caption;
    Expectation* e = Next(kModal, "modal form '" + caption + "'");
    if (!e)
        return false;
    // An expectation with an empty caption accepts whichever form comes.
    if (!e->caption.IsEmpty() && e->caption != caption) {
        failures_.push_back("unexpected modal form '" + caption + "' (expected " + e->Describe() + ")");
        return false;
    }
    auto script = e->modal;
    // Popped before the script runs, because the script may open boxes or further modal forms, and
    // these have to find the expectations queued after this one.
    Pop();
    try {
        // Without a script the form counts as handled and its ModalResult is left alone. A script
        // that throws one of the types caught below also ends in true, with the failure recorded.
        if (script)
            script(form);
    } catch (Exception& ex) {
        failures_.push_back("modal script for '" + caption + "' raised: " + ex.Message);
    } catch (const std::exception& ex) {
        failures_.push_back("modal script for '" + caption + "' raised: " + ex.what());
    } catch (const AnsiString& text) {
        failures_.push_back("modal script for '" + caption + "' threw the text: " + text);
    }
    return true;
}
