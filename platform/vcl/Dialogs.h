// Message boxes and common dialogs, all through one replaceable dialog service.
//
// Every box (MessageDlg, ShowMessage, Application->MessageBox, ShowException, InputBox,
// InputQuery, PasswordQuery), every common dialog (TOpenDialog, TSaveDialog, TFontDialog,
// SelectDirectory) and the waiting of a modal form (TForm::ShowModal) go through
// DialogService(). The default service shows Qt dialogs to the user. Tests install a scripted
// one (Testing.h), which answers each expected box from its script and records unexpected ones.
//
// Message boxes show their buttons in the class library's order (Yes, No, OK, Cancel, Abort,
// Retry, Ignore, All). Closing a box without pressing a button (its close box, Esc) answers
// mrCancel, which callers tell apart from mrNo.
#pragma once

#include <memory>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysSet.h"

class TCustomForm;
class TOpenDialog;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = Set<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The box a program asks for.
struct TBoxRequest {
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons;
    AnsiString Caption;
    AnsiString Text;
};

// A one-line input box; Masked hides the characters (prefilled ones too).
struct TInputRequest {
    AnsiString Caption;
    AnsiString Prompt;
    AnsiString Value;
    bool Masked = false;
};

// A folder browser.
struct TFolderRequest {
    AnsiString Caption;
    AnsiString Root;
    AnsiString Folder; // start folder in, chosen folder out (Windows form)
    bool AllowCreate = false;
};

class TFontDialog;

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // Returns the modal result of the button pressed (mrCancel when the box was closed).
    virtual int ShowBox(const TBoxRequest& request) = 0;
    // true with the text in request.Value for OK; false for Cancel.
    virtual bool Input(TInputRequest& request) = 0;
    // true with dialog.FileName set when the user chose a file.
    virtual bool OpenFile(TOpenDialog& dialog, bool save) = 0;
    // true with dialog.Font set when the user confirmed.
    virtual bool ChooseFont(TFontDialog& dialog) = 0;
    virtual bool BrowseFolder(TFolderRequest& request) = 0;
    // Called by ShowModal while the form waits for its ModalResult; the user's service handles
    // messages (sleeping when none is queued). Returns false to give up on the form (it then
    // closes with mrCancel without asking OnCloseQuery).
    virtual bool WaitModal(TCustomForm& form) = 0;
};

// The service in force, and a way to replace it (returns the previous one; nullptr restores the
// desktop's own service).
TDialogService& DialogService();
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);
// Puts a service that the caller keeps alive in front of the installed one (nullptr removes it);
// returns the previous override. The scripted test service uses this.
TDialogService* SetDialogServiceOverride(TDialogService* service);

int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
// A plain box with OK, captioned with the application's title.
void ShowMessage(const AnsiString& Msg);
// The text typed, or Default when the user cancelled.
AnsiString InputBox(const AnsiString& ACaption, const AnsiString& APrompt, const AnsiString& ADefault);
// true and Value replaced when the user pressed OK.
bool InputQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value);
// InputQuery with the characters masked (prefilled ones too).
bool PasswordQuery(const AnsiString& ACaption, const AnsiString& APrompt, AnsiString& Value);
// The folder browser: true with Directory replaced when the user chose one.
bool SelectDirectory(const AnsiString& Caption, const AnsiString& Root, AnsiString& Directory,
                     bool AllowCreate = false);

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing
};
using TOpenOptions = Set<TOpenOption>;

// The file dialog. Filter is in the class library's form "Text|patterns|Text|patterns" with
// patterns separated by ';' ("Jar files (*.j;*.jar)|*.j;*.jar|All files (*.*)|*.*"); patterns
// match case-insensitively and "*.*" matches every name. Paths (InitialDir, FileName) are in
// Windows form. A chosen name without an extension gets "." DefaultExt appended.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
    virtual bool Execute();

    AnsiString Title;
    AnsiString InitialDir;
    AnsiString FileName;
    AnsiString DefaultExt;
    AnsiString Filter;
    int FilterIndex = 1;
    TOpenOptions Options{ofHideReadOnly};

    // The filter as (text, patterns) pairs.
    struct FilterEntry {
        AnsiString Text;
        AnsiString Patterns;
    };
    std::vector<FilterEntry> FilterEntries() const;
    // Whether a file name (without folder) matches one of the entry's patterns.
    static bool MatchesPatterns(const AnsiString& patterns, const AnsiString& name);

protected:
    bool save_ = false;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) { save_ = true; }
};

class TFontDialog : public TComponent {
    std::unique_ptr<TFont> font_ = std::make_unique<TFont>(); // declared before Font

public:
    explicit TFontDialog(TComponent* AOwner) : TComponent(AOwner) {}
    // Offers Font; on OK Font holds the choice.
    virtual bool Execute();
    ObjectProperty<TFont> Font{font_.get()};
    int MinFontSize = 0;
    int MaxFontSize = 0;
};
