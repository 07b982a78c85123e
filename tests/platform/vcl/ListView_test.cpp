// TListView: the row store, display order, keep-sorted placement of complete rows, selection
// rules of the mouse and keys, columns and the header, view styles and accessibility. Real Qt
// widgets, offscreen.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/imagelist_qt.h"
#include "platform/vcl/qt/listview_impl.h"
#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"

namespace {

// Drives a five-column TListView inside a real form and checks its row store against what the Qt
// view shows. The fixture builds a new form and list for each test; its helpers add rows, read
// captions and selected indexes back in display order, install a counting comparison by size, and
// send mouse events to the view's viewport. Tests of the row store alone run without showing the
// form, while those that need geometry, a selection model or accessibility call Show first, which
// also runs pending events.
struct Row {
    const char* name;
    // Kept as text, so a row can also hold a size that StrToInt refuses, such as "x1".
    const char* size;
};

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 500, 400);
        // The form is the owner and frees the list with itself, so the fixture keeps just a raw
        // pointer that is dead once the form is gone.
        lv = new TListView(form.get());
        lv->Parent = form.get();
        lv->SetBounds(0, 0, 500, 300);
        lv->ViewStyle = vsReport;
        lv->MultiSelect = true;
        lv->RowSelect = true;
        // The caption fills the first column and sub-items the other four, which is why AddRow
        // adds four by default.
        for (const char* c : {"FileName", "Size", "Attr", "Modified", "Path"})
            lv->Columns->Add()->Caption = c;
        lv->Columns->Items[1]->Alignment = taRightJustify;
    }

    // Fills the row field by field, caption first. While the list keeps itself sorted the row can
    // move when its last field goes in, so callers should hold on to the returned pointer and not
    // to an index taken earlier.
    TListItem* AddRow(const char* name, const char* size, int subItems = 4)
    {
        TListItem* item = lv->Items->Add();
        item->Caption = name;
        const char* rest[] = {size, "a---", "2001-05-17 13:45:10", "\\"};
        // subItems may be at most 4, the number of texts in rest; a smaller value leaves the row's
        // last columns without a field.
        for (int k = 0; k < subItems; ++k)
            item->SubItems->Add(rest[k]);
        return item;
    }

    void Fill(std::initializer_list<Row> rows)
    {
        for (const Row& r : rows)
            AddRow(r.name, r.size);
    }

    // Walks the rows by index, so the result is the display order. The strings are copies and stay
    // usable after later sorts, which lets a test compare the order before and after.
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (int i = 0; i < lv->Items->Count; ++i)
            out.push_back(lv->Items->Item[i]->Caption.Get().str());
        return out;
    }

    // The main window's rule: by size as a number (a bad text raises EConvertError).
    void SortBySize(bool ascending = true)
    {
        // The handler outlives this call, so ascending is captured by value. Installing it does
        // not sort anything: a test still has to call AlphaSort or set SortType.
        lv->OnCompare = [this, ascending](TObject*, TListItem* a, TListItem* b, int, int& result) {
            ++comparisons;
            // A row that has just its caption and size would compare without an error, so asking
            // too early is counted here and checked by the tests afterwards.
            if (!a->Complete() || !b->Complete())
                ++incompleteCompared;
            // A text that is no number raises EConvertError here, and the exception leaves through
            // the sort that called the handler.
            int x = StrToInt(a->SubItems->Strings[0]);
            int y = StrToInt(b->SubItems->Strings[0]);
            // Sizes 1 and 20 give -1 when ascending and 1 when descending. Equal sizes give 0 both
            // ways, so ties keep their order in either direction.
            result = ascending ? (x > y) - (x < y) : (y > x) - (y < x);
        };
    }

    void Show()
    {
        form->Show();
        // Rows added outside an update reach the view from the event loop, so it must run before a
        // test asks for row positions or reads the model.
        QApplication::processEvents();
    }

    // The cast holds while ViewStyle is vsReport; the other styles show their rows in a QListView.
    QTreeView* Tree() { return static_cast<QTreeView*>(lv->ViewWidget()); }

    // Answers in viewport coordinates, the ones Click expects. The form must have been shown, or
    // the rows have no layout to measure.
    QPoint RowCenter(int row, int column = 0)
    {
        QTreeView* t = Tree();
        return t->visualRect(t->model()->index(row, column)).center();
    }

    // Sends a press and its release straight to the viewport. With dbl set the press is replaced
    // by the double-click event alone, so a full double click on a row takes a plain Click first.
    void Click(QPoint viewportPos, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {},
               bool dbl = false)
    {
        // The cast goes to the common base of the tree and list views, so this step does not
        // depend on the view style.
        QWidget* vp = static_cast<QAbstractItemView*>(lv->ViewWidget())->viewport();
        QPointF global = vp->mapToGlobal(QPointF(viewportPos));
        QMouseEvent press(dbl ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, QPointF(viewportPos),
                          global, button, button, mods);
        QApplication::sendEvent(vp, &press);
        // By the time of a release the button is no longer held: it is still named as the cause,
        // but the set of pressed buttons is empty.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(viewportPos), global, button, Qt::NoButton,
                            mods);
        QApplication::sendEvent(vp, &release);
    }

    // Collects indexes in rising order, so expected values are written sorted, whatever order the
    // rows were selected in.
    std::vector<int> SelectedIndexes()
    {
        std::vector<int> out;
        for (int i = 0; i < lv->Items->Count; ++i)
            if (lv->Items->Item[i]->Selected)
                out.push_back(i);
        return out;
    }

    std::unique_ptr<TForm> form;
    TListView* lv = nullptr;
    int comparisons = 0;
    // Counts comparisons that involved an unfinished row; tests of the keep-sorted mode expect it
    // to stay 0.
    int incompleteCompared = 0;
};

