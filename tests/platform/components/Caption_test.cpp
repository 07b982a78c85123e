// TMSOfficeCaption (the window title from its texts) and TExtListView (its extended styles).
#include <QHeaderView>
#include <QTreeView>
#include <gtest/gtest.h>

#include "platform/components/ExtListView.h"
#include "platform/components/MSOfficeCaption.h"
#include "platform/vcl/Forms.h"

namespace {

// Two tests build a component on a bare form, set its properties and read the effect back from the
// form or from the Qt widget underneath. In the caption test, changing a text part of the
// component is enough to rewrite the form's title. In the list test, one assigned style set drives
// separate properties and the header. Application->Initialize() runs before a form is created in
// both.
TEST(MSOfficeCaption, TitleIsApplicationNameABlankAndTheCaptionText)
{
    Application->Initialize();
    auto form = std::make_unique<TForm>(nullptr);
    form->Caption = "Kavrum 1.23 - ";
    auto* caption = new TMSOfficeCaption(form.get());
    caption->NumColors = 80;
    EXPECT_EQ(form->Caption.Get(), "Kavrum 1.23 - ") << "the form's own caption until a text is set";
    // No trailing blank here, unlike the form's own caption: the component joins "Kavrum 1.23 -",
    // one blank and the caption text.
    caption->AppNameText->Caption = "Kavrum 1.23 -";
    caption->CompanyText->Caption = "";
    struct Case {
        const char* text;
        const char* title;
    };
    for (Case c : {Case{"Z:\\home\\ann\\a.j", "Kavrum 1.23 - Z:\\home\\ann\\a.j"},
                   Case{"Z:\\a.j (PROTECTED, HIDDEN)", "Kavrum 1.23 - Z:\\a.j (PROTECTED, HIDDEN)"},
                   Case{"", "Kavrum 1.23 - "}}) {
        caption->CaptionText->Caption = c.text;
        EXPECT_EQ(form->Caption.Get(), c.title);
        EXPECT_EQ(caption->Title(), c.title);
    }
    EXPECT_TRUE(caption->AppNameText->Font->Style.Get().Contains(fsBold));
}

TEST(ExtListView, ExtendedStylesSetFullRowSelectAndHeaderDrag)
{
    Application->Initialize();
    auto form = std::make_unique<TForm>(nullptr);
    auto* lv = new TExtListView(form.get());
    lv->Parent = form.get();
    lv->ViewStyle = vsReport;
    lv->Columns->Add()->Caption = "FileName";
    lv->ExtendedStyles = TLVExtendedStyles{lvxFullRowSelect, lvxHeaderDragDrop, lvxGridLines};
    EXPECT_TRUE(lv->RowSelect);
    EXPECT_TRUE(lv->HeaderDragDrop);
    auto* tree = qobject_cast<QTreeView*>(lv->ViewWidget());
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->header()->sectionsMovable());
    EXPECT_TRUE(lv->ExtendedStyles.Get().Contains(lvxGridLines));
    // Assignment replaces the whole set, so styles left out must be switched off again, down to
    // the Qt header.
    lv->ExtendedStyles = TLVExtendedStyles{};
    EXPECT_FALSE(lv->RowSelect);
    EXPECT_FALSE(tree->header()->sectionsMovable());
}

} // namespace
