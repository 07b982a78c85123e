// TCustomForm, TApplication, TScreen and the window thread's key handling.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/associations.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/win32/paths.h"
#include "platform/win32/winuser.h"

using vcl_qt::Guarded;
using vcl_qt::ToQ;

namespace {

// Menu shortcuts and dialog keys (Enter, Esc) of forms, before the focused control sees the key.
class KeyFilter : public QObject {
public:
    // Installed on the application, so it sees a key press before the widget that will receive it.
    // It finds the form and control behind the widget, offers the key to HandleShortCut, and
    // returns true to stop the key there when the form used it.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        QWidget* fw = QApplication::focusWidget();
        auto* ow = static_cast<QWidget*>(o);
        if (fw ? (o != fw) : !ow->isWindow())
            return false; // the same key travelling to a parent
        auto* ke = static_cast<QKeyEvent*>(e);
        // A modifier pressed alone is no shortcut. It reaches HandleShortCut later as part of the
        // shift state of another key.
        switch (ke->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return false;
        default:
            break;
        }
        // Zero means the Qt key has no virtual key code; such a key goes on to the widget
        // untouched.
        WORD key = vcl_qt::VirtualKey(ke->key());
        if (key == 0)
            return false;
        TControl* c = TControl::FromWidget(ow);
        if (!c)
            return false;
        auto* form = dynamic_cast<TCustomForm*>(c);
        if (!form)
            form = c->GetParentForm();
        // A control can have this form as its parent form and yet sit in a different top-level
        // window. Keys typed there are left to that window.
        if (!form || !form->Widget() || ow->window() != form->Widget()->window())
            return false;
        auto* focused = dynamic_cast<TWinControl*>(c);
        if (!focused)
            focused = form;
        // Stays false when a handler throws before the assignment, so the key is then not reported
        // as used.
        bool used = false;
        Guarded(form,
                [&] { used = form->HandleShortCut(focused, key, vcl_qt::ShiftState(ke->modifiers())); });
        return used;
    }
};

// A function-local static is built on first use, so EnsureApp can be called from another file's
// static initialiser.
std::unique_ptr<QApplication>& AppHolder()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

// Registered by EnsureApp and again by Run, so it can run twice. The second pass finds the
// components gone and an empty holder, and does nothing.
void Shutdown()
{
    // The forms go while Qt is still whole. Qt's application object itself is left to the end
    // of the process: some of Qt's own globals are gone by now, and deleting it would use them.
    if (Application)
        Application->DestroyComponents();
    (void)AppHolder().release();
}

// The form's window: a click on its close box is a Close(); activation is reported.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TCustomForm* form) : form_(form) {}
    // Called by the form's destructor. Events that arrive after it no longer reach the form.
    void Detach() { form_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Refused up front so that Qt doesn't hide the window itself. Whether it hides, minimises
        // or stays is decided in TCustomForm::Close.
        e->ignore();
        if (form_)
            Guarded(form_, [&] { form_->CloseRequested(); });
    }
    bool event(QEvent* e) override
    {
        if (form_) {
            if (e->type() == QEvent::WindowActivate)
                Guarded(form_, [&] { form_->Activated(); });
            else if (e->type() == QEvent::WindowDeactivate)
                Guarded(form_, [&] { form_->Deactivated(); });
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (form_)
            relayout(form_);
    }
    void moveEvent(QMoveEvent* e) override { QWidget::moveEvent(e); }

public:
    // Must be set before the first resize reaches this widget: resizeEvent calls it unchecked, and
    // an empty std::function throws.
    std::function<void(TCustomForm*)> relayout;

private:
    TCustomForm* form_;
};

} // namespace

namespace vcl_qt {

QApplication* EnsureApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char arg0[] = "kavrum";
    static char* argv[] = {arg0, nullptr};
    AppHolder() = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window shows the program's own icon, as the program file's first icon does on Windows.
    QApplication::setWindowIcon(ProgramIcon());
    static KeyFilter filter;
    qApp->installEventFilter(&filter);
    // Exit handlers run in reverse order of registration: Qt's font cache and text layout, which
    // forms use while they are deleted (a menu bar leaving its window), are made first so that
    // they outlive Shutdown.
    (void)QFontMetrics(QApplication::font()).size(0, QStringLiteral("Ag"));
    std::atexit(Shutdown);
    return AppHolder().get();
}

} // namespace vcl_qt