TEST_F(ListViewTest, RowsHoldCaptionAndSubItems)
{
    TListItem* item = AddRow("notes.txt", "512");
    EXPECT_EQ(lv->Items->Count, 1);
    EXPECT_EQ(item->Caption.Get(), "notes.txt");
    ASSERT_EQ(item->SubItems->Count, 4);
    EXPECT_EQ(item->SubItems->Strings[0], "512");
    EXPECT_EQ(item->SubItems->Strings[3], "\\");
    item->SubItems->Strings[1] = "-r--";
    EXPECT_EQ(item->SubItems->Strings[1], "-r--");
    item->SubItems->Insert(0, "first");
    EXPECT_EQ(item->SubItems->Count, 5);
    EXPECT_EQ(item->SubItems->Strings[0], "first");
    EXPECT_EQ(item->SubItems->Strings[1], "512");
    // Deleting from the back first leaves index 0 in place. Of the five fields, Delete(4) drops
    // the backslash and Delete(0) drops "first", so 512, -r-- and the date remain.
    item->SubItems->Delete(4);
    item->SubItems->Delete(0);
    EXPECT_EQ(item->SubItems->Count, 3);
    EXPECT_EQ(item->SubItems->Strings[2], "2001-05-17 13:45:10");
    // Emptying the caption must not shift the sub-items into its place.
    item->Caption = "";
    EXPECT_EQ(item->Caption.Get(), "");
    EXPECT_EQ(item->SubItems->Strings[0], "512");
    item->SubItems->Clear();
    EXPECT_EQ(item->SubItems->Count, 0);
    EXPECT_EQ(item->ImageIndex, -1);
    item->ImageIndex = 3;
    EXPECT_EQ(item->ImageIndex, 3);
    int data = 0;
    item->Data = &data;
    EXPECT_EQ(item->Data.Get(), &data);
}

// A text that ends in a line feed and empty texts at either end must each stay one field. A store
// that joined the fields with line feeds and split them again would get the count wrong.
TEST_F(ListViewTest, EmptySubItemsAndTextsWithLineFeedsKeepTheirFields)
{
    TListItem* item = lv->Items->Add();
    item->Caption = "x";
    for (const char* s : {"", "", "Mon Jan 05 14:03:09 1998\n", ""})
        item->SubItems->Add(s);
    ASSERT_EQ(item->SubItems->Count, 4);
    EXPECT_EQ(item->SubItems->Strings[0], "");
    EXPECT_EQ(item->SubItems->Strings[2], "Mon Jan 05 14:03:09 1998\n");
    EXPECT_EQ(item->SubItems->Strings[3], "");
    item->SubItems->Delete(3);
    EXPECT_EQ(item->SubItems->Count, 3);
    EXPECT_EQ(item->SubItems->Strings[2], "Mon Jan 05 14:03:09 1998\n");
}

TEST_F(ListViewTest, IndexesOutsideTheListRaiseTheListError)
{
    AddRow("a", "1");
    struct Case {
        const char* what;
        std::function<void()> f;
    };
    // The list has one row with four sub-items and five columns, so Item[1], Strings[4] and
    // Columns[5] are each exactly one past the end.
    std::vector<Case> cases = {
        {"Items[-1]", [&] { (void)lv->Items->Item[-1]; }},
        {"Items[Count]", [&] { (void)lv->Items->Item[1]; }},
        {"Delete(5)", [&] { lv->Items->Delete(5); }},
        {"Columns[5]", [&] { (void)lv->Columns->Items[5]; }},
        {"SubItems[4]", [&] { (void)lv->Items->Item[0]->SubItems->Strings[4]; }},
        {"SubItems Insert(9)", [&] { lv->Items->Item[0]->SubItems->Insert(9, "x"); }},
    };
    for (auto& c : cases) {
        // Caught by hand so that the message can be read as well as the type; an exception of
        // another type would leave the loop and fail the test.
        try {
            c.f();
            ADD_FAILURE() << c.what << " raised nothing";
        } catch (const EListError& e) {
            // Pos counts from 1 and gives 0 when the text is not found.
            EXPECT_NE(e.Message.Pos("List index out of bounds"), 0) << c.what;
        }
    }
}

TEST_F(ListViewTest, AlphaSortPutsItemsInDisplayOrderAndRenumbers)
{
    Fill({{"c", "3"}, {"a", "1"}, {"b", "2"}});
    lv->OnCompare = [](TObject*, TListItem* a, TListItem* b, int, int& r) {
        // std::string::compare promises a sign and not a particular value, so the sort has to
        // accept results other than -1, 0 and 1.
        r = a->Caption.Get().str().compare(b->Caption.Get().str());
    };
    EXPECT_TRUE(lv->AlphaSort());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    // Each row's own Index must follow its new place, not the one it was added at.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lv->Items->Item[i]->Index, i);
}

