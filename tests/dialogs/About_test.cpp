// The about box: the form as designed, shown modally and closed with its OK button.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/About_unit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

// Creates the about box with Application as its owner and checks it in two states: unshown,
// against its designed layout and texts, and shown modally. For the modal runs TScriptedDialogs
// plays the user: the expected caption and an action are registered first, ShowModal() then runs
// the action, and the action's click on the button ends the showing. Done() confirms afterwards
// that the expected dialog really came up.
TEST(AboutBox, IsBuiltAsDesigned)
{
    auto box = std::make_unique<TAboutBox>(Application);
    EXPECT_EQ(AnsiString("Kavrum 1.22- About"), box->Caption.Get()) << "the caption keeps its older version";
    EXPECT_EQ(bsDialog, box->BorderStyle.Get());
    // The whole set is compared, so an extra icon fails as well as a missing one.
    EXPECT_TRUE(box->BorderIcons.Get() == (TBorderIcons{biSystemMenu, biMinimize}));
    EXPECT_EQ(poScreenCenter, box->Position.Get());
    EXPECT_EQ(342, box->ClientWidth.Get());
    EXPECT_EQ(247, box->ClientHeight.Get());
    EXPECT_EQ(AnsiString("MS Sans Serif"), box->Font->Name.Get());
    EXPECT_EQ(-11, box->Font->Height.Get());
    EXPECT_FALSE(box->Visible.Get());

    ASSERT_NE(nullptr, box->Panel1);
    EXPECT_EQ(box.get(), box->Panel1->Parent.Get());
    EXPECT_EQ(4, box->Panel1->Left.Get());
    EXPECT_EQ(0, box->Panel1->Top.Get());
    EXPECT_EQ(333, box->Panel1->Width.Get());
    EXPECT_EQ(209, box->Panel1->Height.Get());
    EXPECT_EQ(bvRaised, box->Panel1->BevelInner.Get());
    EXPECT_EQ(bvLowered, box->Panel1->BevelOuter.Get());

    ASSERT_NE(nullptr, box->Label4);
    EXPECT_EQ(box->Panel1, box->Label4->Parent.Get());
    EXPECT_EQ(alClient, box->Label4->Align.Get());
    EXPECT_EQ(taCenter, box->Label4->Alignment.Get());
    const AnsiString text = box->Label4->Caption;
    // Pos counts from 1 and gives 0 when the text is not found, hence the test for more than 0.
    EXPECT_GT(text.Pos("Kavrum 1.23"), 0) << text.c_str();
    EXPECT_GT(text.Pos("\n"), 0) << "several lines";

    ASSERT_NE(nullptr, box->BitBtn1);
    EXPECT_EQ(box.get(), box->BitBtn1->Parent.Get());
    EXPECT_EQ(AnsiString("&OK"), box->BitBtn1->Caption.Get());
    EXPECT_EQ(138, box->BitBtn1->Left.Get());
    EXPECT_EQ(219, box->BitBtn1->Top.Get());
    EXPECT_EQ(75, box->BitBtn1->Width.Get());
    EXPECT_EQ(25, box->BitBtn1->Height.Get());
    EXPECT_TRUE(box->BitBtn1->Default.Get());
    EXPECT_EQ(mrOk, box->BitBtn1->ModalResult.Get());
}

TEST(AboutBox, ShownModallyItClosesWithOK)
{
    auto box = std::make_unique<TAboutBox>(Application);
    TScriptedDialogs script;
    bool visible = false;
    // This must be registered before ShowModal(), which does not return until the click inside the
    // action has set the modal result.
    script.ExpectModal("Kavrum 1.22- About", [&](TCustomForm& shown) {
        visible = shown.Visible;
        box->BitBtn1->Click();
    });
    EXPECT_EQ(mrOk, box->ShowModal());
    EXPECT_TRUE(visible);
    EXPECT_FALSE(box->Visible.Get());
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST(AboutBox, EachShowingIsANewBoxOwnedByItsCaller)
{
    // The count is taken relative to whatever Application already owns. Each round adds one
    // component and the unique_ptr removes it at the end of the round, so two rounds end where
    // they began.
    const int before = Application->ComponentCount;
    for (int i = 0; i < 2; ++i) {
        auto box = std::make_unique<TAboutBox>(Application);
        EXPECT_EQ(before + 1, Application->ComponentCount.Get());
        TScriptedDialogs script;
        script.ExpectModal("Kavrum 1.22- About", [&](TCustomForm&) { box->BitBtn1->Click(); });
        box->ShowModal();
        EXPECT_TRUE(script.Done()) << script.Report();
    }
    EXPECT_EQ(before, Application->ComponentCount.Get());
}

} // namespace