// ---- TCustomForm ----

struct TCustomForm::Frame {
    // QPointers turn null when Qt deletes the widget, so the form can test them at any time. The
    // client widget and the menu bar are both children of outer, with the bar on top and the
    // client area below it.
    QPointer<FormWidget> outer;
    QPointer<QWidget> client;
    QPointer<QMenuBar> menuBar;
};

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), frame_(std::make_unique<Frame>())
{
    auto* outer = new FormWidget(this);
    outer->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget(outer);
    frame_->outer = outer;
    frame_->client = client;
    outer->relayout = [this](TCustomForm*) { LayoutFrame(); };
    Visible = false;
    SetWidget(outer);
    SetBounds(0, 0, 320, 240);
    ApplyFont();
    UpdateAccessibleRole();
}

void TCustomForm::UpdateAccessibleRole()
{
    // Named by its caption, a form reads as a frame, and as a dialog while it is shown modally or
    // when it has a dialog's border.
    if (frame_->outer)
        vcl_qt::SetAccessibleRole(frame_->outer, modal_ || borderStyle_ == bsDialog ? QAccessible::Dialog
                                                                                    : QAccessible::Window);
}

TCustomForm::~TCustomForm()
{
    // Comes first, because deleting controls and the window can still produce events, and those
    // must not call into a form that is half destroyed.
    if (frame_->outer)
        frame_->outer->Detach();
    if (menu_ && frame_->menuBar)
        frame_->menuBar->setParent(nullptr); // the menu owns its bar
    // The controls go while the window they sit in is whole.
    DestroyComponents();
}

QWidget* TCustomForm::ClientWidget() const
{
    return frame_->client.data();
}

int TCustomForm::MenuBarHeight() const
{
    // Uses the size hint and not the bar's present height, since SetMenu asks before the bar has
    // been laid out.
    if (!frame_->menuBar)
        return 0;
    return frame_->menuBar->sizeHint().height();
}

// Runs on each resize of the outer widget and after a menu change. With a window 240 high and a
// bar of 22, the bar takes 0 to 21 and the client area starts at 22 with a height of 218. OnResize
// comes last, when the controls have been realigned.
void TCustomForm::LayoutFrame()
{
    QWidget* outer = frame_->outer;
    if (!outer)
        return;
    int mh = MenuBarHeight();
    if (frame_->menuBar)
        frame_->menuBar->setGeometry(0, 0, outer->width(), mh);
    // A window shorter than its menu bar would give a negative height, so it is cut off at zero.
    if (frame_->client)
        frame_->client->setGeometry(0, mh, outer->width(), std::max(0, outer->height() - mh));
    // Passes the window's real geometry back to the form, so that a size set by the user's
    // dragging is recorded too.
    StoreBounds(outer->x(), outer->y(), outer->width(), outer->height());
    Realign();
    if (OnResize)
        OnResize(this);
}

void TCustomForm::SetClientWidth(int v)
{
    Width = v;
}

void TCustomForm::SetClientHeight(int v)
{
    // The form's height includes the menu bar: a client height of 200 with a bar of 22 gives a
    // Height of 222.
    Height = v + MenuBarHeight();
}

AnsiString TCustomForm::GetText() const
{
    return text_;
}

void TCustomForm::SetText(const AnsiString& v)
{
    text_ = v;
    if (QWidget* w = Widget())
        w->setWindowTitle(ToQ(v));
}

void TCustomForm::SetParent(TWinControl*)
{
    // A form stays a window of its own.
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v)
{
    borderStyle_ = v;
    UpdateAccessibleRole();
}

void TCustomForm::SetBorderIcons(TBorderIcons v)
{
    borderIcons_ = v;
}

void TCustomForm::SetMenu(TMainMenu* v)
{
    if (menu_ == v)
        return;
    // The old bar is detached, not deleted, because it belongs to its menu and may be attached
    // again later.
    if (frame_->menuBar) {
        frame_->menuBar->hide();
        frame_->menuBar->setParent(nullptr);
        frame_->menuBar = nullptr;
    }
    menu_ = v;
    if (v && frame_->outer) {
        frame_->menuBar = v->MenuBar();
        frame_->menuBar->setParent(frame_->outer);
        frame_->menuBar->show();
    }
    // The client area keeps its size; the window grows by the bar.
    int clientHeight = frame_->client ? frame_->client->height() : 0;
    if (QWidget* outer = frame_->outer)
        outer->resize(outer->width(), clientHeight + MenuBarHeight());
    // Called directly because Qt sends no resize event when the size is unchanged and delays it
    // while the window is hidden.
    LayoutFrame();
}

