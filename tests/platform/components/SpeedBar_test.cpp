// TSpeedBar and TSpeedItem: sections, buttons, clicks, the layout text and the customisation
// window (driven through the scripted dialog service).
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

// Each test gets its own form, with a bar that holds New, Open and Add (disabled) in section 0 and
// About in section 1. The item handlers append their caption to clicks, so one vector comparison
// checks both which items ran and in what order.
class SpeedBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 498, 422);
        // The form owns the bar and the items, so the raw pointers kept by the fixture stay good
        // until the form goes.
        bar = new TSpeedBar(form.get());
        bar->Name = "SpeedBar1";
        bar->Parent = form.get();
        actions = bar->AddSection("Actions");
        help = bar->AddSection("Help");
        struct ItemRow {
            const char* btn;
            const char* caption;
            const char* hint;
            bool enabled;
        };
        for (ItemRow s : {ItemRow{"New", "New archive", "Make a new archive", true},
                          ItemRow{"Open", "Open archive", "Open an archive", true},
                          ItemRow{"Add", "Add file(s)", "Add new file(s) to current archive", false}}) {
            auto* item = new TSpeedItem(form.get());
            item->BtnCaption = s.btn;
            item->Caption = s.caption;
            item->Hint = s.hint;
            item->Enabled = s.enabled;
            // The row is captured by copy because the loop variable is gone by the time a button
            // is clicked; its char pointers refer to string literals, which stay.
            item->OnClick = [this, s](TObject*) { clicks.push_back(s.btn); };
            bar->AddItem(actions, item);
            items.push_back(item);
        }
        about = new TSpeedItem(form.get());
        about->BtnCaption = "About";
        about->Caption = "About";
        about->OnClick = [this](TObject*) { clicks.push_back("About"); };
        bar->AddItem(help, about);
        items.push_back(about);
        form->Show();
        QApplication::processEvents();
    }

    // Lists the captions of the visible items in the bar's present order, so a single comparison
    // covers both moving and hiding.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        for (int i = 0; i < bar->ItemsCount; ++i)
            if (bar->Items(i)->Visible)
                out.push_back(bar->Items(i)->BtnCaption.Get().str());
        return out;
    }

    std::unique_ptr<TForm> form;
    TSpeedBar* bar = nullptr;
    int actions = -1, help = -1;
    // Holds the items in the order they were made. A layout change moves items in the bar but not
    // here, so items[0] is New in each test.
    std::vector<TSpeedItem*> items;
    TSpeedItem* about = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(SpeedBarTest, ItemsShowAsButtonsInSectionOrder)
{
    EXPECT_EQ(bar->Height, 64);
    EXPECT_EQ(bar->SectionCount, 2);
    EXPECT_EQ(bar->SectionCaption(1), "Help");
    ASSERT_EQ(bar->ItemsCount, 4);
    EXPECT_EQ(bar->Items(3)->Section, help);
    QToolButton* b = items[0]->Button();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), "New");
    EXPECT_EQ(b->toolTip(), "Make a new archive");
    EXPECT_EQ(b->width(), 50);
    EXPECT_EQ(b->height(), 56);
    EXPECT_EQ(b->x(), 4);
    // The second button starts after the left margin of 4, one button width of 50 and a gap of 4,
    // which is 58.
    EXPECT_EQ(items[1]->Button()->x(), 4 + 50 + 4);
    EXPECT_FALSE(items[2]->Button()->isEnabled());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "New");
    // Only sections 0 and 1 were added, so index 7 has to raise instead of storing an item that
    // belongs nowhere.
    EXPECT_THROW(bar->AddItem(7, new TSpeedItem(form.get())), EListError);
}

