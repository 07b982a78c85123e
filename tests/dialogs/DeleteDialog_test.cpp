// The delete dialog: its controls as designed, the choice preset from the selected count and kept
// to one button by clicks, the wildcard text kept between uses, and the ways it closes.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "dialogs/DeleteDialog_unit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

struct Shown {
    bool all = false, sel = false, wild = false;
    bool selEnabled = false, wildCardEnabled = false;
    AnsiString wildCard;
    int checked() const { return int(all) + int(sel) + int(wild); }
};

class DeleteDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        dialog = std::make_unique<TDeleteDialog>(Application);
    }

    bool Use(int selected, const std::function<void(TDeleteDialog&)>& user)
    {
        TScriptedDialogs script;
        script.ExpectModal("Delete what ?", [&](TCustomForm& form) {
            EXPECT_EQ(&form, dialog.get());
            shown = Seen();
            user(*dialog);
        });
        const bool cancelled = dialog->Execute(selected);
        EXPECT_TRUE(script.Done()) << script.Report();
        EXPECT_FALSE(dialog->Visible.Get());
        return cancelled;
    }
    Shown Seen() const
    {
        return Shown{dialog->AllFiles->Checked, dialog->SelFiles->Checked, dialog->WildCardFiles->Checked,
                     dialog->SelFiles->Enabled, dialog->WildCard->Enabled, dialog->WildCard->Text};
    }
    static void Click(TControl* control)
    {
        QWidget* widget = control->Widget();
        const bool mark = dynamic_cast<TRadioButton*>(control) != nullptr;
        QTest::mouseClick(widget, Qt::LeftButton, {},
                          mark ? QPoint(6, widget->height() / 2) : widget->rect().center());
    }
    static void PressOK(TDeleteDialog& d) { Click(d.OKBtn); }

    std::unique_ptr<TDeleteDialog> dialog;
    Shown shown;
};

TEST_F(DeleteDialogTest, IsBuiltAsDesigned)
{
    TDeleteDialog& d = *dialog;
    EXPECT_EQ(AnsiString("Delete what ?"), d.Caption.Get());
    EXPECT_EQ(bsDialog, d.BorderStyle.Get());
    EXPECT_EQ(poScreenCenter, d.Position.Get());
    EXPECT_EQ(242, d.ClientWidth.Get());
    EXPECT_EQ(175, d.ClientHeight.Get());
    EXPECT_EQ(bvRaised, d.Panel1->BevelInner.Get());
    EXPECT_EQ(bvLowered, d.Panel1->BevelOuter.Get());
    EXPECT_EQ(AnsiString("&OK"), d.OKBtn->Caption.Get());
    EXPECT_TRUE(d.OKBtn->Default.Get());
    EXPECT_EQ(mrOk, d.OKBtn->ModalResult.Get());
    EXPECT_EQ(AnsiString("&Cancel"), d.CancelBtn->Caption.Get());
    EXPECT_TRUE(d.CancelBtn->Cancel.Get());
    EXPECT_EQ(mrCancel, d.CancelBtn->ModalResult.Get());
    EXPECT_EQ(d.OKBtn->Top.Get(), d.CancelBtn->Top.Get()) << "side by side";
    EXPECT_GT(d.OKBtn->Top.Get(), d.Panel1->Top.Get() + d.Panel1->Height.Get() - 1) << "under the panel";
    EXPECT_EQ(AnsiString("All files"), d.AllFiles->Caption.Get());
    EXPECT_EQ(AnsiString("Selected files"), d.SelFiles->Caption.Get());
    EXPECT_EQ(AnsiString("Wildcard"), d.WildCardFiles->Caption.Get());
    EXPECT_LT(d.AllFiles->Top.Get(), d.SelFiles->Top.Get()) << "\"All files\" first";
    EXPECT_LT(d.SelFiles->Top.Get(), d.WildCardFiles->Top.Get());
    EXPECT_GT(d.WildCard->Left.Get(), d.WildCardFiles->Left.Get()) << "the edit right of \"Wildcard\"";
    for (TControl* inPanel : {static_cast<TControl*>(d.AllFiles), static_cast<TControl*>(d.SelFiles),
                              static_cast<TControl*>(d.WildCardFiles), static_cast<TControl*>(d.WildCard)})
        EXPECT_EQ(d.Panel1, inPanel->Parent.Get());
    EXPECT_EQ(0, d.AllFiles->Checked.Get() + d.SelFiles->Checked.Get() + d.WildCardFiles->Checked.Get());
    EXPECT_FALSE(d.WildCard->Enabled.Get());
    EXPECT_TRUE(d.WildCard->Text.Get().IsEmpty());
    EXPECT_TRUE(d.WildCard->Hint.Get().IsEmpty());
}