TEST_F(ListViewTest, SortIsStableAndAsksOnlyBelongsAfter)
{
    // The file browser's rule answers only 1 ("belongs after") or 0: folders first, then by name.
    struct Entry {
        const char* name;
        bool folder;
    };
    std::vector<Entry> entries = {{"b.txt", false}, {"Zeta", true},  {"A.txt", false},
                                  {"same", false},  {"Same", false}, {"alpha", true}};
    for (const Entry& e : entries) {
        TListItem* it = lv->Items->Add();
        it->Caption = e.name;
        // 536870912 is 0x20000000, the bit that the comparison below tests. It goes into sub-item
        // 3, after three texts that play no part in the order.
        for (const char* s : {"", "type", "time", e.folder ? "536870912" : "0"})
            it->SubItems->Add(s);
    }
    std::vector<std::pair<std::string, std::string>> asked;
    lv->OnCompare = [&](TObject*, TListItem* a, TListItem* b, int, int& r) {
        bool fa = StrToInt(a->SubItems->Strings[3]) & 0x20000000;
        bool fb = StrToInt(b->SubItems->Strings[3]) & 0x20000000;
        if (fa != fb) {
            // Gives 1 when a is a file and b a folder. The opposite pair gives 0, the same answer
            // as a tie, so the sort must take 0 as "leave them as they are" and not as "equal".
            r = fb ? 1 : 0;
            return;
        }
        r = LowerCase(a->Caption).str() > LowerCase(b->Caption).str() ? 1 : 0;
    };
    // Setting SortType sorts the rows already present, with no call to AlphaSort.
    lv->SortType = stText;
    // "same" and "Same" compare equal without regard to case and keep their order.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "Zeta", "A.txt", "b.txt", "same", "Same"}));
}

TEST_F(ListViewTest, KeepSortedPlacesOnlyCompleteRowsAsTheyAreAdded)
{
    Fill({{"big", "300"}, {"small", "1"}, {"mid", "20"}});
    SortBySize();
    // Sorts the three rows now and keeps the order from here on, so the rows added below are
    // placed one at a time.
    lv->SortType = stBoth;
    EXPECT_EQ(Names(), (std::vector<std::string>{"small", "mid", "big"}));
    // A later listing adds rows one field at a time; each lands in its place once complete and
    // is never compared before.
    struct Case {
        const char* name;
        const char* size;
        std::vector<std::string> expected;
    };
    // The cases build on each other: every expected list contains the rows added before it. "mid2"
    // ties with "mid" at 20 and has to land after it.
    std::vector<Case> cases = {
        {"tiny", "0", {"tiny", "small", "mid", "big"}},
        {"huge", "9999", {"tiny", "small", "mid", "big", "huge"}},
        {"mid2", "20", {"tiny", "small", "mid", "mid2", "big", "huge"}},
    };
    for (const Case& c : cases) {
        TListItem* item = lv->Items->Add();
        item->Caption = c.name;
        item->SubItems->Add(c.size);
        EXPECT_EQ(lv->Items->Item[lv->Items->Count - 1], item) << "an incomplete row waits at the end";
        // The size alone would be enough to compare by, yet the row must stay last until these
        // three fields fill the remaining columns.
        for (const char* s : {"a---", "2001-05-17 13:45:10", "\\"})
            item->SubItems->Add(s);
        EXPECT_EQ(Names(), c.expected) << c.name;
    }
    EXPECT_EQ(incompleteCompared, 0);
    // Without this, the zero above could also mean that the handler was not called at all.
    EXPECT_GT(comparisons, 0);
}

TEST_F(ListViewTest, KeepSortedAfterClearAndRelistInsideAnUpdate)
{
    SortBySize(false);
    // The sort type is set while the list is empty; it has to survive the Clear below and apply to
    // the second listing as well.
    lv->SortType = stBoth;
    Fill({{"a", "1"}, {"b", "2"}});
    lv->Items->Clear();
    lv->Items->BeginUpdate();
    // The two rows of size 50 tie, so "y" must stay ahead of "w" even though the order is
    // descending.
    Fill({{"x", "5"}, {"y", "50"}, {"z", "7"}, {"w", "50"}});
    lv->Items->EndUpdate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"y", "w", "z", "x"}));
    EXPECT_EQ(incompleteCompared, 0);
}

TEST_F(ListViewTest, SortByDataAndCustomSort)
{
    int values[] = {30, 10, 20};
    const char* names[] = {"x", "y", "z"};
    // Each Data points into one array, so the addresses rise in the order x, y, z while the values
    // there are 30, 10, 20. The two sorts below therefore give different orders.
    for (int i = 0; i < 3; ++i)
        AddRow(names[i], "1")->Data = &values[i];
    lv->SortType = stData; // no OnCompare: by Data
    std::vector<std::string> byAddress = Names();
    // Follows the pointers and orders by value, 10, 20, 30, which gives y, z, x. The function is
    // passed for this call and does not become the list's handler.
    lv->CustomSort(
        [](TListItem* a, TListItem* b, int) {
            int x = *static_cast<int*>(a->Data.Get()), y = *static_cast<int*>(b->Data.Get());
            return (x > y) - (x < y);
        },
        0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"y", "z", "x"}));
    EXPECT_EQ(byAddress, (std::vector<std::string>{"x", "y", "z"})) << "the array's order";
    // With stData a new Data places the row again (by address, as without OnCompare).
    lv->SortType = stNone;
    // Going from stNone to stData sorts by address again and undoes the custom order.
    lv->SortType = stData;
    ASSERT_EQ(Names(), (std::vector<std::string>{"x", "y", "z"}));
    lv->Items->Item[2]->Data = &values[0]; // z now shares x's place and stays after it
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "z", "y"}));
}

