// Forms: construction, controls on them, showing, closing and the modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/winuser.h"

namespace {

// Builds a small form with an edit and two buttons, and uses it and plain forms to check
// ownership, the modal loop, placement, activation and fixed sizes. Each control gets the form as
// owner, which deletes it, and as Parent, which places it. In a modal run a button's Click passes
// its ModalResult to the form, OnCloseQuery is asked, and ShowModal either returns that result or
// goes on. Steps given to ExpectModal act as the user; closeQueries counts the questions and
// allowClose decides the answer.
class TTwoButtonForm : public TForm {
public:
    TButton* OkBtn;
    TButton* CancelBtn;
    TEdit* Edit1;
    int closeQueries = 0;
    bool allowClose = true;
    explicit TTwoButtonForm(TComponent* owner) : TForm(owner)
    {
        Caption = "Delete what ?";
        ClientWidth = 242;
        ClientHeight = 175;
        Edit1 = new TEdit(this);
        Edit1->Parent = this;
        Edit1->SetBounds(8, 8, 100, 21);
        OkBtn = new TButton(this);
        OkBtn->Parent = this;
        OkBtn->Caption = "&OK";
        OkBtn->ModalResult = mrOk;
        OkBtn->Default = true;
        OkBtn->SetBounds(40, 140, 75, 25);
        CancelBtn = new TButton(this);
        CancelBtn->Parent = this;
        CancelBtn->Caption = "&Cancel";
        CancelBtn->ModalResult = mrCancel;
        CancelBtn->Cancel = true;
        CancelBtn->SetBounds(128, 140, 75, 25);
        OnCloseQuery = [this](TObject*, bool& canClose) {
            ++closeQueries;
            canClose = allowClose;
        };
    }
};

TEST(Form, ConstructsWithControlsInItsClientArea)
{
    auto* form = new TTwoButtonForm(Application);
    EXPECT_EQ(AnsiString("Delete what ?"), form->Caption.Get());
    EXPECT_EQ(242, form->ClientWidth.Get());
    EXPECT_EQ(175, form->ClientHeight.Get());
    EXPECT_EQ(3, form->ControlCount.Get());
    EXPECT_EQ(form, form->OkBtn->Parent.Get());
    EXPECT_EQ(form, form->OkBtn->GetParentForm());
    ASSERT_NE(nullptr, form->OkBtn->Widget());
    // Controls hang on the client widget and not on the form's outer widget, so their bounds count
    // from the client area.
    EXPECT_EQ(form->ClientWidget(), form->OkBtn->Widget()->parentWidget());
    EXPECT_EQ(QRect(40, 140, 75, 25), form->OkBtn->Widget()->geometry());
    // Reading the text as a Qt property avoids depending on the concrete widget class behind the
    // button.
    EXPECT_EQ(QStringLiteral("&OK"), form->OkBtn->Widget()->property("text").toString());
    delete form;
}

TEST(Form, DeletingTheFormDeletesItsControlsOnce)
{
    auto* form = new TTwoButtonForm(Application);
    // QPointer turns null when its widget is destroyed, so it can be tested after the form is
    // gone.
    QPointer<QWidget> button = form->OkBtn->Widget();
    int before = Application->ComponentCount;
    delete form;
    EXPECT_TRUE(button.isNull());
    // The count drops by one, not four: the three controls belong to the form, and only the form
    // belongs to Application.
    EXPECT_EQ(before - 1, Application->ComponentCount.Get());
}

// A control deleted early must drop out of the form's lists, or deleting the form afterwards would
// delete it a second time.
TEST(Form, AControlDeletedFirstLeavesItsParent)
{
    auto* form = new TTwoButtonForm(Application);
    delete form->Edit1;
    EXPECT_EQ(2, form->ControlCount.Get());
    delete form;
}

TEST(Form, ShowModalEndsWithTheButtonsModalResultAfterCloseQuery)
{
    TScriptedDialogs script;
    // With no owner, the unique_ptr is the only one to delete the form.
    auto form = std::make_unique<TTwoButtonForm>(nullptr);
    script.ExpectModal("Delete what ?", [&](TCustomForm&) { form->OkBtn->Click(); });
    EXPECT_EQ(mrOk, form->ShowModal());
    EXPECT_EQ(1, form->closeQueries);
    // Closing hides the form without destroying it, so its members can still be read here.
    EXPECT_FALSE(form->Visible);
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST(Form, CloseQueryCanKeepAModalFormOpen)
{
    TScriptedDialogs script;
    auto form = std::make_unique<TTwoButtonForm>(nullptr);
    form->allowClose = false;
    // The first click is refused because allowClose is false, so the loop moves on to the second
    // step. By then ModalResult must be back at mrNone, or the refused mrOk would still stand as
    // an answer.
    script.ExpectModal("Delete what ?", [&](TCustomForm&) { form->OkBtn->Click(); })
        .ExpectModal("Delete what ?", [&](TCustomForm& f) {
            EXPECT_TRUE(f.Visible);
            EXPECT_EQ(mrNone, f.ModalResult.Get());
            form->allowClose = true;
            form->CancelBtn->Click();
        });
    EXPECT_EQ(mrCancel, form->ShowModal());
    EXPECT_EQ(2, form->closeQueries);
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST(Form, AModalFormThatNobodyClosesEndsWithCancelAndAFailure)
{
    TScriptedDialogs script;
    auto form = std::make_unique<TTwoButtonForm>(nullptr);
    EXPECT_EQ(mrCancel, form->ShowModal());
    // The script ends the loop itself with mrCancel, without asking OnCloseQuery.
    EXPECT_EQ(0, form->closeQueries);
    EXPECT_EQ(1u, script.Failures().size());
}

} // namespace

namespace {

TEST(FormWindow, ACentredFormIsPlacedInTheMiddleOfTheScreenWhenFirstShown)
{
    TForm form(nullptr);
    form.ClientWidth = 498;
    form.ClientHeight = 422;
    form.Position = poScreenCenter;
    form.Caption = "Kavrum 1.23 - ";
    form.Visible = true;
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect frame = form.Widget()->geometry();
    // Centres are rounded to whole pixels, so a small difference is allowed.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 2);
    EXPECT_EQ(QStringLiteral("Kavrum 1.23 - "), form.Widget()->windowTitle());
    EXPECT_EQ(498, form.ClientWidth.Get());
}

TEST(FormWindow, OnActivateRunsOnEveryActivation)
{
    TForm a(nullptr), b(nullptr);
    int activations = 0;
    a.OnActivate = [&](TObject*) { ++activations; };
    a.Visible = true;
    QApplication::setActiveWindow(a.Widget());
    QCoreApplication::processEvents();
    // Showing the form may already activate it, so the count so far is the baseline and only the
    // later return to it must add exactly one.
    int first = activations;
    EXPECT_GE(first, 1);
    b.Visible = true;
    QApplication::setActiveWindow(b.Widget());
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(a.Widget());
    QCoreApplication::processEvents();
    EXPECT_EQ(first + 1, activations);
}

TEST(FormWindow, APostedCloseMessageClosesTheFormAsItsCloseBoxDoes)
{
    TTwoButtonForm form(nullptr);
    int closes = 0;
    form.OnClose = [&](TObject*, TCloseAction& action) {
        ++closes;
        EXPECT_EQ(caHide, action);
    };
    form.Visible = true;
    form.allowClose = false;
    PostMessageA(form.Handle, WM_CLOSE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, form.closeQueries);
    EXPECT_EQ(0, closes) << "refused by OnCloseQuery";
    EXPECT_TRUE(form.Visible.Get());
    form.allowClose = true;
    PostMessageA(form.Handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(form.Visible.Get()) << "posted, not yet handled";
    QCoreApplication::processEvents();
    EXPECT_EQ(2, form.closeQueries);
    EXPECT_EQ(1, closes);
    EXPECT_FALSE(form.Visible.Get());
}

TEST(FormWindow, BitButtonKindsGiveTheirCaptionAndModalResult)
{
    struct Case {
        TBitBtnKind kind;
        const char* caption;
        int result;
        bool isDefault;
        bool isCancel;
    };
    const Case cases[] = {{bkOK, "OK", mrOk, true, false},
                          {bkCancel, "Cancel", mrCancel, false, true},
                          {bkYes, "&Yes", mrYes, true, false},
                          {bkRetry, "&Retry", mrRetry, false, false}};
    for (const Case& c : cases) {
        // A new form for each case keeps the ModalResult of the last one from hiding a click that
        // did nothing. The button goes with its form at the end of the round.
        TForm form(nullptr);
        auto* b = new TBitBtn(&form);
        b->Parent = &form;
        b->Kind = c.kind;
        EXPECT_EQ(AnsiString(c.caption), b->Caption.Get());
        EXPECT_EQ(c.result, b->ModalResult.Get());
        EXPECT_EQ(c.isDefault, b->Default.Get());
        EXPECT_EQ(c.isCancel, b->Cancel.Get());
        b->Click();
        // No modal loop is running to act on the result, so it simply stays on the form.
        EXPECT_EQ(c.result, form.ModalResult.Get());
    }
}

} // namespace

namespace {

TEST(FormWindow, ADialogHasAFixedSizeThatTheProgramCanStillChange)
{
    TForm form(nullptr);
    form.BorderStyle = bsDialog;
    form.ClientWidth = 285;
    form.ClientHeight = 366;
    form.Visible = true;
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    EXPECT_EQ(form.Widget()->minimumSize(), form.Widget()->maximumSize());
    EXPECT_EQ(QSize(285, 366), form.Widget()->size());
    form.ClientHeight = 200;
    // Both limits have to move with the new height; a minimum left at 366 would make Qt hold the
    // window at 366 instead of 200.
    EXPECT_EQ(QSize(285, 200), form.Widget()->size());
    EXPECT_EQ(200, form.ClientHeight.Get());
}

} // namespace
