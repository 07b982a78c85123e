// TListView: OnChanging and OnChange around each change of a row's caption, image and state, from
// code and from real clicks and keys, with the power to refuse. Real Qt widgets, offscreen.
#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/platform/vcl/active_window.h"

namespace {

const char* KindName(TItemChange c)
{
    switch (c) {
    case ctText:
        return "text";
    case ctImage:
        return "image";
    default:
        return "state";
    }
}

class ListViewChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        Build();
    }
    // A form with a list of four rows and the logging handlers, made anew.
    void Build()
    {
        log.clear();
        refuse = nullptr;
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        lv = new TListView(form.get());
        lv->Parent = form.get();
        lv->SetBounds(0, 0, 400, 300);
        lv->ViewStyle = vsReport;
        lv->Columns->Add()->Caption = "Name";
        lv->Columns->Add()->Caption = "Size";
        lv->Columns->Items[0]->Width = 150;
        for (const char* name : {"r0", "r1", "r2", "r3"}) {
            TListItem* item = lv->Items->Add();
            item->Caption = name;
            item->SubItems->Add("1");
        }
        // Each event logged with what the row shows at that moment.
        lv->OnChanging = [this](TObject* sender, TListItem* item, TItemChange change, bool& allow) {
            EXPECT_EQ(sender, lv);
            log.push_back("changing " + Describe(item) + " " + KindName(change));
            if (refuse && refuse(item, change))
                allow = false;
        };
        lv->OnChange = [this](TObject* sender, TListItem* item, TItemChange change) {
            EXPECT_EQ(sender, lv);
            log.push_back("change " + Describe(item) + " " + KindName(change));
        };
        lv->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
            log.push_back(std::string("select ") + item->Caption.Get().c_str() + (selected ? " on" : " off"));
        };
    }

    // The caption, then "+" when selected and "*" when focused.
    static std::string Describe(TListItem* item)
    {
        std::string s = item->Caption.Get().str();
        if (item->Selected)
            s += "+";
        if (item->Focused)
            s += "*";
        return s;
    }

    TListItem* Row(int i) { return lv->Items->Item[i]; }

    std::vector<int> SelectedRows()
    {
        std::vector<int> out;
        for (int i = 0; i < lv->Items->Count; ++i)
            if (Row(i)->Selected)
                out.push_back(i);
        return out;
    }
    std::vector<int> SelectedInView()
    {
        QApplication::processEvents();
        std::vector<int> out;
        for (const QModelIndex& index : View()->selectionModel()->selectedRows())
            out.push_back(index.row());
        std::sort(out.begin(), out.end());
        return out;
    }

    QAbstractItemView* View() { return static_cast<QAbstractItemView*>(lv->ViewWidget()); }
    // The view, shown in an active window and focused, for input as a user makes it.
    QAbstractItemView* ActiveView()
    {
        kvtest::ShowActive(*form);
        View()->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return View();
    }
    QPoint RowPoint(int row)
    {
        QAbstractItemView* v = View();
        return v->visualRect(v->model()->index(row, 0)).center();
    }
    void Click(int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, mods, RowPoint(row));
        QApplication::processEvents();
    }

    std::unique_ptr<TForm> form;
    TListView* lv = nullptr;
    std::vector<std::string> log;
    std::function<bool(TListItem*, TItemChange)> refuse;
};

using Log = std::vector<std::string>;

TEST_F(ListViewChangesTest, ChangesFromCodeAreAskedForBeforeAndReportedAfter)
{
    struct Case {
        const char* what;
        std::function<void(TListItem*)> change;
        Log expected;
        std::function<bool(TListItem*)> changed; // the row shows the change
    };
    std::vector<Case> cases = {
        {"caption",
         [](TListItem* r) { r->Caption = "new"; },
         {"changing r1 text", "change new text"},
         [](TListItem* r) { return r->Caption.Get() == "new"; }},
        {"image",
         [](TListItem* r) { r->ImageIndex = 3; },
         {"changing r1 image", "change r1 image"},
         [](TListItem* r) { return r->ImageIndex == 3; }},
        {"selected",
         [](TListItem* r) { r->Selected = true; },
         {"changing r1 state", "change r1+ state", "select r1 on"},
         [](TListItem* r) { return r->Selected.Get(); }},
        {"focused",
         [](TListItem* r) { r->Focused = true; },
         {"changing r1 state", "change r1* state"},
         [](TListItem* r) { return r->Focused.Get(); }},
    };
    for (const Case& c : cases) {
        for (bool refused : {false, true}) {
            Build();
            refuse = [&](TListItem*, TItemChange) { return refused; };
            log.clear();
            c.change(Row(1));
            EXPECT_EQ(c.changed(Row(1)), !refused) << c.what;
            Log expected = c.expected;
            if (refused)
                expected.resize(1); // asked, refused, nothing after
            EXPECT_EQ(log, expected) << c.what << (refused ? ", refused" : "");
        }
    }
}