TEST_F(ListViewTest, RowsAddedInAnUpdateReachTheViewInOneStep)
{
    Show();
    QAbstractItemModel* model = Tree()->model();
    int resets = 0, inserts = 0;
    // The rows may arrive as a model reset or as one insertion. Either is fine, so both are
    // counted and the tests look at the sum.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    lv->Items->BeginUpdate();
    for (int i = 0; i < 100; ++i)
        AddRow("r", "1");
    EXPECT_EQ(model->rowCount(), 0) << "nothing reaches the view before EndUpdate";
    lv->Items->EndUpdate();
    EXPECT_EQ(model->rowCount(), 100);
    EXPECT_EQ(resets + inserts, 1);
    // Outside an update the rows reach the view from the event loop, also in one step.
    for (int i = 0; i < 50; ++i)
        AddRow("s", "2");
    QApplication::processEvents();
    EXPECT_EQ(model->rowCount(), 150);
    // The counters run on from the first batch: one step for the 100 rows and one for the 50.
    EXPECT_EQ(resets + inserts, 2);
}

TEST_F(ListViewTest, SettingACaptionPlacesTheRowAgainWhileSortedByText)
{
    Fill({{"b", "1"}, {"c", "1"}, {"d", "1"}});
    lv->SortType = stText; // no OnCompare: by caption
    // The row moves from index 2 to index 0 as soon as the caption is set, so Item[2] names a
    // different row afterwards.
    lv->Items->Item[2]->Caption = "a";
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ListViewTest, WithoutSortTypeRowsStayInTheOrderAdded)
{
    // A handler alone must not start a sort; with SortType left as it was, it is not called even
    // once.
    SortBySize();
    Fill({{"big", "300"}, {"small", "1"}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"big", "small"}));
    EXPECT_EQ(comparisons, 0);
}

TEST_F(ListViewTest, AFailingComparisonAbandonsTheSortAndKeepsTheOrder)
{
    Fill({{"b", "2"}, {"bad", "x1"}, {"a", "1"}});
    SortBySize();
    // The error reaches the caller, and the rows must stand as before the call, not half sorted.
    EXPECT_THROW(lv->AlphaSort(), EConvertError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "bad", "a"}));
    // Assigning SortType sorts through the same handler, so it has to fail in the same way and
    // leave the order alone too.
    EXPECT_THROW(lv->SortType = stBoth, EConvertError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "bad", "a"}));
    // Once the bad row is fixed the list sorts again.
    lv->Items->Item[1]->SubItems->Strings[0] = "5";
    // Sorting by an explicit call gives a known order whether or not the edit above already moved
    // the row: sizes 1, 2 and 5.
    lv->AlphaSort();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "bad"}));
}

// A long sort lets the window handle events; the seam makes it do so every few comparisons.
struct YieldOften {
    // The setting is a static member shared by all lists, so a test holds this object for as long
    // as it needs the short interval.
    explicit YieldOften(int n) { vcl_qt::ListViewImpl::yieldEveryForTesting = n; }
    // Puts the value back to 0 from a destructor, so it is also reset when a failed ASSERT leaves
    // the test early.
    ~YieldOften() { vcl_qt::ListViewImpl::yieldEveryForTesting = 0; }
};

TEST_F(ListViewTest, RowsAddedWhileASortHandlesEventsMakeItStartOver)
{
    lv->Items->BeginUpdate();
    // 37 and 200 share no factor, so each size from 0 to 199 occurs once, in a scattered order
    // that starts 0, 37, 74, 111, 148, 185, 22.
    for (int i = 0; i < 200; ++i)
        AddRow(("r" + std::to_string(i)).c_str(), std::to_string((i * 37) % 200).c_str());
    lv->Items->EndUpdate();
    SortBySize();
    YieldOften often(10);
    bool added = false;
    // A zero timer fires when events are handled, and the test itself does not handle any before
    // the check. If added is true, the sort must have done so.
    QTimer::singleShot(0, [&] {
        AddRow("late", "100");
        added = true;
    });
    lv->SortType = stBoth;
    EXPECT_TRUE(added) << "the sort let the queued work run";
    ASSERT_EQ(lv->Items->Count, 201);
    // Lies below the smallest size, 0, so the first row passes the check as well.
    int previous = -1;
    for (int i = 0; i < lv->Items->Count; ++i) {
        int size = StrToInt(lv->Items->Item[i]->SubItems->Strings[0]);
        EXPECT_LE(previous, size) << "row " << i;
        previous = size;
    }
    EXPECT_EQ(incompleteCompared, 0);
}

TEST_F(ListViewTest, AListDeletedWhileItsSortHandlesEventsIsLeftAlone)
{
    // Sizes fall from 100 to 1, so the rows start in reverse order of what the comparison asks
    // for.
    for (int i = 0; i < 100; ++i)
        AddRow(("r" + std::to_string(i)).c_str(), std::to_string(100 - i).c_str());
    SortBySize();
    YieldOften often(5);
    // Deletes the form, and the list with it, while AlphaSort is still running further up the call
    // stack.
    QTimer::singleShot(0, [&] { form.reset(); });
    lv->AlphaSort(); // returns without touching the deleted list
    // lv now points to a deleted list, so form is all that can be looked at. If it were still set,
    // the timer would not have fired during the sort.
    EXPECT_EQ(form, nullptr);
}