TEST_F(DeleteDialogTest, TheSelectedCountPresetsTheChoice)
{
    struct Case {
        int selected;
        bool all, sel;
    };
    for (const Case c :
         {Case{0, true, false}, Case{3, false, true}, Case{-5, true, false}, Case{1, false, true}}) {
        Use(c.selected, PressOK);
        EXPECT_EQ(c.all, shown.all) << c.selected;
        EXPECT_EQ(c.sel, shown.sel) << c.selected;
        EXPECT_EQ(c.sel, shown.selEnabled) << c.selected;
        EXPECT_EQ(1, shown.checked()) << c.selected;
        EXPECT_FALSE(shown.wildCardEnabled) << c.selected;
    }
}

TEST_F(DeleteDialogTest, ClicksKeepOneChoiceAndTheWildcardTextStays)
{
    std::vector<Shown> steps;
    EXPECT_FALSE(Use(2, [&](TDeleteDialog& d) {
        Click(d.WildCardFiles);
        QTest::keyClicks(d.WildCard->Widget(), "*.bak");
        steps.push_back(Seen());
        Click(d.AllFiles);
        steps.push_back(Seen());
        Click(d.SelFiles);
        steps.push_back(Seen());
        Click(d.WildCardFiles);
        PressOK(d);
    }));
    ASSERT_EQ(3u, steps.size());
    EXPECT_TRUE(steps[0].wild && steps[0].wildCardEnabled);
    EXPECT_TRUE(steps[1].all && !steps[1].wildCardEnabled);
    EXPECT_TRUE(steps[2].sel && !steps[2].wildCardEnabled);
    for (const Shown& s : steps) {
        EXPECT_EQ(1, s.checked());
        EXPECT_EQ(AnsiString("*.bak"), s.wildCard);
    }
    EXPECT_TRUE(dialog->WildCardFiles->Checked.Get());
    EXPECT_EQ(AnsiString("*.bak"), dialog->WildCard->Text.Get());

    Use(0, PressOK);
    EXPECT_TRUE(shown.all);
    EXPECT_FALSE(shown.wildCardEnabled);
    EXPECT_EQ(AnsiString("*.bak"), shown.wildCard);
}

TEST_F(DeleteDialogTest, EveryWayOutButOKCancels)
{
    auto key = [](TDeleteDialog& d, Qt::Key k) {
        d.AllFiles->SetFocus();
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(d.AllFiles->Widget(), &press);
    };
    struct Case {
        const char* how;
        std::function<void(TDeleteDialog&)> close;
        bool cancelled;
    };
    const Case cases[] = {
        {"OK", PressOK, false},
        {"Enter", [&](TDeleteDialog& d) { key(d, Qt::Key_Return); }, false},
        {"Cancel", [](TDeleteDialog& d) { Click(d.CancelBtn); }, true},
        {"Esc", [&](TDeleteDialog& d) { key(d, Qt::Key_Escape); }, true},
        {"close box", [](TDeleteDialog& d) { d.Close(); }, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cancelled, Use(1, c.close)) << c.how;
}

} // namespace