TEST_F(ListViewChangesTest, SettingWhatARowAlreadyHoldsOrItsSubItemsRunsNoEvent)
{
    Row(0)->Selected = true;
    log.clear();
    Row(0)->Caption = "r0";
    Row(0)->ImageIndex = -1;
    Row(0)->Selected = true;
    Row(1)->Selected = false;
    Row(0)->SubItems->Strings[0] = "2";
    Row(0)->SubItems->Add("x");
    Row(0)->Data = reinterpret_cast<void*>(7);
    EXPECT_EQ(log, Log{});
}

TEST_F(ListViewChangesTest, ASingleSelectionMovesOnlyWhenBothRowsMayChange)
{
    Row(0)->Selected = true;
    log.clear();
    refuse = [](TListItem* item, TItemChange) { return item->Caption.Get() == "r0"; };
    Row(2)->Selected = true;
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0})) << "r0 may not lose it, so r2 does not get it";
    EXPECT_EQ(log, (Log{"changing r2 state", "changing r0+ state"}));

    log.clear();
    refuse = nullptr;
    Row(2)->Selected = true;
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(log, (Log{"changing r2 state", "changing r0+ state", "change r0 state", "select r0 off",
                        "change r2+ state", "select r2 on"}));
}

TEST_F(ListViewChangesTest, ClearSelectionAndSelectAllAskForEachRow)
{
    lv->MultiSelect = true;
    refuse = [](TListItem* item, TItemChange) { return item->Caption.Get() == "r2"; };
    lv->SelectAll();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 3}));
    refuse = [](TListItem* item, TItemChange) { return item->Caption.Get() == "r1"; };
    log.clear();
    lv->ClearSelection();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(log, (Log{"changing r0+ state", "change r0 state", "select r0 off", "changing r1+ state",
                        "changing r3+ state", "change r3 state", "select r3 off"}));
}

TEST_F(ListViewChangesTest, MovingTheFocusFromCodeAsksBothRows)
{
    Row(0)->Focused = true;
    log.clear();
    refuse = [](TListItem* item, TItemChange) { return item->Caption.Get() == "r0"; };
    lv->ItemFocused = Row(3);
    EXPECT_EQ(lv->ItemFocused.Get(), Row(0));
    EXPECT_EQ(log, Log{"changing r0* state"});
    refuse = nullptr;
    log.clear();
    lv->ItemFocused = Row(3);
    EXPECT_EQ(lv->ItemFocused.Get(), Row(3));
    EXPECT_EQ(log, (Log{"changing r0* state", "changing r3 state", "change r0 state", "change r3* state"}));
}

TEST_F(ListViewChangesTest, AClickAsksBeforeItSelectsAndAClickThatIsRefusedChangesNothing)
{
    ActiveView();
    Click(1);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    log.clear();
    Click(2);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    EXPECT_EQ(lv->ItemFocused.Get(), Row(2));
    // The focus moves, then the selection: both rows are asked before either changes, and each
    // change is seen after it is made.
    EXPECT_EQ(log, (Log{"changing r1+* state", "changing r2 state", "change r1+ state", "change r2* state",
                        "changing r1+ state", "changing r2* state", "change r1 state", "select r1 off",
                        "change r2+* state", "select r2 on"}));

    refuse = [](TListItem* item, TItemChange) { return item->Caption.Get() == "r3"; };
    log.clear();
    Click(3);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2})) << "the rows";
    EXPECT_EQ(SelectedInView(), (std::vector<int>{2})) << "what the view shows";
    EXPECT_EQ(lv->ItemFocused.Get(), Row(2));
    EXPECT_EQ(View()->currentIndex().row(), 2);
}

TEST_F(ListViewChangesTest, CtrlClicksAskForEachRowOfAMultipleSelection)
{
    lv->MultiSelect = true;
    ActiveView();
    Click(0);
    Click(1, Qt::ControlModifier);
    Click(2, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    refuse = [](TListItem* item, TItemChange change) {
        return change == ctState && item->Caption.Get() == "r1" && item->Selected;
    };
    // A plain click selects r3 alone: r0 and r2 let go of theirs, r1 may not.
    Click(3);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(SelectedInView(), (std::vector<int>{1, 3}));
}

TEST_F(ListViewChangesTest, KeysMoveTheSelectionThroughTheSameQuestions)
{
    QAbstractItemView* view = ActiveView();
    Click(0);
    log.clear();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(lv->ItemFocused.Get(), Row(1));
    EXPECT_NE(std::find(log.begin(), log.end(), "change r1+* state"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "change r0 state"), log.end());

    refuse = [](TListItem*, TItemChange) { return true; };
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(SelectedInView(), (std::vector<int>{1}));
    EXPECT_EQ(lv->ItemFocused.Get(), Row(1));
    EXPECT_EQ(view->currentIndex().row(), 1);
}

} // namespace
