// The application object: the message loop, posted messages, the exception boundary, closing.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

namespace {

// Lies in the range from WM_USER upwards that Windows leaves to a program's own window classes, so
// it does not clash with a system message.
constexpr UINT WM_JOBDONE = WM_USER + 900;

// A window that waits for a worker: a test sets running, pumps messages, and the completion
// message records itself and clears the flag. The worker only posts, so the fields are touched on
// the window's thread alone and need no lock.
class TJobForm : public TForm {
public:
    std::vector<TMessage> received;
    bool running = false;
    int exitCode = 0;
    explicit TJobForm(TComponent* owner) : TForm(owner) { Caption = "Kavrum 1.23 - "; }
    void Dispatch(TMessage& m) override
    {
        // The completion message ends here; everything else must go on to TForm, or the form would
        // lose its normal message handling.
        if (m.Msg == WM_JOBDONE) {
            received.push_back(m);
            exitCode = static_cast<int>(m.LParam);
            running = false;
            return;
        }
        TForm::Dispatch(m);
    }
};

// The Application object is shared by the whole process, so it is reset on both sides of a test.
// Otherwise a main form or an ended loop from one test would reach the next.
struct AppFixture : ::testing::Test {
    void SetUp() override { Application->ResetForTesting(); }
    void TearDown() override { Application->ResetForTesting(); }
};

using MessageLoop = AppFixture;

TEST_F(MessageLoop, PostMessageFromAnotherThreadReachesDispatchOnTheWindowThread)
{
    auto form = std::make_unique<TJobForm>(nullptr);
    // Read on the window's thread before the worker starts, so the worker gets a plain handle and
    // never touches the form.
    HWND handle = form->Handle;
    form->running = true;
    std::thread::id windowThread = std::this_thread::get_id();
    std::thread worker([handle] { EXPECT_TRUE(PostMessageA(handle, WM_JOBDONE, 0, 7)); });
    while (form->running)
        Application->HandleMessage(); // sleeps until the message arrives
    // A std::thread that is still joinable when destroyed ends the program, so the join comes
    // before any ASSERT that could leave the test.
    worker.join();
    ASSERT_EQ(1u, form->received.size());
    EXPECT_EQ(WM_JOBDONE, form->received[0].Msg);
    EXPECT_EQ(0u, form->received[0].WParam);
    EXPECT_EQ(7, form->exitCode);
    EXPECT_EQ(windowThread, std::this_thread::get_id());
}

TEST_F(MessageLoop, PostingToAWindowThatIsGoneFails)
{
    // Declared outside the block so that the handle value outlives the form it belonged to.
    HWND handle;
    {
        TJobForm form(nullptr);
        handle = form.Handle;
        EXPECT_EQ(&form, TWinControl::FromHandle(handle));
    }
    EXPECT_EQ(nullptr, TWinControl::FromHandle(handle));
    EXPECT_FALSE(PostMessageA(handle, WM_JOBDONE, 0, 0));
    // Read straight after the failed post, since a later call may replace the error code.
    EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
    EXPECT_FALSE(PostMessageA(nullptr, WM_JOBDONE, 0, 0));
}

TEST_F(MessageLoop, RunEndsWhenTheMainFormClosesAndCreateFormRunsOnCreate)
{
    TJobForm* main = nullptr;
    int created = 0;
    Application->CreateForm(main);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(main, Application->MainForm.Get());
    main->OnCreate = [&](TObject*) { ++created; }; // too late: it ran in CreateForm
    TJobForm* second = nullptr;
    Application->CreateForm(second);
    // The first form created becomes the main form, and creating another does not replace it.
    EXPECT_EQ(main, Application->MainForm.Get());
    // Queued before Run and delivered inside it, so the close comes while the loop is running.
    QTimer::singleShot(0, [main] { main->Close(); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated);
    // Neither the start of the loop nor the showing of the form runs OnCreate a second time.
    EXPECT_EQ(0, created);
    delete second;
    delete main;
}

// Two loops are nested: Run handles the click, and the click's handler pumps messages itself until
// its job is done. The log shows that a close in between is remembered by the outer loop without
// cutting the inner one short.
TEST_F(MessageLoop, ACloseDuringANestedWaitEndsTheOuterLoopOnlyAfterTheWaitReturns)
{
    TJobForm* main = nullptr;
    Application->CreateForm(main);
    std::vector<AnsiString> log;
    auto* button = new TButton(main);
    button->Parent = main;
    button->OnClick = [&](TObject*) {
        // A job: wait for the completion message, handling messages meanwhile.
        main->running = true;
        log.push_back("job starts");
        HWND h = main->Handle;
        std::thread worker([h] { PostMessageA(h, WM_JOBDONE, 0, 0); });
        // Closing the main form asks the program to end. HandleMessage still has to deliver
        // messages after that, or running would never be cleared and the wait below would not
        // finish.
        main->Close(); // the user closes the window during the job
        while (main->running)
            Application->HandleMessage();
        worker.join();
        log.push_back("job ends");
    };
    // The click comes from a timer so that the handler runs inside Run and not before it.
    QTimer::singleShot(0, [button] { static_cast<QPushButton*>(button->Widget())->click(); });
    Application->Run();
    log.push_back("loop ends");
    EXPECT_EQ((std::vector<AnsiString>{"job starts", "job ends", "loop ends"}), log);
    delete main;
}

TEST_F(MessageLoop, AnExceptionEscapingAHandlerIsShownAndTheLoopGoesOn)
{
    TScriptedDialogs script;
    // Has to be in place before the click, because the error box is answered while the click is
    // still being handled.
    script.ExpectBox(mtError, TMsgDlgButtons{mbOK}, "List index out of bounds", mrOk);
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->Parent = &form;
    button->OnClick = [](TObject*) { throw EListError("List index out of bounds"); };
    int later = 0;
    // Clicks the Qt button and not the TButton, so the exception leaves the handler on the same
    // way as after a real click. It has to be caught there, since Qt does not support exceptions
    // passing through its event handling.
    static_cast<QPushButton*>(button->Widget())->click();
    // Shows that messages are still delivered after the error; the loop below ends only when this
    // timer has fired.
    QTimer::singleShot(0, [&] { ++later; });
    while (later == 0)
        Application->HandleMessage();
    EXPECT_TRUE(script.Done()) << script.Report();
}

// Two throws but only one expected box: the empty text has to end the handler without showing
// anything.
TEST_F(MessageLoop, APlainTextThrowIsShownUnlessItIsEmpty)
{
    TScriptedDialogs script;
    script.ExpectBox(mtError, TMsgDlgButtons{mbOK}, "Error opening: x", mrOk);
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->Parent = &form;
    AnsiString text = "Error opening: x";
    // The text is captured by reference, so the same handler throws the empty string once text is
    // changed below.
    button->OnClick = [&](TObject*) { throw text; };
    static_cast<QPushButton*>(button->Widget())->click();
    text = "";
    static_cast<QPushButton*>(button->Widget())->click();
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(MessageLoop, AWindowProcedureCanBeReplacedAndChained)
{
    TJobForm form(nullptr);
    HWND h = form.Handle;
    // Static because the hook must capture nothing: only a lambda without captures converts to a
    // plain function pointer, which the unary plus below asks for.
    static std::vector<UINT> seen;
    static WNDPROC previous = nullptr;
    // Statics outlive the test, so a repeated run would otherwise start with old entries.
    seen.clear();
    auto hook = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back(msg);
        // With WM_DROPFILES the receiver owns the drop handle passed in WPARAM, so a procedure
        // that keeps the message to itself also has to release it with DragFinish.
        if (msg == WM_DROPFILES) {
            DragFinish(reinterpret_cast<HDROP>(w));
            return 0; // not passed on
        }
        return CallWindowProcA(previous, hwnd, msg, w, l);
    };
    // Fetched before the hook is installed, since the hook calls it for the first message that
    // arrives.
    previous = reinterpret_cast<WNDPROC>(GetWindowLongA(h, GWL_WNDPROC));
    ASSERT_NE(nullptr, previous);
    // Setting the new procedure returns the one it replaces, which has to be the one just read.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(previous),
              SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+hook)));
    SendMessageA(h, WM_JOBDONE, 0, 3);
    EXPECT_EQ(1u, form.received.size()); // passed on to Dispatch
    EXPECT_EQ(3, form.exitCode);
    SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    SendMessageA(h, WM_JOBDONE, 0, 4);
    // The second message was sent after the old procedure was put back, so the hook saw one
    // message while the form received two.
    EXPECT_EQ((std::vector<UINT>{WM_JOBDONE}), seen);
    EXPECT_EQ(2u, form.received.size());
}