TEST_F(ListViewTest, SelectedIsTheFirstSelectedInDisplayOrder)
{
    Fill({{"c", "3"}, {"a", "1"}, {"b", "2"}});
    EXPECT_EQ(lv->Selected.Get(), nullptr);
    EXPECT_EQ(lv->SelCount, 0);
    lv->Items->Item[0]->Selected = true; // c
    lv->Items->Item[2]->Selected = true; // b
    EXPECT_EQ(lv->SelCount, 2);
    EXPECT_EQ(lv->Selected->Caption.Get(), "c");
    EXPECT_EQ(lv->Selected->SubItems->Strings[0], "3");
    SortBySize();
    lv->AlphaSort();
    // Selection belongs to the row and not to its place. After the sort the order is a, b, c, so
    // the selected rows b and c stand at 1 and 2 and b is now the first.
    EXPECT_EQ(lv->Selected.Get()->Caption.Get(), "b");
    EXPECT_EQ(SelectedIndexes(), (std::vector<int>{1, 2}));
    lv->Items->Item[1]->Selected = true; // already: no change
    EXPECT_EQ(lv->SelCount, 2);
    // Removes b while it is selected; the count has to drop with the row.
    lv->Items->Delete(1);
    EXPECT_EQ(lv->SelCount, 1);
    lv->ClearSelection();
    EXPECT_EQ(lv->SelCount, 0);
    lv->SelectAll();
    EXPECT_EQ(lv->SelCount, 2);
    lv->Items->Clear();
    EXPECT_EQ(lv->SelCount, 0);
    EXPECT_EQ(lv->Selected.Get(), nullptr);
}

