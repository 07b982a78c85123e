// Forms and the application object.
//
// A form is a top-level window with an optional main menu bar above its client area; controls
// whose Parent is the form go into the client area, and Left/Top of a child count from the
// client area's corner, as in the class library. Width and Height of a form are its client size
// plus the menu bar (the desktop's window frame is not counted).
//
// Life of a form: OnCreate runs once, right after Application->CreateForm has constructed it, or
// otherwise at the latest when it is first shown. Show() runs OnShow and shows the window;
// OnActivate runs every time the window becomes the active window. Close() asks OnCloseQuery,
// then OnClose with the close action (caHide by default); closing the main form ends
// Application->Run. A click on the window's close box is a Close(), and so is a WM_CLOSE posted
// or sent to the form. ShowModal() shows the form
// modally and handles messages until ModalResult is set (a button with a ModalResult, Close(),
// Esc or Enter on the cancel and default buttons), then runs OnCloseQuery and OnClose again on
// that attempt; either may keep the form open (CanClose false, action caNone) or change
// ModalResult. The dialog service (Dialogs.h) may run a test script in place of the user.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Messages.h"

class TMainMenu;
class TButton;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter
};
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
    TPosition GetPosition() const { return position_; }
    void SetPosition(TPosition v) { position_ = v; }
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons GetBorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons v);
    TMainMenu* GetMenu() const { return menu_; }
    void SetMenu(TMainMenu* v);
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult v) { modalResult_ = v; }
    TWinControl* GetActiveControl() const;
    void SetActiveControl(TWinControl* v);
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState v);
    bool GetModal() const { return modal_; }

protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;
    void SetVisible(bool v) override;
    void SetParent(TWinControl* v) override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;
    void Resized() override { LayoutFrame(); }

public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    Property<&TCustomForm::GetPosition, &TCustomForm::SetPosition> Position{this};
    Property<&TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle> BorderStyle{this};
    Property<&TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons> BorderIcons{this};
    Property<&TCustomForm::GetMenu, &TCustomForm::SetMenu> Menu{this};
    Property<&TCustomForm::GetModalResult, &TCustomForm::SetModalResult> ModalResult{this};
    Property<&TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl> ActiveControl{this};
    Property<&TCustomForm::GetWindowState, &TCustomForm::SetWindowState> WindowState{this};
    // The form is being shown by ShowModal.
    Property<&TCustomForm::GetModal> Modal{this};
    // Accepted for the designer's settings; positions and sizes are never scaled.
    bool Scaled = false;
    bool KeyPreview = false;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnResize;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void Close();
    // Shows the form modally and returns its ModalResult. Raises EInvalidOperation "Cannot make a
    // visible window modal" when the form is already shown.
    int ShowModal();
    // Asks OnCloseQuery; true when the form may close.
    virtual bool CloseQuery();
    // Deletes the form once the handler that calls this has returned.
    void Release();
    void SetFocus() override;
    // Runs OnCreate unless it ran already (Application->CreateForm calls it).
    void DoCreate();

    // The first visible and enabled button on the form (at any depth) that is the Default or
    // the Cancel button: Enter and Esc press them.
    TButton* DefaultButton() const;
    TButton* CancelButton() const;
    // Handles the form's menu and pop-up menu shortcuts and dialog keys for a key pressed in
    // focused; true when the key was used up.
    bool HandleShortCut(TWinControl* focused, WORD key, TShiftState shift);
    // The close box or the window manager asked to close.
    void CloseRequested();
    // WM_CLOSE is a Close(); other messages go to the control's dispatcher.
    void Dispatch(TMessage& Message) override;
    void Activated();
    void Deactivated();
    QWidget* ClientWidget() const override;

private:
    void CloseModal();
    void UpdateAccessibleRole();
    void PlaceOnFirstShow();
    void LayoutFrame();
    int MenuBarHeight() const;
    friend class TMainMenu;

    struct Frame;
    std::unique_ptr<Frame> frame_;
    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TMainMenu* menu_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool created_ = false;
    bool placed_ = false;
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

using TExceptionEvent = std::function<void(TObject* Sender, Exception* E)>;

// The application object: the window thread's message loop, the main form and the standard
// exception box. The first form made by CreateForm becomes the main form.
class TApplication : public TComponent {
    AnsiString GetTitle() const { return title_; }
    void SetTitle(const AnsiString& v);
    int GetHintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int v) { hintHidePause_ = v; }
    TCustomForm* GetMainForm() const { return mainForm_; }
    bool GetTerminated() const { return terminated_; }
    AnsiString GetExeName() const;

public:
    TApplication();
    ~TApplication() override;

    // Starts the window system (Qt) if it is not running yet.
    void Initialize();
    template <class T> void CreateForm(T*& Reference)
    {
        Reference = new T(this);
        FormCreated(Reference);
    }
    // Shows the main form and handles messages until it closes (or Terminate()).
    void Run();
    // Handles the messages that are queued; sleeps until one arrives when none is. Re-entrant.
    void HandleMessage();
    // Handles the queued messages without waiting.
    void ProcessMessages();
    // Ends Run once the handlers that are running have returned.
    void Terminate() { terminated_ = true; }

    // The standard error box with the exception's message.
    void ShowException(Exception* E);
    // What the event boundary does with an exception that escaped a handler: OnException, else
    // ShowException. Call it from within a catch block.
    void HandleException(TObject* Sender);
    // The Win32 message box: MB_ flags in, ID answer out (winuser.h).
    int MessageBox(const char* Text, const char* Caption, int Flags = 0);

    Property<&TApplication::GetTitle, &TApplication::SetTitle> Title{this};
    // How long a hint stays up, in milliseconds (the class library's default 2500).
    Property<&TApplication::GetHintHidePause, &TApplication::SetHintHidePause> HintHidePause{this};
    Property<&TApplication::GetMainForm> MainForm{this};
    Property<&TApplication::GetTerminated> Terminated{this};
    // The running program's full name in Windows form.
    Property<&TApplication::GetExeName> ExeName{this};
    bool ShowMainForm = true;
    TExceptionEvent OnException;

    // For tests: forget the main form and the Terminate request (forms are deleted by their
    // owners as usual).
    void ResetForTesting();

private:
    void FormCreated(TCustomForm* form);
    AnsiString title_;
    int hintHidePause_ = 2500;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;

// The screen: its size and the application-wide cursor.
class TScreen : public TObject {
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor v);
    int GetWidth() const;
    int GetHeight() const;

public:
    Property<&TScreen::GetCursor, &TScreen::SetCursor> Cursor{this};
    Property<&TScreen::GetWidth> Width{this};
    Property<&TScreen::GetHeight> Height{this};
    int PixelsPerInch = 96;

private:
    TCursor cursor_ = crDefault;
};

extern TScreen* Screen;