TWinControl* TCustomForm::GetActiveControl() const
{
    // Focus in another window, or on a widget that belongs to no windowed control, gives null.
    QWidget* f = QApplication::focusWidget();
    if (!f || !Widget() || f->window() != Widget())
        return nullptr;
    return dynamic_cast<TWinControl*>(TControl::FromWidget(f));
}

void TCustomForm::SetActiveControl(TWinControl* v)
{
    // Null is ignored: it doesn't take the focus away from the present control.
    if (v && v->Widget())
        v->Widget()->setFocus(Qt::OtherFocusReason);
}

TWindowState TCustomForm::GetWindowState() const
{
    QWidget* w = Widget();
    if (!w)
        return wsNormal;
    if (w->isMinimized())
        return wsMinimized;
    if (w->isMaximized())
        return wsMaximized;
    return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState v)
{
    QWidget* w = Widget();
    if (!w)
        return;
    // Both bits are cleared first so that minimised and maximised can't be set together. Other
    // state bits, such as full screen, are kept.
    Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (v == wsMinimized)
        s |= Qt::WindowMinimized;
    else if (v == wsMaximized)
        s |= Qt::WindowMaximized;
    w->setWindowState(s);
}

void TCustomForm::DoCreate()
{
    if (created_)
        return;
    // Set before the handler runs: an OnCreate that makes the form visible comes back here through
    // SetVisible and must not start OnCreate again.
    created_ = true;
    if (OnCreate)
        OnCreate(this);
}

// SetVisible calls this before each showing of a hidden form. Flags and fixed size are worked out
// each time, while the centring is done once, so a form the user has moved reappears where it was
// left.
void TCustomForm::PlaceOnFirstShow()
{
    QWidget* w = Widget();
    if (!w)
        return;
    Qt::WindowFlags flags = Qt::Window;
    switch (borderStyle_) {
    case bsDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool;
        break;
    case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    // The remaining styles build their title bar from the border icons. The maximise button also
    // needs bsSizeable, since the other styles reaching this case aren't meant to change size.
    default:
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_.Contains(biSystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderIcons_.Contains(biMinimize))
            flags |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_.Contains(biMaximize) && borderStyle_ == bsSizeable)
            flags |= Qt::WindowMaximizeButtonHint;
        break;
    }
    // Changing the flags makes Qt hide the window and may recreate it, so this is skipped when
    // they already match. It must come before show for the same reason.
    if (w->windowFlags() != flags)
        w->setWindowFlags(flags);
    // Qt has no flag here for a border that can't be dragged, so the present size is fixed as both
    // minimum and maximum.
    if (borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsToolWindow)
        w->setFixedSize(w->size());
    if (!placed_) {
        placed_ = true;
        if (position_ == poScreenCenter || position_ == poDesktopCenter) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect avail = screen->availableGeometry();
                // In an available area of 1920 by 1040 at the origin, a 320 by 240 form lands at
                // 800, 400. For a form larger than the area the result would be negative, and the
                // max below keeps its top left corner on the screen.
                int x = avail.x() + (avail.width() - w->width()) / 2;
                int y = avail.y() + (avail.height() - w->height()) / 2;
                SetBounds(std::max(avail.x(), x), std::max(avail.y(), y), w->width(), w->height());
            }
        }
    }
}

void TCustomForm::SetVisible(bool v)
{
    QWidget* w = Widget();
    // Read before TControl::SetVisible runs, so the tests below go by the state on entry. OnShow
    // and OnHide therefore fire on a real change and not on a repeated assignment.
    bool shown = w && w->isVisible();
    if (v) {
        // Comes before the test for an already visible window, so OnCreate has run before any
        // OnShow.
        DoCreate();
        if (shown)
            return;
        PlaceOnFirstShow();
        TControl::SetVisible(true);
        // OnShow runs before w->show, so what the handler fills in is there when the window first
        // appears.
        if (OnShow)
            OnShow(this);
        if (w) {
            w->show();
            if (QGuiApplication::platformName() != QLatin1String("offscreen"))
                w->raise(); // the offscreen platform has no stacking and says so
            w->activateWindow();
        }
    } else {
        TControl::SetVisible(false);
        if (!shown)
            return;
        if (OnHide)
            OnHide(this);
        if (w)
            w->hide();
    }
}