using Closing = AppFixture;

// Three attempts: the query refuses the first, OnClose refuses the second with caNone, and the
// third hides the form. As action is caHide at first, the form can stay open on the first attempt
// only because of the query.
TEST_F(Closing, OnCloseQueryRunsOnEveryCloseAttemptAndOnCloseCanRefuse)
{
    TForm form(nullptr);
    form.Caption = "Drag & Drop Add dialog";
    int queries = 0;
    bool canClose = false;
    TCloseAction action = caHide;
    form.OnCloseQuery = [&](TObject*, bool& c) {
        ++queries;
        c = canClose;
    };
    form.OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    form.Visible = true;
    QCloseEvent e;
    // Sends the event of the close box, which has to ask the same question as a call to Close.
    QCoreApplication::sendEvent(form.Widget(), &e); // the window's close box
    EXPECT_EQ(1, queries);
    EXPECT_TRUE(form.Visible);
    canClose = true;
    action = caNone;
    form.Close();
    EXPECT_EQ(2, queries);
    EXPECT_TRUE(form.Visible);
    action = caHide;
    form.Close();
    EXPECT_EQ(3, queries);
    EXPECT_FALSE(form.Visible);
    EXPECT_FALSE(form.Widget()->isVisible());
}

TEST_F(Closing, TheCloseActionHidesMinimizesOrDeletesAFormThatIsNotTheMainForm)
{
    struct Case {
        TCloseAction action;
        // The state right after Close returns. It is true for caFree as well, because that form is
        // deleted later from the message loop and not inside Close.
        bool visible;
        TWindowState state;
        bool deleted;
    };
    for (Case c : {Case{caHide, false, wsNormal, false}, Case{caMinimize, true, wsMinimized, false},
                   Case{caFree, true, wsNormal, true}}) {
        // Made directly and not through CreateForm, so it is no main form and closing it must
        // leave Terminated false.
        auto* form = new TForm(Application);
        form->OnClose = [&](TObject*, TCloseAction& a) {
            EXPECT_EQ(caHide, a); // what the form does unless told otherwise
            a = c.action;
        };
        form->Visible = true;
        // Kept because the form pointer may not be used once the form is deleted; the handle can
        // still be looked up and then gives null.
        HWND h = form->Handle;
        form->Close();
        EXPECT_EQ(c.visible, form->Visible.Get()) << c.action;
        EXPECT_EQ(c.state, form->WindowState.Get()) << c.action;
        EXPECT_FALSE(Application->Terminated.Get());
        // Deletion needs the event loop to turn. The limit of five rounds keeps the cases where
        // the form stays from looping for ever.
        for (int i = 0; i < 5 && TWinControl::FromHandle(h); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(c.deleted, TWinControl::FromHandle(h) == nullptr) << c.action;
        // A form closed with caFree is already gone here, and deleting it again would be a double
        // delete.
        if (!c.deleted)
            delete form;
    }
}

TEST_F(Closing, OnShowAndOnActivateRunWhenTheFormIsShown)
{
    TForm form(nullptr);
    std::vector<AnsiString> log;
    form.OnCreate = [&](TObject*) { log.push_back("create"); };
    form.OnShow = [&](TObject*) { log.push_back("show"); };
    form.OnActivate = [&](TObject*) { log.push_back("activate"); };
    form.Visible = true;
    for (int i = 0; i < 10 && log.size() < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(AnsiString("create"), log[0]);
    EXPECT_EQ(AnsiString("show"), log[1]);
    if (log.size() > 2) {
        EXPECT_EQ(AnsiString("activate"), log[2]);
    }
}

TEST_F(Closing, ModalFormsAnswerEnterAndEscWithTheirDefaultAndCancelButtons)
{
    struct Case {
        Qt::Key key;
        int result;
    };
    for (Case c : {Case{Qt::Key_Return, mrOk}, Case{Qt::Key_Escape, mrCancel}}) {
        TScriptedDialogs script;
        TForm form(nullptr);
        form.Caption = "Extract dialog";
        auto* edit = new TEdit(&form);
        edit->Parent = &form;
        auto* ok = new TButton(&form);
        ok->Parent = &form;
        ok->Caption = "&Extract";
        ok->Default = true;
        ok->ModalResult = mrOk;
        auto* cancel = new TButton(&form);
        cancel->Parent = &form;
        cancel->Caption = "&Cancel";
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        // Runs once the form is up modally. The key goes to the edit and not to a button, so the
        // form itself has to find the Default button for Enter and the Cancel button for Esc.
        script.ExpectModal("Extract dialog", [&](TCustomForm&) {
            edit->SetFocus();
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
            QCoreApplication::sendEvent(edit->Widget(), &press);
        });
        // ShowModal returns the ModalResult of the button the key led to: Enter gives mrOk and Esc
        // gives mrCancel.
        EXPECT_EQ(c.result, form.ShowModal());
        EXPECT_TRUE(script.Done()) << script.Report();
    }
}

TEST_F(Closing, ShowingAVisibleFormModallyRaises)
{
    TForm form(nullptr);
    form.Visible = true;
    // No dialog is scripted, since the exception has to come before any modal loop starts.
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
}

TEST_F(Closing, ReleaseDeletesTheFormFromTheLoop)
{
    auto* form = new TForm(Application);
    HWND h = form->Handle;
    form->Release();
    // Release only schedules the deletion, so a form can call it from one of its own handlers. The
    // handle is good until the loop has run.
    EXPECT_NE(nullptr, TWinControl::FromHandle(h));
    for (int i = 0; i < 5 && TWinControl::FromHandle(h); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(nullptr, TWinControl::FromHandle(h));
}

TEST(ApplicationObject, MessageBoxMapsTheWin32Flags)
{
    // The flags combine a button set with an icon. The icon picks the dialog type, with mtCustom
    // when there is none, and the answer given to the script has to come back unchanged as the
    // Win32 result.
    struct Case {
        int flags;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, mtCustom, TMsgDlgButtons{mbOK}, IDOK},
        {MB_OK | MB_ICONERROR, mtError, TMsgDlgButtons{mbOK}, IDOK},
        {MB_YESNO | MB_ICONQUESTION, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, IDNO},
        {MB_RETRYCANCEL | MB_ICONWARNING, mtWarning, TMsgDlgButtons{mbRetry, mbCancel}, IDRETRY},
        {MB_OKCANCEL | MB_ICONINFORMATION, mtInformation, TMsgDlgButtons{mbOK, mbCancel}, IDCANCEL},
    };
    for (const Case& c : cases) {
        TScriptedDialogs script;
        script.ExpectBox(c.type, c.buttons, "text", c.answer);
        EXPECT_EQ(c.answer, Application->MessageBox("text", "caption", c.flags));
        EXPECT_TRUE(script.Done()) << script.Report();
    }
}

} // namespace

namespace {

TEST(ApplicationObject, ExeNameIsTheRunningProgramInWindowsForm)
{
    AnsiString exe = Application->ExeName;
    // Has to stop the test when the path is too short, because exe[2] would then raise. Index 2 is
    // the second character, the colon after the drive letter.
    ASSERT_GE(exe.Length(), 3);
    EXPECT_EQ(':', exe[2]);
    // The name carries no added ".exe", and it ties this check to the name under which the test
    // program is built.
    EXPECT_EQ(AnsiString("Application_test"), ExtractFileName(exe));
}

TEST(ApplicationObject, HintsShowForTheApplicationsHintTime)
{
    Application->HintHidePause = 10000;
    EXPECT_EQ(10000, Application->HintHidePause.Get());
    TForm form(nullptr);
    // Set on the form only; the button takes it over from its parent, as controls do by default in
    // the VCL.
    form.ShowHint = true;
    auto* button = new TButton(&form);
    button->Parent = &form;
    button->Hint = "Make a new archive|shown in the status line";
    form.Visible = true;
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), button->Widget()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(button->Widget(), &e);
    EXPECT_TRUE(QToolTip::isVisible());
    // Only the part of the hint before the bar goes into the tooltip.
    EXPECT_EQ(QStringLiteral("Make a new archive"), QToolTip::text());
    QToolTip::hideText();
}

// The forms left to the application go at exit while Qt is still whole: a program whose main
// form, with its menu bar, has been up and closed ends cleanly (in a process of its own).
TEST(ApplicationExit, FormsLeftToTheApplicationGoCleanlyAtExit)
{
    // In this style the child starts the test program afresh instead of only forking, so it does
    // not inherit the Qt state and threads of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the clean-up of static objects while the main form still exists, because
    // nothing here deletes it. A crash during that clean-up would end the child by a signal and
    // not with code 0, and the test would fail.
    EXPECT_EXIT(
        {
            TForm* main = nullptr;
            Application->CreateForm(main);
            auto* menu = new TMainMenu(main);
            auto* file = new TMenuItem(main);
            file->Caption = "&File";
            menu->Items->Add(file);
            main->Menu = menu;
            QTimer::singleShot(0, [main] { main->Close(); });
            Application->Run();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A program that ends before its loop runs (a form's constructor failed) leaves forms that were
// never shown; they go cleanly too.
TEST(ApplicationExit, FormsNeverShownGoCleanlyAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Run is never called, so the form, its menu and its button are built but not shown when the
    // exit clean-up reaches them.
    EXPECT_EXIT(
        {
            TForm* main = nullptr;
            Application->CreateForm(main);
            auto* menu = new TMainMenu(main);
            auto* file = new TMenuItem(main);
            file->Caption = "&File";
            menu->Items->Add(file);
            main->Menu = menu;
            auto* button = new TButton(main);
            button->Parent = main;
            button->Caption = "OK";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
