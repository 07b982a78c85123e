// Forms: construction, controls on them, showing, closing and the modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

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
    EXPECT_EQ(form->ClientWidget(), form->OkBtn->Widget()->parentWidget());
    EXPECT_EQ(QRect(40, 140, 75, 25), form->OkBtn->Widget()->geometry());
    EXPECT_EQ(QStringLiteral("&OK"), form->OkBtn->Widget()->property("text").toString());
    delete form;
}

TEST(Form, DeletingTheFormDeletesItsControlsOnce)
{
    auto* form = new TTwoButtonForm(Application);
    QPointer<QWidget> button = form->OkBtn->Widget();
    int before = Application->ComponentCount;
    delete form;
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(before - 1, Application->ComponentCount.Get());
}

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
    auto form = std::make_unique<TTwoButtonForm>(nullptr);
    script.ExpectModal("Delete what ?", [&](TCustomForm&) { form->OkBtn->Click(); });
    EXPECT_EQ(mrOk, form->ShowModal());
    EXPECT_EQ(1, form->closeQueries);
    EXPECT_FALSE(form->Visible);
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST(Form, CloseQueryCanKeepAModalFormOpen)
{
    TScriptedDialogs script;
    auto form = std::make_unique<TTwoButtonForm>(nullptr);
    form->allowClose = false;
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
    EXPECT_EQ(0, form->closeQueries);
    EXPECT_EQ(1u, script.Failures().size());
}

} // namespace