void TCustomForm::Activated()
{
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivated()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

bool TCustomForm::CloseQuery()
{
    // With no handler the answer is yes; a handler refuses by setting its second argument to
    // false.
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    // A modal form isn't closed here. The result ends the wait in ShowModal, whose loop then asks
    // CloseQuery and OnClose through CloseModal.
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    // Tested after the handlers, so they can still keep the main form open. Once they agree,
    // closing the main form ends the program whichever other action was chosen, and the form isn't
    // hidden here.
    if (Application && Application->MainForm.Get() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Visible = false;
        break;
    case caMinimize:
        WindowState = wsMinimized;
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

void TCustomForm::CloseRequested()
{
    Close();
}

void TCustomForm::Dispatch(TMessage& Message)
{
    if (Message.Msg == WM_CLOSE) {
        Message.Result = 0;
        Close();
        return;
    }
    TWinControl::Dispatch(Message);
}

// Runs the close handlers for a modal form that has a result. A refusal, by CloseQuery or by an
// action of caNone, sets the result back to mrNone, and the loop in ShowModal goes on waiting.
// Hiding is left to ShowModal.
void TCustomForm::CloseModal()
{
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        if (OnClose)
            OnClose(this, action);
    }
    if (action == caNone)
        modalResult_ = mrNone;
    else if (action == caFree)
        Release();
}

int TCustomForm::ShowModal()
{
    QWidget* w = Widget();
    if (!w)
        throw EInvalidOperation("Cannot make a visible window modal");
    if (w->isVisible() || modal_)
        throw EInvalidOperation("Cannot make a visible window modal");
    modal_ = true;
    UpdateAccessibleRole();
    modalResult_ = mrNone;
    w->setWindowModality(Qt::ApplicationModal);
    struct Restore {
        TCustomForm* form;
        QPointer<QWidget> widget;
        ~Restore()
        {
            form->modal_ = false;
            form->UpdateAccessibleRole();
            if (widget) {
                widget->hide();
                widget->setWindowModality(Qt::NonModal);
            }
        }
    } restore{this, QPointer<QWidget>(w)};
    try {
        Visible = true;
        for (;;) {
            if (modalResult_ != mrNone) {
                try {
                    CloseModal();
                } catch (...) {
                    modalResult_ = mrNone;
                    vcl_qt::HandleCurrentException(this);
                }
                if (modalResult_ != mrNone)
                    break;
            }
            if (Application && Application->Terminated) {
                modalResult_ = mrCancel;
                break;
            }
            if (!DialogService().WaitModal(*this)) {
                if (modalResult_ == mrNone)
                    modalResult_ = mrCancel;
                break;
            }
        }
    } catch (...) {
        TControl::SetVisible(false);
        throw;
    }
    TControl::SetVisible(false);
    if (OnHide)
        OnHide(this);
    return modalResult_;
}

// Deletes the form from the event loop and not at once, because the caller is often one of the
// form's own handlers. The timer carries the handle and looks it up when it fires; if nothing is
// found, nothing is deleted.
void TCustomForm::Release()
{
    HWND handle = Handle;
    QTimer::singleShot(0, qApp, [handle] {
        if (TWinControl* c = TWinControl::FromHandle(handle))
            delete c;
    });
}

void TCustomForm::SetFocus()
{
    QWidget* w = Widget();
    if (!w || !w->isVisible())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    w->activateWindow();
}

namespace {
// A control counts as usable only if it and every parent up to the form are visible and enabled. A
// button on a disabled panel is not, even when its own Enabled is true.
bool Usable(const TControl* c)
{
    for (; c; c = c->Parent)
        if (!c->Visible || !c->Enabled)
            return false;
    return true;
}

// Searches depth first in the order of Controls and returns the first match that can be used. A
// hidden or disabled match doesn't end the search, so a later button can take its place.
template <class Pred> TButton* FindButton(const TWinControl* parent, Pred pred)
{
    for (int i = 0; i < parent->ControlCount; ++i) {
        TControl* c = parent->Controls[i];
        if (auto* b = dynamic_cast<TButton*>(c); b && pred(b) && Usable(b))
            return b;
        if (auto* wc = dynamic_cast<TWinControl*>(c))
            if (TButton* b = FindButton(wc, pred))
                return b;
    }
    return nullptr;
}
} // namespace

TButton* TCustomForm::DefaultButton() const
{
    return FindButton(this, [](TButton* b) { return b->Default.Get(); });
}

TButton* TCustomForm::CancelButton() const
{
    return FindButton(this, [](TButton* b) { return b->Cancel.Get(); });
}

// Tries the popup menus from the focused control outwards, then the main menu, then Enter and Esc.
// The first taker ends the search, so a menu item bound to Enter wins over the default button.
// True means the focused control must not see the key.
bool TCustomForm::HandleShortCut(TWinControl* focused, WORD key, TShiftState shift)
{
    TShortCut sc = ::ShortCut(key, shift);
    for (TControl* c = focused; c; c = c->Parent)
        if (TPopupMenu* pm = c->PopupMenu)
            if (pm->IsShortCut(sc))
                return true;
    if (menu_ && menu_->IsShortCut(sc))
        return true;
    // Shift alone still allows the dialog keys; with Ctrl or Alt held, Enter and Esc go to the
    // control.
    if (!(shift - TShiftState{ssShift}).Empty())
        return false;
    if (key == VK_RETURN) {
        // A memo that wants returns gets Enter as a line break, even if the form has a default
        // button.
        if (auto* memo = dynamic_cast<TCustomMemo*>(focused); memo && memo->WantReturns)
            return false;
        // A focused button takes Enter itself, ahead of the form's default button.
        TButton* b = dynamic_cast<TButton*>(focused);
        if (!b)
            b = DefaultButton();
        if (b && Usable(b)) {
            b->Click();
            return true;
        }
    } else if (key == VK_ESCAPE) {
        if (TButton* b = CancelButton()) {
            b->Click();
            return true;
        }
    }
    return false;
}

// ---- TApplication ----

namespace {
TApplication& TheApplication()
{
    static TApplication* app = new TApplication(); // lives until exit; Shutdown empties it
    return *app;
}
TScreen& TheScreen()
{
    static TScreen* screen = new TScreen();
    return *screen;
}
} // namespace

// Set during static initialisation. Initialisers in other files may run earlier and still find
// null here.
TApplication* Application = &TheApplication();
TScreen* Screen = &TheScreen();

TApplication::TApplication() : TComponent(nullptr) {}
TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    vcl_qt::EnsureApp();
}

void TApplication::SetTitle(const AnsiString& v)
{
    title_ = v;
    vcl_qt::EnsureApp();
    QCoreApplication::setApplicationName(ToQ(v));
}

AnsiString TApplication::GetExeName() const
{
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    // Failure gives an empty name.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    return AnsiString(win32::ToWindowsPath(std::string(buf, static_cast<std::size_t>(n))));
}

void TApplication::FormCreated(TCustomForm* form)
{
    // The first form created becomes the main form. It is set before DoCreate, so an OnCreate
    // handler already finds it in MainForm.
    if (!mainForm_)
        mainForm_ = form;
    form->DoCreate();
}

// Shows the main form, unless ShowMainForm is off, and handles messages until the application is
// terminated. If that happened before Run, no message is handled in this loop.
void TApplication::Run()
{
    vcl_qt::EnsureApp();
    if (mainForm_ && ShowMainForm)
        Guarded(this, [&] { mainForm_->Visible = true; });
    while (!terminated_)
        HandleMessage();
    // Qt makes more of its globals once windows are up, after EnsureApp registered Shutdown;
    // the forms deleted then could use them after they are gone. Registered again now,
    // Shutdown runs before every global the run has made.
    static const bool registered = (std::atexit(Shutdown), true);
    (void)registered;
}

void TApplication::HandleMessage()
{
    vcl_qt::EnsureApp();
    // Wait only when nothing was queued: a handler run from the first pass may have asked the
    // caller's loop to end, and a wait here would hold that up until the next event.
    QAbstractEventDispatcher* d = QThread::currentThread()->eventDispatcher();
    // processEvents returns true when it handled something. The caller then gets a chance to test
    // its own end condition before this is called again.
    if (!d || d->processEvents(QEventLoop::AllEvents))
        return;
    d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Handles what is queued and returns without waiting, unlike HandleMessage.
void TApplication::ProcessMessages()
{
    vcl_qt::EnsureApp();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ShowException(Exception* E)
{
    vcl_qt::EnsureApp();
    TBoxRequest r;
    r.Type = mtError;
    r.Buttons = TMsgDlgButtons{mbOK};
    r.Caption = title_;
    r.Text = E ? E->Message : AnsiString("");
    DialogService().ShowBox(r);
}

// Must be called from within a catch block: the bare throw raises the current exception again to
// learn its type, and with none active it ends the program. An Exception goes to OnException if
// there is a handler; other types are wrapped and shown directly.
void TApplication::HandleException(TObject* Sender)
{
    try {
        throw;
    } catch (Exception& e) {
        if (OnException)
            OnException(Sender, &e);
        else
            ShowException(&e);
    } catch (const AnsiString& text) {
        // Throwing an empty text shows no box.
        if (!text.IsEmpty()) {
            Exception e(text);
            ShowException(&e);
        }
    } catch (const std::exception& ex) {
        Exception e(ex.what());
        ShowException(&e);
    } catch (...) {
        Exception e("Unknown exception");
        ShowException(&e);
    }
}

// The icon is taken from bits 4 to 7 and the buttons from bits 0 to 3. MB_YESNO with
// MB_ICONQUESTION is 0x24: 0x20 selects mtConfirmation and 0x04 the Yes and No buttons. Higher
// bits are ignored, and unknown values fall back to a plain box with OK. A null caption is
// replaced by the application title.
int TApplication::MessageBox(const char* Text, const char* Caption, int Flags)
{
    vcl_qt::EnsureApp();
    TBoxRequest r;
    r.Text = Text ? Text : "";
    r.Caption = Caption ? AnsiString(Caption) : title_;
    switch (Flags & 0xF0) {
    case MB_ICONERROR:
        r.Type = mtError;
        break;
    case MB_ICONQUESTION:
        r.Type = mtConfirmation;
        break;
    case MB_ICONWARNING:
        r.Type = mtWarning;
        break;
    case MB_ICONINFORMATION:
        r.Type = mtInformation;
        break;
    default:
        r.Type = mtCustom;
        break;
    }
    switch (Flags & 0x0F) {
    case MB_OKCANCEL:
        r.Buttons = TMsgDlgButtons{mbOK, mbCancel};
        break;
    case MB_ABORTRETRYIGNORE:
        r.Buttons = TMsgDlgButtons{mbAbort, mbRetry, mbIgnore};
        break;
    case MB_YESNOCANCEL:
        r.Buttons = TMsgDlgButtons{mbYes, mbNo, mbCancel};
        break;
    case MB_YESNO:
        r.Buttons = TMsgDlgButtons{mbYes, mbNo};
        break;
    case MB_RETRYCANCEL:
        r.Buttons = TMsgDlgButtons{mbRetry, mbCancel};
        break;
    default:
        r.Buttons = TMsgDlgButtons{mbOK};
        break;
    }
    return DialogService().ShowBox(r); // the modal results are the ID values
}

// Forgets the main form and the termination, so Run can start again. The forms themselves aren't
// deleted.
void TApplication::ResetForTesting()
{
    mainForm_ = nullptr;
    terminated_ = false;
}

// ---- TScreen ----

void TScreen::SetCursor(TCursor v)
{
    vcl_qt::EnsureApp();
    // Qt keeps a stack of override cursors. Removing ours before setting the next keeps at most
    // one entry from here, so going back to crDefault uncovers the widgets' own cursors however
    // many changes came before.
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    cursor_ = v;
    if (v != crDefault)
        QApplication::setOverrideCursor(QCursor(vcl_qt::ToQCursor(v)));
}

int TScreen::GetWidth() const
{
    vcl_qt::EnsureApp();
    QScreen* s = QGuiApplication::primaryScreen();
    // Zero when no screen is connected; callers that divide by it must allow for that.
    return s ? s->geometry().width() : 0;
}

int TScreen::GetHeight() const
{
    vcl_qt::EnsureApp();
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}