TEST_F(ListViewTest, GetNextItemWalksTheSelectionInDisplayOrder)
{
    Fill({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    // With nothing selected the walk ends at once with null, so the loop below needs no separate
    // check for an empty selection.
    EXPECT_EQ(lv->GetNextItem(nullptr, sdAll, TItemStates{isSelected}), nullptr);
    lv->Items->Item[3]->Selected = true;
    lv->Items->Item[1]->Selected = true;
    lv->Items->Item[2]->Focused = true;
    std::vector<std::string> walked;
    // Null starts the search at the top, and passing the last hit continues after it. Row c has
    // the focus but is not selected, so the walk goes from b to d.
    for (TListItem* i = lv->GetNextItem(nullptr, sdAll, TItemStates{isSelected}); i;
         i = lv->GetNextItem(i, sdAll, TItemStates{isSelected}))
        walked.push_back(i->Caption.Get().str());
    EXPECT_EQ(walked, (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(lv->GetNextItem(nullptr, sdAll, TItemStates{isFocused}), lv->Items->Item[2]);
    // An empty set of states asks for nothing, so any row matches and the first one is returned
    // although it is neither selected nor focused.
    EXPECT_EQ(lv->GetNextItem(nullptr, sdAll, TItemStates{}), lv->Items->Item[0]);
}

TEST_F(ListViewTest, SingleSelectionKeepsOneRow)
{
    // SetUp turns MultiSelect on, so it is switched off before any row is selected.
    lv->MultiSelect = false;
    Fill({{"a", "1"}, {"b", "2"}});
    lv->Items->Item[0]->Selected = true;
    // Selecting the second row from code must deselect the first, just as a click would.
    lv->Items->Item[1]->Selected = true;
    EXPECT_EQ(lv->SelCount, 1);
    EXPECT_EQ(lv->Selected.Get()->Caption.Get(), "b");
}

TEST_F(ListViewTest, SelectionFromCodeReachesTheView)
{
    Fill({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    Show();
    lv->Items->Item[0]->Selected = true;
    lv->Items->Item[2]->Selected = true;
    lv->Items->Item[2]->Focused = true;
    // Lets anything still queued for the view arrive before its selection model is read.
    QApplication::processEvents();
    QItemSelectionModel* sm = Tree()->selectionModel();
    EXPECT_TRUE(sm->isRowSelected(0, {}));
    EXPECT_FALSE(sm->isRowSelected(1, {}));
    EXPECT_TRUE(sm->isRowSelected(2, {}));
    // The focused row corresponds to the view's current index, which Qt keeps apart from the
    // selection.
    EXPECT_EQ(sm->currentIndex().row(), 2);
}

TEST_F(ListViewTest, ClicksSelectByTheNativeRules)
{
    Fill({{"r0", "10"}, {"r1", "20"}, {"r2", "30"}, {"r3", "40"}, {"r4", "50"}});
    Show();
    std::vector<int> seenInMouseDown;
    // No step sends a middle click, so this start value shows up as a mismatch if the handler does
    // not run on the first step.
    TMouseButton seenButton = mbMiddle;
    // Records the selection from inside the handler, because the program's own handlers must
    // already see what the click has selected.
    lv->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) {
        seenButton = b;
        seenInMouseDown = SelectedIndexes();
    };
    // Three pixels above the lower edge, where five rows do not reach in a list of this height.
    QPoint below(20, Tree()->viewport()->height() - 3);
    struct Step {
        const char* what;
        QPoint at;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        std::vector<int> expected;
    };
    // The steps run in order on one list, and each starts from the selection and anchor that the
    // step before left. Ctrl+Shift on row 4, for example, gives 2, 3, 4 because the click before
    // it was on row 2. Adding or moving a step changes what later ones should expect.
    std::vector<Step> steps = {
        {"plain click", RowCenter(1), Qt::LeftButton, {}, {1}},
        {"another plain click", RowCenter(3), Qt::LeftButton, {}, {3}},
        {"ctrl adds", RowCenter(0), Qt::LeftButton, Qt::ControlModifier, {0, 3}},
        {"ctrl removes", RowCenter(3), Qt::LeftButton, Qt::ControlModifier, {0}},
        {"plain then shift range", RowCenter(1), Qt::LeftButton, {}, {1}},
        {"shift selects the range", RowCenter(3), Qt::LeftButton, Qt::ShiftModifier, {1, 2, 3}},
        {"click on a selected row selects only it", RowCenter(2), Qt::LeftButton, {}, {2}},
        {"ctrl+shift adds a range",
         RowCenter(4),
         Qt::LeftButton,
         Qt::ControlModifier | Qt::ShiftModifier,
         {2, 3, 4}},
        {"right click on a selected row keeps the selection", RowCenter(3), Qt::RightButton, {}, {2, 3, 4}},
        {"right click on another row selects it alone", RowCenter(0), Qt::RightButton, {}, {0}},
        {"click on empty space clears", below, Qt::LeftButton, {}, {}},
        {"a click in the size column hits the row", RowCenter(4, 1), Qt::LeftButton, {}, {4}},
        {"right click on empty space clears", below, Qt::RightButton, {}, {}},
    };
    for (const Step& s : steps) {
        Click(s.at, s.button, s.mods);
        EXPECT_EQ(SelectedIndexes(), s.expected) << s.what;
        EXPECT_EQ(seenInMouseDown, s.expected) << "OnMouseDown sees the click's selection: " << s.what;
        EXPECT_EQ(seenButton, s.button == Qt::RightButton ? mbRight : mbLeft) << s.what;
        EXPECT_EQ(lv->SelCount, static_cast<int>(s.expected.size())) << s.what;
    }
}

TEST_F(ListViewTest, ARightClickSelectsTheRowAndOpensThePopupMenu)
{
    Fill({{"r0", "10"}, {"r1", "20"}});
    auto* menu = new TPopupMenu(form.get());
    int popups = 0;
    std::vector<int> selectedAtPopup;
    menu->OnPopup = [&](TObject*) {
        ++popups;
        // Taken when the menu is about to open, so the test shows that the row was selected first
        // and a menu command would act on it.
        selectedAtPopup = SelectedIndexes();
    };
    lv->PopupMenu = menu;
    Show();
    QPoint at = RowCenter(1);
    Click(at, Qt::RightButton);
    QWidget* vp = static_cast<QAbstractItemView*>(lv->ViewWidget())->viewport();
    // Mouse events sent directly to a widget do not bring a context menu event with them, so it is
    // sent by hand after the click.
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
    QApplication::sendEvent(vp, &ev);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(selectedAtPopup, (std::vector<int>{1}));
    EXPECT_EQ(menu->PopupComponent, lv);
    // The menu may still be open at this point, so it is closed before the form goes away.
    if (QMenu* m = menu->MenuWidget())
        m->hide();
}

TEST_F(ListViewTest, GetItemAtAndMouseDownUseClientCoordinates)
{
    Fill({{"r0", "10"}, {"r1", "20"}});
    Show();
    int downX = -1, downY = -1;
    // The handler's coordinates are relative to the list and so include the header, while Click
    // takes viewport positions that start below it. The values received are passed to GetItemAt
    // unchanged, which shows that both use the same origin.
    lv->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        downX = x;
        downY = y;
    };
    Click(RowCenter(1));
    // Still -1 if the handler was not called; the hit tests below would then mean nothing.
    ASSERT_GE(downY, 0);
    TListItem* hit = lv->GetItemAt(downX, downY);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Caption.Get(), "r1");
    EXPECT_EQ(lv->GetItemAt(downX, lv->Height - 3), nullptr) << "below the last row";
    EXPECT_EQ(lv->GetItemAt(downX, 2), nullptr) << "on the header";
    TRect r = lv->ItemRect(hit);
    // Bottom is exclusive: it is the first line below the row.
    EXPECT_TRUE(downY >= r.Top && downY < r.Bottom);
}

TEST_F(ListViewTest, DoubleClickAndKeysReachTheHandlers)
{
    Fill({{"r0", "10"}, {"r1", "20"}, {"r2", "30"}});
    Show();
    int dbl = 0;
    std::vector<WORD> keys;
    TListItem* focusedAtKeyUp = nullptr;
    lv->OnDblClick = [&](TObject*) { ++dbl; };
    lv->OnKeyUp = [&](TObject*, WORD& key, TShiftState) {
        keys.push_back(key);
        focusedAtKeyUp = lv->ItemFocused;
    };
    // Gives row 0 the focus and the selection, from which the Down key below moves on.
    Click(RowCenter(0));
    Click(RowCenter(0), Qt::LeftButton, {}, true);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(lv->ItemFocused.Get(), lv->Items->Item[0]);
    EXPECT_EQ(lv->ItemFocused->Caption.Get(), "r0");
    QWidget* view = lv->ViewWidget();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Keys go to the view itself, unlike mouse events, which go to its viewport.
    QApplication::sendEvent(view, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(view, &up);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], 0x28); // VK_DOWN
    EXPECT_EQ(focusedAtKeyUp, lv->Items->Item[1]);
    EXPECT_EQ(SelectedIndexes(), (std::vector<int>{1}));
    // Shift+Down extends from the row the keys started on.
    QKeyEvent sdown(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(view, &sdown);
    // Row 1 is the anchor because the plain Down key moved there, so extending by one row gives 1
    // and 2.
    EXPECT_EQ(SelectedIndexes(), (std::vector<int>{1, 2}));
    // A double click on empty space is a double click too.
    Click(QPoint(20, Tree()->viewport()->height() - 3), Qt::LeftButton, {}, true);
    EXPECT_EQ(dbl, 2);
}

TEST_F(ListViewTest, HeaderDragKeepsEachColumnsCaptionAndContent)
{
    lv->HeaderDragDrop = true;
    Fill({{"a", "7"}});
    Show();
    std::vector<AnsiString> clicked;
    lv->OnColumnClick = [&](TObject*, TListColumn* c) { clicked.push_back(c->Caption); };
    QHeaderView* h = Tree()->header();
    EXPECT_TRUE(h->sectionsMovable());
    // moveSection takes visual positions. The logical indexes stay, and with them the column
    // numbers used by Columns and the model.
    h->moveSection(1, 0); // drag "Size" to the first place
    EXPECT_EQ(lv->Columns->Items[0]->Caption.Get(), "FileName");
    EXPECT_EQ(lv->Columns->Items[1]->Caption.Get(), "Size");
    // The argument is a pixel offset, not an index: two pixels from the left lies inside whichever
    // section is shown first.
    EXPECT_EQ(h->logicalIndexAt(2), 1) << "Size is shown first";
    EXPECT_EQ(Tree()->model()->headerData(1, Qt::Horizontal).toString(), "Size");
    EXPECT_EQ(Tree()->model()->index(0, 1).data().toString(), "7");
    // Visual place 0 now holds logical column 1, so the click has to report "Size" and not the
    // first entry of Columns.
    emit h->sectionClicked(h->logicalIndex(0));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], "Size");
    lv->ColumnClick = false;
    emit h->sectionClicked(0);
    // The signal is still emitted, but with ColumnClick off the handler must not be called, so the
    // count stays at 1.
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(ListViewTest, ColumnsShowWidthAlignmentAndTheLastFillsTheWidth)
{
    int widths[] = {150, 65, 35, 120, 124};
    for (int i = 0; i < 5; ++i)
        lv->Columns->Items[i]->Width = widths[i];
    Fill({{"a", "7"}});
    Show();
    QHeaderView* h = Tree()->header();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h->sectionSize(i), widths[i]);
    EXPECT_TRUE(h->stretchLastSection());
    // The first four columns take 370 pixels, and the last must cover at least the rest of the
    // viewport.
    EXPECT_GE(h->sectionSize(4), Tree()->viewport()->width() - 150 - 65 - 35 - 120);
    // Reports the width that was set, even where the stretched section on the screen is wider.
    EXPECT_EQ(lv->Columns->Items[4]->Width, 124);
    auto align = Tree()->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(align & Qt::AlignRight);
    lv->Columns->Items[2]->Caption = "Type";
    EXPECT_EQ(Tree()->model()->headerData(2, Qt::Horizontal).toString(), "Type");
}

// A list view that adds its columns when its window is made, as the file browser does.
class ColumnsOnCreate : public TCustomListView {
public:
    explicit ColumnsOnCreate(TComponent* owner) : TCustomListView(owner) {}
    int created = 0;

protected:
    // Runs when the window is made and not in the constructor, so the columns do not exist until
    // the list is first shown or HandleNeeded is called.
    void CreateWnd() override
    {
        // The base class goes first, so the window is there before the columns are added.
        TCustomListView::CreateWnd();
        ++created;
        // Keeps a second run from adding the four columns again.
        if (Columns->Count == 0)
            for (const char* c : {"Filename", "Size", "File type", "Modified"})
                Columns->Add()->Caption = c;
    }
};

TEST_F(ListViewTest, CreateWndRunsOnceWhenTheWindowIsFirstShown)
{
    auto* files = new ColumnsOnCreate(form.get());
    files->Parent = form.get();
    files->ViewStyle = vsReport;
    // Having a parent and a view style is not enough to create the window; the form has not been
    // shown yet.
    EXPECT_FALSE(files->HandleAllocated());
    EXPECT_EQ(files->Columns->Count, 0);
    Show();
    EXPECT_EQ(files->created, 1);
    EXPECT_EQ(files->Columns->Count, 4);
    // Hiding, showing and asking for the handle again must reuse the window that exists, so
    // created stays at 1.
    files->Visible = false;
    files->Visible = true;
    files->HandleNeeded();
    EXPECT_EQ(files->created, 1);
    auto* early = new ColumnsOnCreate(form.get());
    // This list has no parent and its form is already visible; the call alone has to create the
    // window and its columns.
    early->HandleNeeded();
    EXPECT_EQ(early->created, 1);
    EXPECT_EQ(early->Columns->Count, 4);
}

TEST_F(ListViewTest, InsertAndDeletionEventsReportEachRow)
{
    std::vector<std::string> events;
    lv->OnInsert = [&](TObject*, TListItem*) { events.push_back("insert"); };
    // Reads the caption, so the event must come while the row still holds its texts.
    lv->OnDeletion = [&](TObject*, TListItem* i) { events.push_back("delete " + i->Caption.Get().str()); };
    Fill({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    lv->Items->Item[1]->Delete();
    // Clear reports each remaining row from the top down: a, then c, since b is gone already.
    lv->Items->Clear();
    EXPECT_EQ(events,
              (std::vector<std::string>{"insert", "insert", "insert", "delete b", "delete a", "delete c"}));
    EXPECT_EQ(lv->Items->Count, 0);
}

TEST_F(ListViewTest, ViewStylesShowTheSameRowsAndImages)
{
    auto* small = new TImageList(form.get());
    QPixmap red(16, 16);
    red.fill(Qt::red);
    small->Handle.Get()->Add(QIcon(red));
    lv->SmallImages = small;
    TListItem* item = AddRow("pic", "1");
    item->ImageIndex = 0;
    Show();
    struct Case {
        TViewStyle style;
        bool list;
    };
    for (Case c : {Case{vsList, true}, Case{vsSmallIcon, true}, Case{vsIcon, true}, Case{vsReport, false}}) {
        lv->ViewStyle = c.style;
        QApplication::processEvents();
        // Fetched again for each style, because the report style and the others use different
        // widget classes.
        auto* view = qobject_cast<QAbstractItemView*>(lv->ViewWidget());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(qobject_cast<QListView*>(view) != nullptr, c.list);
        EXPECT_TRUE(view->isVisible());
        QModelIndex i0 = view->model()->index(0, 0);
        EXPECT_EQ(i0.data().toString(), "pic");
        bool hasIcon = !i0.data(Qt::DecorationRole).value<QPixmap>().isNull();
        EXPECT_EQ(hasIcon, c.style != vsIcon) << "only small images were given";
        QPoint center = view->visualRect(i0).center();
        // visualRect answers in viewport coordinates, while GetItemAt expects those of the list,
        // so the point is mapped to the list's own widget first.
        QPoint client = view->viewport()->mapTo(lv->Widget(), center);
        EXPECT_EQ(lv->GetItemAt(client.x(), client.y()), item) << c.style;
    }
}

TEST_F(ListViewTest, EveryNameShowsWholeInTheIconViewsWhateverRowComesFirst)
{
    AddRow("a", "1");
    AddRow("a much longer name than the first.txt", "2");
    AddRow("Documents", "3");
    Show();
    for (TViewStyle style : {vsList, vsIcon}) {
        lv->ViewStyle = style;
        QApplication::processEvents();
        auto* view = qobject_cast<QListView*>(lv->ViewWidget());
        ASSERT_NE(view, nullptr);
        QFontMetrics metrics(view->font());
        for (int row : {1, 2}) {
            QModelIndex index = view->model()->index(row, 0);
            QRect cell = view->visualRect(index);
            int text = metrics.horizontalAdvance(index.data().toString());
            if (style == vsList) {
                EXPECT_GT(cell.width(), text + 16) << row; // beside its icon
            } else if (row == 2) {
                EXPECT_GT(cell.width(), text) << row; // under its icon; a long name wraps
            }
        }
    }
}

TEST_F(ListViewTest, EscapedCharactersOfLinuxNamesShowAsThemselves)
{
    // "what?.txt" and a name with a tab, as the path layer hands them in (U+F000 + byte).
    AddRow("what\xEF\x80\xBF.txt", "1");
    AddRow("a\xEF\x80\x89"
           "b",
           "2");
    Show();
    QAbstractItemModel* model = Tree()->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("what?.txt"));
    EXPECT_EQ(model->index(1, 0).data().toString(),
              QString::fromUtf16(u"a\u2409b")); // the tab's control picture
    // The row keeps the name as it was given.
    EXPECT_EQ(lv->Items->Item[0]->Caption.Get(), AnsiString("what\xEF\x80\xBF.txt"));
}

TEST_F(ListViewTest, RowsShowTheShellsSystemIcons)
{
    // As the file browser does: both image lists share the shell's, a row holds an icon index.
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / "kvlistview-icons";
    // Clears what an interrupted earlier run may have left under the same fixed name.
    fs::remove_all(root);
    fs::create_directories(root / "home");
    // Points the prefix and the home directories into the temporary tree before ResetPrefix, so
    // lookups that follow them do not reach the user's own files.
    setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
    win32::ResetPrefix();
    // Cleans up from a destructor, so it also happens when an ASSERT below leaves the test early.
    struct Cleanup {
        fs::path root;
        ~Cleanup()
        {
            win32::ResetPrefix();
            fs::remove_all(root);
        }
    } cleanup{root};
    SHFILEINFO info;
    auto* small = new TImageList(form.get());
    // The handle belongs to the shell's list, so this one must not destroy it when the form frees
    // the component.
    small->ShareImages = true;
    small->Handle = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    ASSERT_NE(small->Handle.Get(), nullptr);
    EXPECT_EQ(small->Width, 16);
    lv->SmallImages = small;
    ASSERT_NE(SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON), 0u);
    // The index is used for a row's image below, so it has to lie within the shared list.
    EXPECT_GT(small->Count, info.iIcon);
    TListItem* item = AddRow("c", "1");
    item->ImageIndex = info.iIcon;
    Show();
    QModelIndex i0 = Tree()->model()->index(0, 0);
    EXPECT_FALSE(i0.data(Qt::DecorationRole).value<QPixmap>().isNull());
}

TEST_F(ListViewTest, HidingAndShowingKeepsTheRows)
{
    Fill({{"a", "1"}, {"b", "2"}});
    Show();
    // The selection is made while the list is hidden; the view must show it once the list is
    // visible again.
    lv->Visible = false;
    for (int i = 0; i < lv->Items->Count; ++i)
        lv->Items->Item[i]->Selected = true;
    lv->Visible = true;
    EXPECT_TRUE(Tree()->isVisible());
    EXPECT_EQ(Tree()->selectionModel()->selectedRows().size(), 2);
}

TEST_F(ListViewTest, RowsCellsAndHeadersAreAccessible)
{
    Fill({{"notes.txt", "512"}, {"plan.doc", "1024"}});
    Show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Tree());
    ASSERT_NE(iface, nullptr);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 5);
    QAccessibleInterface* cell = table->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "1024");
    QAccessibleTableCellInterface* ci = cell->tableCellInterface();
    ASSERT_NE(ci, nullptr);
    auto headers = ci->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    // Qt hands out a new header cell that no cache holds; registering it gives it to Qt's cache,
    // which frees it with the others (uniqueId only looks up one that is already there).
    QAccessible::uniqueId(headers[0]);
    EXPECT_EQ(headers[0]->text(QAccessible::Name), "Size");
    lv->Items->Item[0]->Selected = true;
    QApplication::processEvents();
    EXPECT_TRUE(table->cellAt(0, 0)->state().selected);
}

TEST_F(ListViewTest, FontOfTheListReachesTheView)
{
    lv->Font->Name = "Arial";
    // A negative Height gives the character height in pixels, so -20 must arrive in the view as
    // pixel size 20.
    lv->Font->Height = -20;
    Show();
    EXPECT_EQ(Tree()->font().pixelSize(), 20);
}

} // namespace