TEST_F(SpeedBarTest, ButtonsRunTheirItemWhenEnabledAndTheBarItsOwnClick)
{
    int barClicks = 0;
    bar->OnClick = [&](TObject*) { ++barClicks; };
    items[0]->Button()->click();
    items[2]->Button()->click(); // disabled
    items[2]->Click();           // from code, still disabled
    items[2]->Enabled = true;
    items[2]->Button()->click();
    about->Button()->click();
    // Add appears once although it was clicked three times: the two attempts made while it was
    // disabled, one through the button and one from code, left no entry.
    EXPECT_EQ(clicks, (std::vector<std::string>{"New", "Add", "About"}));
    QWidget* w = bar->Widget();
    // A spot near the right end of the 498 pixel wide form, away from the buttons at the left, so
    // the click belongs to the bar and not to an item.
    QPointF empty(480, 60);
    QMouseEvent press(QEvent::MouseButtonPress, empty, w->mapToGlobal(empty), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, empty, w->mapToGlobal(empty), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
    // The count is exactly one, which also shows that the button clicks above did not count as
    // clicks on the bar.
    EXPECT_EQ(barClicks, 1);
}

// The text is a comma-separated list of number:flag pairs in display order. The number is the
// item's place when it was added, not its present place, and the flag is 1 for shown and 0 for
// hidden.
TEST_F(SpeedBarTest, LayoutTextRoundTripsAndSkipsWhatItCannotRead)
{
    EXPECT_EQ(bar->SaveLayout(), "0:1,1:1,2:1,3:1");
    struct Case {
        const char* layout;
        std::vector<std::string> shown;
        const char* saved;
    };
    // Items the text does not name follow the named ones in their old order: "3:1" puts About
    // first, then 0, 1 and 2. In the third row, 9 is no item, x is no number, 7 is no flag and one
    // entry is empty, so only 0:0 counts. Had 1:7 been read, Open would be saved ahead of New.
    std::vector<Case> cases = {
        {"2:1,0:1,1:0,3:1", {"Add", "New", "About"}, "2:1,0:1,1:0,3:1"},
        {"3:1", {"About", "New", "Open", "Add"}, "3:1,0:1,1:1,2:1"},
        {"9:1,x:1,1:7,,0:0", {"Open", "Add", "About"}, "0:0,1:1,2:1,3:1"},
        {"", {"New", "Open", "Add", "About"}, "0:1,1:1,2:1,3:1"},
    };
    for (const Case& c : cases) {
        // Puts all four items back in order and in view, so that a case does not start from what
        // the one before it hid or moved.
        bar->RestoreLayout("0:1,1:1,2:1,3:1");
        bar->RestoreLayout(c.layout);
        EXPECT_EQ(Shown(), c.shown) << c.layout;
        EXPECT_EQ(bar->SaveLayout(), c.saved) << c.layout;
    }
    bar->RestoreLayout("1:0");
    EXPECT_FALSE(items[1]->Button()->isVisible());
    // Hidden Open now comes first in the order and New takes x 4, so Add, the second visible
    // button, sits at 58. With room kept for Open it would be at 112.
    EXPECT_EQ(items[2]->Button()->x(), 4 + 50 + 4) << "hidden buttons leave no gap";
}

TEST_F(SpeedBarTest, CustomizeWindowHidesAndMovesItems)
{
    TScriptedDialogs script;
    // The function is only stored here and runs while Customize has its window open, so it has to
    // be registered before the call, and it closes the window as its last step.
    script.ExpectModal("Customize Toolbar", [](TCustomForm& f) {
        auto* list = dynamic_cast<TListView*>(f.FindComponent("ItemList"));
        auto* showHide = dynamic_cast<TButton*>(f.FindComponent("ShowHideBtn"));
        auto* right = dynamic_cast<TButton*>(f.FindComponent("DownBtn"));
        auto* close = dynamic_cast<TButton*>(f.FindComponent("CloseBtn"));
        // A failing ASSERT returns from this function only, not from the test, so the checks after
        // Customize still run.
        ASSERT_TRUE(list && showHide && right && close);
        ASSERT_EQ(list->Items->Count, 4);
        EXPECT_EQ(list->Items->Item[0]->Caption.Get(), "New archive");
        EXPECT_EQ(list->Items->Item[3]->SubItems->Strings[0], "Help");
        list->Items->Item[1]->Selected = true; // Open: hide it
        list->Selected = list->Items->Item[1];
        showHide->Click();
        // Column 0 of the sub-items holds the section caption and column 1 whether the item is
        // shown.
        EXPECT_EQ(list->Items->Item[1]->SubItems->Strings[1], "no");
        list->Selected = list->Items->Item[0]; // New: one to the right
        right->Click();
        // The move counts hidden rows too: New changes places with the hidden Open.
        EXPECT_EQ(list->Items->Item[1]->Caption.Get(), "New archive");
        close->Click();
    });
    bar->Customize();
    EXPECT_TRUE(script.Done()) << script.Failures().size();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"New", "Add", "About"}));
    // The visible order is the same with or without the move, since New only passed a hidden item.
    // It is this text, with 1 ahead of 0, that proves the move.
    EXPECT_EQ(bar->SaveLayout(), "1:0,0:1,2:1,3:1");
}

TEST_F(SpeedBarTest, HintsStayUpAsLongAsTheApplicationSays)
{
    Application->HintHidePause = 10000;
    QToolButton* b = items[0]->Button();
    QPoint at(10, 10);
    // The tooltip event is made by hand, so no pointer has to rest on the button and no delay has
    // to run out.
    QHelpEvent help(QEvent::ToolTip, at, b->mapToGlobal(at));
    QApplication::sendEvent(b, &help);
    EXPECT_TRUE(help.isAccepted());
    EXPECT_EQ(QToolTip::text(), "Make a new archive");
    // The tooltip belongs to the whole program, so it is taken down before another test can find
    // it.
    QToolTip::hideText();
}

TEST_F(SpeedBarTest, DeletingAnItemTakesItsButtonAway)
{
    // The item has to take itself off the bar as it is destroyed. The pointer in items[1] is stale
    // from here on, so the checks ask the bar instead.
    delete items[1];
    EXPECT_EQ(bar->ItemsCount, 3);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"New", "Add", "About"}));
}

} // namespace
