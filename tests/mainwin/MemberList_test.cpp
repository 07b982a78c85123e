// The member list: the comparison, column clicks and the Sort menu, keep-sorted listings, and the
// selection status in panel 3 from clicks, key releases, Select All and Deselect All, also while a
// job runs.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/windows.h"
#include "tests/locale_fixture.h"
#include "tests/mainwin/main_fixture.h"

namespace {

using listingtest::MainWindowTest;

// The user's thousands separator between groups of three digits ("" in the C locale).
std::string Grouped(std::initializer_list<const char*> groups)
{
    // The separator is read from the current locale at each call, so the expected text follows the
    // same setting as the form's. Grouped({"1", "020"}) gives "1020" in the C locale and "1,020"
    // where the separator is a comma.
    const std::string separator = CurrentNumericSeparators().Thousand.str();
    std::string text;
    for (const char* group : groups)
        text += (text.empty() ? "" : separator) + group;
    return text;
}

class MemberListTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        main->Running = false;
        if (shown)
            main->Visible = false;
        MainWindowTest::TearDown();
    }
    TListItem* Member(const char* name, const char* size, const char* attr = "a---",
                      const char* time = "2001-01-01 00:00:00", const char* folder = "\\")
    {
        TListItem* item = main->ListView->Items->Add();
        item->Caption = name;
        for (const char* text : {size, attr, time, folder})
            item->SubItems->Add(text);
        return item;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const listingtest::Row& row : Rows())
            names.push_back(row.name);
        return names;
    }
    std::string Panel3() const { return main->StatusBar1->Panels->Items[3]->Text.Get().str(); }
    void ShowWindow()
    {
        main->FirstActivate = false; // the first activation is not these tests'
        main->Visible = true;
        shown = true;
        Application->ProcessMessages();
    }
    // A left press on the row, after the list has applied it to its selection as it does for a
    // real click: a plain click selects only the row, Ctrl toggles it. (With Shift the tests set
    // the range themselves and use Press.)
    void Click(TListItem* item, TShiftState shift = {})
    {
        if (shift.Contains(ssCtrl))
            item->Selected = !item->Selected;
        else
            main->ListView->Selected = item;
        Press(mbLeft, shift, item);
    }
    void Press(TMouseButton button, TShiftState shift, TListItem* item)
    {
        const TRect r = main->ListView->ItemRect(item);
        ASSERT_LT(r.Top, r.Bottom) << "the row is laid out";
        main->ListView->DoMouseDown(button, shift, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // A left press below the last row (the list clears its selection for it).
    void ClickBelowRows()
    {
        TListItems* items = main->ListView->Items;
        const TRect last = main->ListView->ItemRect((*items)[items->Count - 1]);
        main->ListView->ClearSelection();
        const int y = last.Bottom + 40;
        ASSERT_EQ(nullptr, main->ListView->GetItemAt(last.Left + 5, y));
        main->ListView->DoMouseDown(mbLeft, {}, last.Left + 5, y);
    }
    void KeyUp(WORD key, TShiftState shift = {}) { main->ListView->DoKeyUp(key, shift); }

    // The real view behind the list, shown, active and focused, for events as a user makes them.
    QAbstractItemView* FocusedView()
    {
        ShowWindow();
        QWidget* window = main->Widget()->window();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto* view = qobject_cast<QAbstractItemView*>(main->ListView->ViewWidget());
        EXPECT_NE(nullptr, view);
        view->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(view, QApplication::focusWidget());
        return view;
    }
    // The middle of the row, in the view's viewport.
    QPoint RowPoint(QAbstractItemView* view, TListItem* item)
    {
        const TRect r = main->ListView->ItemRect(item);
        return view->viewport()->mapFrom(main->ListView->Widget(),
                                         QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }
    // A real click of the left button; the modifiers are those held down.
    void RealClick(QAbstractItemView* view, TListItem* item, Qt::KeyboardModifiers held = {})
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, held, RowPoint(view, item));
    }
    // A modifier key going down and up as the X server sends it: the press without the
    // modifier in its state, the release with it (Qt reports both as the state after the event).
    static void PressModifier(QAbstractItemView* view, Qt::Key key) { QTest::keyPress(view, key); }
    static void ReleaseModifier(QAbstractItemView* view, Qt::Key key)
    {
        QTest::keyRelease(view, key, key == Qt::Key_Shift ? Qt::ShiftModifier : Qt::ControlModifier);
    }
    bool shown = false;
};

// ---- the comparison ------------------------------------------------------------------------------

TEST_F(MemberListTest, TheComparisonFollowsTheSortColumnAndDirection)
{
    struct Case {
        int column;
        bool ascending;
        const char *name1, *size1, *attr1, *time1, *folder1;
        const char *name2, *size2, *attr2, *time2, *folder2;
        int expected; // the sign of the result
    };
    // Column 0 means no sort, so rows that differ in every field still compare equal. Sizes go by
    // value: "9" comes before "10", though as text it would come after. Names go by unsigned byte:
    // 0xC3 is 195 and sorts after "z", which is 122.
    const Case cases[] = {
        {0, true, "b", "2", "a", "t", "p", "a", "1", "b", "s", "o", 0},
        {0, false, "b", "2", "a", "t", "p", "a", "1", "b", "s", "o", 0},
        {1, true, "a.txt", "1", "", "", "", "b.txt", "1", "", "", "", -1},
        {1, true, "b.txt", "1", "", "", "", "a.txt", "1", "", "", "", 1},
        {1, false, "a.txt", "1", "", "", "", "b.txt", "1", "", "", "", 1},
        {1, true, "Zeta", "1", "", "", "", "alpha", "1", "", "", "", -1}, // upper case first
        {1, true, "abc", "1", "", "", "", "abcd", "1", "", "", "", -1},
        {1, true, "same", "1", "", "", "", "same", "9", "", "", "", 0},
        {1, true, "\xC3\xA9t\xC3\xA9", "1", "", "", "", "zoo", "1", "", "", "", 1}, // by byte code
        {2, true, "x", "9", "", "", "", "y", "10", "", "", "", -1},                 // by value
        {2, false, "x", "9", "", "", "", "y", "10", "", "", "", 1},
        {2, true, "x", "3000000000", "", "", "", "y", "2999999999", "", "", "", 1}, // past 32 bits
        {2, true, "x", "5368709120", "", "", "", "y", "5368709120", "", "", "", 0},
        {2, true, "x", "0", "", "", "", "y", "-1", "", "", "", 1},
        {3, true, "x", "1", "a---", "", "", "y", "1", "A---", "", "", 1},
        {3, false, "x", "1", "a---", "", "", "y", "1", "A---", "", "", -1},
        {4, true, "x", "1", "", "2001-01-02 00:00:00", "", "y", "1", "", "2001-01-01 23:59:59", "", 1},
        {4, true, "x", "1", "", "1999-12-31 00:00:00", "", "y", "1", "", "2000-01-01 00:00:00", "", -1},
        {5, true, "x", "1", "", "", "\\", "y", "1", "", "", "docs\\", -1},
        {5, false, "x", "1", "", "", "\\", "y", "1", "", "", "docs\\", 1},
        {5, true, "x", "1", "", "", "docs\\", "y", "1", "", "", "docs\\", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + (c.ascending ? " up " : " down ") + c.name1 + "/" + c.name2);
        main->ListView->Items->Clear();
        TListItem* a = Member(c.name1, c.size1, c.attr1, c.time1, c.folder1);
        TListItem* b = Member(c.name2, c.size2, c.attr2, c.time2, c.folder2);
        main->SortColumn = static_cast<std::int8_t>(c.column);
        main->SortAscending = c.ascending;
        // A value the comparison would not produce by chance. Where 0 is expected, it shows that
        // the result was really written and not left alone.
        int result = 12345;
        main->ListViewCompare(main->ListView, a, b, 0, result);
        // Reduces the result to -1, 0 or 1, since just its sign matters to a sort.
        EXPECT_EQ(c.expected, (result > 0) - (result < 0));
        int reverse = 12345;
        main->ListViewCompare(main->ListView, b, a, 0, reverse);
        // Swapping the rows must swap the sign and keep 0 as 0. A comparison that only answered
        // "less or not" would fail here.
        EXPECT_EQ(-c.expected, (reverse > 0) - (reverse < 0)) << "three-way";
    }
}

TEST_F(MemberListTest, ASizeThatIsNotADecimalNumberFailsTheSizeComparison)
{
    main->SortColumn = 2;
    // The size must be a whole decimal number within 64 bits: empty text, hexadecimal forms,
    // fractions, a lone sign and a value of twenty nines are all refused.
    for (const char* bad : {"", "12a", "$10", "0x10", "1.5", "99999999999999999999", "-"}) {
        SCOPED_TRACE(bad);
        main->ListView->Items->Clear();
        TListItem* good = Member("a", "10");
        TListItem* other = Member("b", bad);
        int result = 0;
        try {
            // The comparison throws instead of treating the bad size as 0, unlike the selection
            // total, which counts such a size as 0.
            main->ListViewCompare(main->ListView, good, other, 0, result);
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& e) {
            EXPECT_EQ("'" + std::string(bad) + "' is not a valid integer value", e.Message.str());
        }
    }
    // Another column never reads the size.
    main->SortColumn = 1;
    main->ListView->Items->Clear();
    TListItem* a = Member("a", "junk");
    TListItem* b = Member("b", "more junk");
    int result = 0;
    // With SortColumn 1 the sizes are not converted, so rows with unreadable sizes can still be
    // sorted by name.
    EXPECT_NO_THROW(main->ListViewCompare(main->ListView, a, b, 0, result));
    EXPECT_LT(result, 0);
}

TEST_F(MemberListTest, AFailedSizeSortKeepsTheOrderAndReportsTheConversionError)
{
    Member("b", "20");
    Member("a", "ten");
    Member("c", "5");
    // The conversion error leaves SetsortType and reaches the caller, and the rows keep the order
    // in which they were added.
    EXPECT_THROW(main->SetsortType(2), EConvertError);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Names());
}

// ---- column clicks and the Sort menu -------------------------------------------------------------

TEST_F(MemberListTest, HeaderClicksSortAndTheDirectionCarriesOverToAnotherColumn)
{
    Member("mid.txt", "500");
    Member("big.txt", "70000");
    Member("small.txt", "3");
    Member("alpha.txt", "40");
    TListColumns* columns = main->ListView->Columns;
    // Calling an unassigned handler would not be a readable failure, so the assignment is checked
    // first.
    ASSERT_TRUE(main->ListView->OnColumnClick);

    main->ListView->OnColumnClick(main->ListView, columns->Items[1]); // "Size"
    // SortColumn counts from 1 while the list's columns count from 0, so the column at index 1
    // gives 2. SortColumn 0 is kept for "not sorted".
    EXPECT_EQ(2, main->SortColumn);
    EXPECT_TRUE(main->SortAscending);
    EXPECT_EQ((std::vector<std::string>{"small.txt", "alpha.txt", "mid.txt", "big.txt"}), Names());

    // A second click on the same column turns the direction round; the sizes now run 70000, 500,
    // 40, 3.
    main->ListView->OnColumnClick(main->ListView, columns->Items[1]);
    EXPECT_FALSE(main->SortAscending);
    EXPECT_EQ((std::vector<std::string>{"big.txt", "mid.txt", "alpha.txt", "small.txt"}), Names());

    // A click on another column changes the column and keeps the direction, so the names come out
    // from last to first.
    main->ListView->OnColumnClick(main->ListView, columns->Items[0]); // "FileName", still descending
    EXPECT_EQ(1, main->SortColumn);
    EXPECT_FALSE(main->SortAscending);
    EXPECT_EQ((std::vector<std::string>{"small.txt", "mid.txt", "big.txt", "alpha.txt"}), Names());

    // A header click leaves the Sort menu's tick where it was.
    EXPECT_TRUE(main->ByName1->Checked.Get());
    EXPECT_FALSE(main->BySize1->Checked.Get());
}

TEST_F(MemberListTest, EachHeaderCaptionChoosesItsColumn)
{
    const char* captions[] = {"FileName", "Size", "Attr", "Modified", "Path"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(captions[k]);
        main->ListView->OnColumnClick(main->ListView, main->ListView->Columns->Items[k]);
        // Each click here goes to a column other than the current one, beginning from 0, so the
        // direction is not inverted in any round.
        EXPECT_EQ(k + 1, main->SortColumn);
        EXPECT_TRUE(main->SortAscending) << "a new column keeps the direction";
    }
}

TEST_F(MemberListTest, TheColumnIsKnownByItsCaptionNotItsPlace)
{
    Member("b", "1");
    Member("a", "2");
    TListColumns* columns = main->ListView->Columns;
    // The first place now holds a column captioned "Size", as after dragging "Size" there.
    columns->Items[0]->Caption = "Size";
    columns->Items[1]->Caption = "FileName";
    // Sorting by size gives b (1) before a (2), while sorting by name would give a before b, so
    // the order tells which column was chosen.
    main->ListView->OnColumnClick(main->ListView, columns->Items[0]);
    EXPECT_EQ(2, main->SortColumn);
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Names());

    // Captions match exactly and case-sensitively; one that matches none does nothing.
    columns->Items[2]->Caption = "attr";
    main->ListView->OnColumnClick(main->ListView, columns->Items[2]);
    // The changed caption "attr" matches nothing, and both the column and the direction stay as
    // they were.
    EXPECT_EQ(2, main->SortColumn);
    EXPECT_TRUE(main->SortAscending);
}

TEST_F(MemberListTest, TheSortMenuSortsAndMovesTheTick)
{
    struct Case {
        TMenuItem* TMain::*item;
        int column;
    };
    // ByName1 comes last on purpose of the check: it is ticked at the start, so by then its tick
    // has been taken away and must come back.
    const Case cases[] = {{&TMain::BySize1, 2},
                          {&TMain::ByAttributes1, 3},
                          {&TMain::ByModified1, 4},
                          {&TMain::ByPath1, 5},
                          {&TMain::ByName1, 1}};
    TMenuItem* all[] = {main->ByName1, main->BySize1, main->ByAttributes1, main->ByModified1, main->ByPath1};
    EXPECT_TRUE(main->ByName1->Checked.Get()) << "ticked at start";
    EXPECT_EQ(0, main->SortColumn) << "although no sort is applied";
    for (const Case& c : cases) {
        TMenuItem* item = main->*c.item;
        SCOPED_TRACE(item->Caption.Get().str());
        item->Click();
        EXPECT_EQ(c.column, main->SortColumn);
        EXPECT_TRUE(main->SortAscending);
        // The ticks behave as a radio group: after each click the chosen item is ticked and the
        // other four are not.
        for (TMenuItem* other : all)
            EXPECT_EQ(other == item, other->Checked.Get());
    }
    // The ticked item again inverts the direction and keeps its tick.
    main->ByName1->Click();
    EXPECT_FALSE(main->SortAscending);
    EXPECT_TRUE(main->ByName1->Checked.Get());
    main->ByName1->Click();
    EXPECT_TRUE(main->SortAscending);
}

TEST_F(MemberListTest, ClearCheckedTakesEveryTickOff)
{
    // A second tick is added to the one ByName1 has from the start, so more than one has to be
    // removed.
    main->ByModified1->Checked = true;
    main->ClearChecked();
    for (TMenuItem* item :
         {main->ByName1, main->BySize1, main->ByAttributes1, main->ByModified1, main->ByPath1})
        EXPECT_FALSE(item->Checked.Get());
}

TEST_F(MemberListTest, BySizeSortsAndByNamePutsUpperCaseBeforeLowerCase)
{
    Member("beta", "300");
    Member("Alpha", "20");
    Member("alpha", "1");
    Member("Beta", "4000");
    // Sizes 1, 20, 300 and 4000 put the lower-case "alpha" first, an order that the name sort
    // below must change.
    main->BySize1->Click();
    EXPECT_EQ((std::vector<std::string>{"alpha", "Alpha", "beta", "Beta"}), Names());
    main->ByName1->Click();
    // Going from size to name is a change of column, so the direction stays ascending. "A" (65)
    // and "B" (66) come before "a" (97), which puts "Beta" ahead of "alpha".
    EXPECT_TRUE(main->SortAscending);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "alpha", "beta"}), Names());
}

TEST_F(MemberListTest, OnceSortedLaterRowsFindTheirPlace)
{
    Member("b", "20");
    Member("a", "30");
    // From this click on SortColumn is 2 and the list keeps itself sorted, so later rows move
    // without another sort call.
    main->BySize1->Click();
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Names());
    // Rows come in one field at a time, as the listing fills them: an incomplete row is never
    // compared (its missing size would not convert).
    TListItem* item = main->ListView->Items->Add();
    item->Caption = "c";
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Names());
    // With size and attributes set the row still waits at the end, although its 5 would already
    // put it first.
    item->SubItems->Add("5");
    item->SubItems->Add("a---");
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), Names());
    item->SubItems->Add("2001-01-01 00:00:00");
    // The fourth sub-item completes the row, and only now is it compared: 5 goes before 20 and 30.
    item->SubItems->Add("\\");
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), Names());
    // 25 belongs between b (20) and a (30), so a new row is placed in the middle too and not just
    // at the ends.
    Member("d", "25");
    EXPECT_EQ((std::vector<std::string>{"c", "b", "d", "a"}), Names());
}

TEST_F(MemberListTest, AfterASortBySizeAnotherArchiveListsSortedBySize)
{
    const std::string first = MakeArchive("first.j", {{"one.txt", std::string(300, 'x')}, {"two.txt", "xx"}});
    const std::string second = MakeArchive(
        "second.j",
        {{"large.txt", std::string(5000, 'l')}, {"tiny.txt", "t"}, {"medium.txt", std::string(700, 'm')}});
    ASSERT_TRUE(main->OpenJarFile(first.c_str(), false));
    // Chooses the size sort while the first archive is listed; opening the second does not reset
    // it.
    main->BySize1->Click();
    EXPECT_EQ((std::vector<std::string>{"two.txt", "one.txt"}), Names());
    ASSERT_TRUE(main->OpenJarFile(second.c_str(), false)); // any error box would fail the test
    // The sizes are 1, 700 and 5000, while the archive was made with the largest first. The rows
    // are in order although no sort was asked for after opening.
    EXPECT_EQ((std::vector<std::string>{"tiny.txt", "medium.txt", "large.txt"}), Names());
    // The column is still 2 from the first archive, so this click counts as a repeat and inverts
    // the direction.
    main->BySize1->Click();
    EXPECT_EQ((std::vector<std::string>{"large.txt", "medium.txt", "tiny.txt"}), Names());
}

// ---- the selection status ------------------------------------------------------------------------

TEST_F(MemberListTest, AddToSelectionCountsOnOrStartsAfreshWhenNothingWasShown)
{
    TListItem* item = Member("a", "1000000");
    // The text shown so far decides how the count goes on. If it is empty, count and total restart
    // from zero before the row is added; otherwise the row is added to what they hold.
    struct Case {
        const char* current;
        std::int32_t count;
        std::int64_t total;
        std::int32_t expectedCount;
        std::int64_t expectedTotal;
    };
    // The first row gives 2 + 1 = 3 files and 20 + 1000000 = 1000020 bytes. With the empty text
    // the 7 and 99 are dropped. A start of -1 and -1000000 comes out at exactly 0 and 0, which
    // reaches the formatting of a zero total.
    const Case cases[] = {
        {"Selected 2 file(s); 20 bytes", 2, 20, 3, 1000020},
        {"Selected 0 files; 0 bytes", 0, 0, 1, 1000000},
        {"", 7, 99, 1, 1000000}, // nothing shown since the start
        {"x", -1, -1000000, 0, 0},
        {"x", 1, 4294967295, 2, 4295967295}, // past 32 bits, kept whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        std::int32_t count = c.count;
        std::int64_t total = c.total;
        AnsiString text = "unchanged";
        AddToSelection(c.current, item, count, total, text);
        EXPECT_EQ(c.expectedCount, count);
        EXPECT_EQ(c.expectedTotal, total);
        // The "#," format gives no digit for 0, so a zero total leaves two blanks before "bytes".
        // The expected text is built to match that.
        EXPECT_EQ("Selected " + std::to_string(c.expectedCount) + " file(s); " +
                      (c.expectedTotal == 0 ? std::string()
                                            : AnsiString(FormatFloat("#,", double(c.expectedTotal))).str()) +
                      " bytes",
                  text.str());
    }
}

TEST_F(MemberListTest, ASizeIsReadAsADecimalNumberOrCountsAsZero)
{
    struct Case {
        const char* size;
        std::int64_t counted;
    };
    // Leading blanks, leading zeros and a plus sign are accepted. Whatever does not convert,
    // including a number too large for 64 bits, counts as 0 and raises no error, so one odd row
    // cannot stop the status text.
    const Case cases[] = {{"1234", 1234},
                          {"$10", 0},
                          {"0x10", 0},
                          {"12a", 0},
                          {"", 0},
                          {" 42", 42},
                          {"007", 7},
                          {"+5", 5},
                          {"5000000000", 5000000000},
                          {"99999999999999999999", 0},
                          {"1.5", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        main->ListView->Items->Clear();
        TListItem* item = Member("a", c.size);
        std::int32_t count = 0;
        std::int64_t total = 0;
        AnsiString text;
        // The current text is not empty, so the function adds to the zeros given, and the total is
        // exactly what was read from the size.
        AddToSelection("x", item, count, total, text);
        EXPECT_EQ(c.counted, total);
    }
}

TEST_F(MemberListTest, APlainClickShowsOneFileAndItsSizeGrouped)
{
    TListItem* big = Member("big.bin", "1000000");
    TListItem* empty = Member("empty.txt", "0");
    TListItem* huge = Member("huge.iso", "5000000000");
    ShowWindow();
    EXPECT_EQ("", Panel3());
    Click(big);
    EXPECT_EQ("Selected 1 file(s); " + Grouped({"1", "000", "000"}) + " bytes", Panel3());
    EXPECT_EQ(1, main->SelectionCount);
    EXPECT_EQ(1000000, main->SelectionBytes);
    // The form keeps the text in SelectionText as well as in the panel, and the two must agree: an
    // empty text is what restarts the count.
    EXPECT_EQ(main->SelectionText.str(), Panel3());
    Click(empty);
    // A plain click replaces the earlier count rather than adding to it, so big.bin's bytes are
    // gone. The two blanks come from the zero total.
    EXPECT_EQ("Selected 1 file(s);  bytes", Panel3()) << "no digit at all for 0";
    Click(huge);
    EXPECT_EQ("Selected 1 file(s); " + Grouped({"5", "000", "000", "000"}) + " bytes", Panel3());
    ClickBelowRows();
    // A click below the rows writes a literal 0, unlike the total of a selected empty file, which
    // shows no digit.
    EXPECT_EQ("Selected 0 file(s); 0 bytes", Panel3());
    EXPECT_EQ(0, main->SelectionCount);
    EXPECT_EQ(0, main->SelectionBytes);
}

TEST_F(MemberListTest, CtrlClicksAddAndTakeOffRows)
{
    TListItem* a = Member("a", "1000");
    TListItem* b = Member("b", "20");
    TListItem* c = Member("c", "3");
    ShowWindow();
    Click(a);
    Click(b, {ssCtrl});
    // The total follows each toggle: 1000 + 20 = 1020, then 1023 with c, then 1003 once b is taken
    // off again.
    EXPECT_EQ("Selected 2 file(s); " + Grouped({"1", "020"}) + " bytes", Panel3());
    Click(c, {ssCtrl});
    EXPECT_EQ("Selected 3 file(s); " + Grouped({"1", "023"}) + " bytes", Panel3());
    Click(b, {ssCtrl});
    EXPECT_EQ("Selected 2 file(s); " + Grouped({"1", "003"}) + " bytes", Panel3());
    Click(a, {ssCtrl});
    Click(c, {ssCtrl});
    // Taking off the last row also brings the total to 0, but through the formatted path, so no
    // digit is shown here.
    EXPECT_EQ("Selected 0 file(s);  bytes", Panel3());
    EXPECT_EQ(0, main->ListView->SelCount.Get());
}

TEST_F(MemberListTest, TheFirstCtrlClickStartsTheCountWhenNothingWasShown)
{
    Member("a", "10");
    TListItem* b = Member("b", "20");
    ShowWindow();
    main->SelectionCount = 5; // whatever the fields hold, an empty text restarts them
    main->SelectionBytes = 500;
    // Row a is not selected and the text is still empty, so b alone is counted: 1 file and 20
    // bytes, not 6 and 520.
    Click(b, {ssCtrl});
    EXPECT_EQ("Selected 1 file(s); 20 bytes", Panel3());
}

TEST_F(MemberListTest, ARightOrMiddlePressChangesNothing)
{
    TListItem* a = Member("a", "10");
    TListItem* b = Member("b", "20");
    ShowWindow();
    Click(a);
    const std::string before = Panel3();
    // The selection really moves to b, so the status text goes on describing a. Only left presses
    // update it.
    main->ListView->Selected = b; // a right click on an unselected row selects it
    Press(mbRight, {}, b);
    EXPECT_EQ(before, Panel3());
    Press(mbMiddle, {ssCtrl}, b);
    EXPECT_EQ(before, Panel3());
    EXPECT_EQ(1, main->SelectionCount);
    EXPECT_EQ(10, main->SelectionBytes);
}

TEST_F(MemberListTest, ShiftClicksRecountTheWholeSelection)
{
    TListItem* a = Member("a", "1000");
    TListItem* b = Member("b", "20");
    TListItem* c = Member("c", "not a number");
    TListItem* d = Member("d", "4");
    ShowWindow();
    Click(a);
    // The list selects the range from the anchor.
    b->Selected = true;
    c->Selected = true;
    d->Selected = true;
    Press(mbLeft, {ssShift}, d);
    // c has no readable size and adds 0 bytes, yet it counts as a file: 1000 + 20 + 0 + 4 = 1024
    // in 4 files.
    EXPECT_EQ("Selected 4 file(s); " + Grouped({"1", "024"}) + " bytes", Panel3());
    a->Selected = false;
    // With Shift held, Ctrl makes no difference: the selection is counted anew and gives 20 + 0 +
    // 4 = 24.
    Press(mbLeft, {ssShift, ssCtrl}, c);
    EXPECT_EQ("Selected 3 file(s); 24 bytes", Panel3());
    main->ListView->ClearSelection();
    Press(mbLeft, {ssShift}, b);
    EXPECT_EQ("Selected 0 file(s); 0 bytes", Panel3()) << "a recount with nothing selected";
}

TEST_F(MemberListTest, KeyReleasesFollowTheFocusedRow)
{
    TListItem* a = Member("a", "1000");
    TListItem* b = Member("b", "20");
    TListItem* c = Member("c", "3");
    ShowWindow();

    // No row has the focus: nothing changes.
    main->ListView->ItemFocused = nullptr;
    KeyUp(VK_DOWN);
    EXPECT_EQ("", Panel3());

    // Another key with the focused row selected: that row alone.
    main->ListView->Selected = b;
    b->Focused = true;
    // The release is judged by the focused row after the key has done its work, so which arrow key
    // it was does not matter here.
    KeyUp(VK_DOWN);
    EXPECT_EQ("Selected 1 file(s); 20 bytes", Panel3());

    // Another key with the focused row not selected: the text stays.
    b->Selected = false;
    c->Focused = true;
    // The focus is on c but c is not selected, as after moving with Ctrl, so the text for b stays.
    KeyUp(VK_UP);
    EXPECT_EQ("Selected 1 file(s); 20 bytes", Panel3());

    // The space bar: the focused row alone, selected or not.
    KeyUp(VK_SPACE);
    EXPECT_EQ("Selected 1 file(s); 3 bytes", Panel3());

    // Shift or Ctrl held: the list's own selection, recounted.
    a->Selected = true;
    b->Selected = true;
    KeyUp(VK_DOWN, {ssShift});
    EXPECT_EQ("Selected 2 file(s); " + Grouped({"1", "020"}) + " bytes", Panel3());
    a->Selected = false;
    // Ctrl takes precedence over the space bar rule: the selected b is counted with 20 bytes, not
    // the focused c with 3.
    KeyUp(VK_SPACE, {ssCtrl});
    EXPECT_EQ("Selected 1 file(s); 20 bytes", Panel3());
    main->ListView->ClearSelection();
    KeyUp(VK_CONTROL, {ssCtrl});
    EXPECT_EQ("Selected 0 file(s); 0 bytes", Panel3());
}

TEST_F(MemberListTest, LettingGoOfShiftOrCtrlKeepsTheSelectionCounted)
{
    TListItem* a = Member("a", "10");
    TListItem* b = Member("b", "4");
    TListItem* c = Member("c", "2");
    QAbstractItemView* view = FocusedView();

    // Three rows by Ctrl-clicks: a plain click, then Ctrl held over two more.
    RealClick(view, a);
    EXPECT_EQ("Selected 1 file(s); 10 bytes", Panel3());
    PressModifier(view, Qt::Key_Control);
    RealClick(view, b, Qt::ControlModifier);
    RealClick(view, c, Qt::ControlModifier);
    EXPECT_EQ("Selected 3 file(s); 16 bytes", Panel3());
    ReleaseModifier(view, Qt::Key_Control);
    EXPECT_EQ(3, main->ListView->SelCount.Get());
    EXPECT_EQ("Selected 3 file(s); 16 bytes", Panel3()) << "after Ctrl is let go";

    // A range by a Shift-click.
    RealClick(view, c);
    EXPECT_EQ("Selected 1 file(s); 2 bytes", Panel3());
    PressModifier(view, Qt::Key_Shift);
    RealClick(view, b, Qt::ShiftModifier);
    EXPECT_EQ("Selected 2 file(s); 6 bytes", Panel3());
    ReleaseModifier(view, Qt::Key_Shift);
    EXPECT_EQ(2, main->ListView->SelCount.Get());
    EXPECT_EQ("Selected 2 file(s); 6 bytes", Panel3()) << "after Shift is let go";

    // Ctrl+Down moves the focus and leaves the selection; each release recounts it.
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(2, main->ListView->SelCount.Get());
    EXPECT_EQ("Selected 2 file(s); 6 bytes", Panel3());

    // Other keys keep their own rule: the space bar counts the focused row alone.
    b->Focused = true;
    QTest::keyRelease(view, Qt::Key_Space);
    EXPECT_EQ("Selected 1 file(s); 4 bytes", Panel3());
}

TEST_F(MemberListTest, TheMembersCaptionsAreNeverEditedInPlace)
{
    Member("a.txt", "10");
    Member("b.txt", "20");
    EXPECT_TRUE(main->ListView->ReadOnly.Get());
    bool asked = false;
    main->ListView->OnEditing = [&](TObject*, TListItem*, bool&) { asked = true; };
    QAbstractItemView* view = FocusedView();
    TListItem* first = (*main->ListView->Items)[0];
    const QPoint caption = RowPoint(view, first);
    // A click that selects the row, then a second click on its caption.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, caption);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, caption);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_FALSE(main->ListView->IsEditing());
    EXPECT_EQ(view, QApplication::focusWidget());
    // F2 stays the About box's shortcut here; it opens no editor.
    script->ExpectModal("Kavrum 1.22- About", [](TCustomForm& shown) { shown.ModalResult = mrOk; });
    QTest::keyClick(view, Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_EQ(0, script->Pending());
    EXPECT_FALSE(main->ListView->IsEditing());
    EXPECT_FALSE(asked);
    EXPECT_EQ("a.txt", first->Caption.Get());
}

TEST_F(MemberListTest, SelectAllByItsShortcutStaysCountedWhenTheKeysAreLetGo)
{
    Member("a", "4000");
    Member("b", "25");
    Member("c", "5");
    QAbstractItemView* view = FocusedView();
    // Ctrl down, "/" down and up, Ctrl up: every key event a user's Ctrl+/ makes.
    QTest::keyClick(view, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(3, main->ListView->SelCount.Get());
    EXPECT_EQ("Selected 3 file(s); " + Grouped({"4", "030"}) + " bytes", Panel3());
    EXPECT_EQ(3, main->SelectionCount);
    EXPECT_EQ(4030, main->SelectionBytes);
}

TEST_F(MemberListTest, SelectAllSelectsAndCountsEveryRow)
{
    Member("a", "4000");
    Member("b", "25");
    Member("c", "5");
    ShowWindow();
    // The total is counted from all the rows, 4000 + 25 + 5 = 4030, and does not build on an
    // earlier selection.
    main->Selectall1->Click();
    EXPECT_EQ(3, main->ListView->SelCount.Get());
    EXPECT_EQ("Selected 3 file(s); " + Grouped({"4", "030"}) + " bytes", Panel3());
    EXPECT_EQ(3, main->SelectionCount);
    EXPECT_EQ(4030, main->SelectionBytes);
    EXPECT_TRUE(main->ListView->Visible.Get());
    EXPECT_TRUE(main->ListView->Focused()) << "the list gets the focus";

    main->Deselectall1->Click();
    EXPECT_EQ(0, main->ListView->SelCount.Get());
    // Deselect All writes "files" where a recount of nothing writes "file(s)". Both are non-empty,
    // so the next Ctrl click counts on from the zeros.
    EXPECT_EQ("Selected 0 files; 0 bytes", Panel3());
    EXPECT_EQ(0, main->SelectionCount);
    EXPECT_EQ(0, main->SelectionBytes);
    EXPECT_TRUE(main->ListView->Visible.Get());
    EXPECT_TRUE(main->ListView->Focused());
}

TEST_F(MemberListTest, SelectAllOnAnEmptyListShowsTheEmptySelection)
{
    // The handler is called directly and the window is not shown, so it has to cope with a hidden
    // form and with no rows.
    main->Selectall1Click(main->Selectall1);
    EXPECT_EQ("Selected 0 file(s); 0 bytes", Panel3());
}

TEST_F(MemberListTest, TheShortcutsReachSelectAllAndDeselectAll)
{
    Member("a", "1");
    Member("b", "2");
    ShowWindow();
    // VK_OEM_2 is the slash key and VK_OEM_5 the backslash key on a US keyboard. True means that
    // the form has used the key.
    EXPECT_TRUE(main->HandleShortCut(main->ListView, VK_OEM_2, TShiftState{ssCtrl}));
    EXPECT_EQ(2, main->ListView->SelCount.Get());
    EXPECT_EQ("Selected 2 file(s); 3 bytes", Panel3());
    EXPECT_TRUE(main->HandleShortCut(main->ListView, VK_OEM_5, TShiftState{ssCtrl}));
    EXPECT_EQ(0, main->ListView->SelCount.Get());
    EXPECT_EQ("Selected 0 files; 0 bytes", Panel3());
}

TEST_F(MemberListTest, OpeningAnotherArchiveLeavesTheSelectionStatus)
{
    const std::string archive = MakeArchive("status.j", {{"x.txt", "xyz"}});
    ShowWindow();
    ASSERT_TRUE(main->OpenJarFile(archive.c_str(), false));
    Click((*main->ListView->Items)[0]);
    EXPECT_EQ("Selected 1 file(s); 3 bytes", Panel3());
    // The rows are filled anew and the clicked one is no longer selected by the user, but text,
    // count and total stay until the next selection event.
    ASSERT_TRUE(main->OpenJarFile(archive.c_str(), false));
    EXPECT_EQ("Selected 1 file(s); 3 bytes", Panel3());
    EXPECT_EQ(1, main->SelectionCount);
}

// ---- the designed columns ----------------------------------------------------------------------

TEST_F(MemberListTest, TheListingsTextsFitTheDesignedColumnsAtTheDesignedFont)
{
    TListItem* row = Member("member.txt", "999999999", "arhs", "2026-12-29 05:16:59", "docs\\");
    QAbstractItemView* view = FocusedView();
    auto* tree = qobject_cast<QTreeView*>(view);
    ASSERT_NE(nullptr, tree);
    // "Arial" at 11 pixels, in a face with Arial's widths.
    EXPECT_EQ("Liberation Sans", tree->font().family().toStdString());
    EXPECT_EQ(11, tree->font().pixelSize());
    // An item's text stands inside its cell by the style's focus-frame margin and one pixel on
    // each side; wider, it is cut off with an ellipsis.
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    const QFontMetrics metrics(tree->font());
    struct Case {
        int column;
        int width;
    };
    for (const Case& c : {Case{1, 65}, Case{2, 35}, Case{3, 120}}) {
        const std::string text(row->Field(c.column));
        SCOPED_TRACE(text);
        EXPECT_EQ(c.width, tree->header()->sectionSize(c.column));
        EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)) + margin, c.width);
    }
}

// ---- while a job runs ----------------------------------------------------------------------------

TEST_F(MemberListTest, WhileAJobRunsSortingWorksAndTheSelectionHandlersDoNothing)
{
    TListItem* a = Member("a", "300");
    TListItem* b = Member("b", "1");
    ShowWindow();
    Click(a);
    const std::string before = Panel3();
    // Set after the click on a, so there is a known status, 1 file and 300 bytes, that the events
    // below must leave alone.
    main->Running = true;

    // Size becomes the sort column, ascending, which puts b (1) before a (300).
    main->ListView->OnColumnClick(main->ListView, main->ListView->Columns->Items[1]);
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Names()) << "a header click still sorts";
    // The column is already size, so the menu click inverts the direction and a comes first again.
    main->BySize1->Click();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names()) << "the Sort menu still sorts";
    EXPECT_TRUE(main->BySize1->Checked.Get());

    main->Selectall1->Click();
    EXPECT_EQ(1, main->ListView->SelCount.Get()) << "Select All does nothing";
    // The shortcut is still taken by the form although its item does nothing, so the key is not
    // passed on.
    EXPECT_TRUE(main->HandleShortCut(main->ListView, VK_OEM_2, TShiftState{ssCtrl})) << "used up";
    EXPECT_EQ(1, main->ListView->SelCount.Get());
    main->Deselectall1->Click();
    EXPECT_EQ(1, main->ListView->SelCount.Get()) << "Deselect All does nothing";
    // These helpers change the list's own selection, which a running job does not prevent. What is
    // tested is that the status handlers ignore it.
    Click(b);
    Click(a, {ssCtrl});
    ClickBelowRows();
    b->Focused = true;
    b->Selected = true;
    KeyUp(VK_SPACE);
    KeyUp(VK_DOWN, {ssShift});
    EXPECT_EQ(before, Panel3());
    EXPECT_EQ(1, main->SelectionCount);
    EXPECT_EQ(300, main->SelectionBytes);

    // Panel 4 shows the busy picture.
    TStatusPanel* panel = main->StatusBar1->Panels->Items[4];
    // The draw handler is called directly and picks the picture from the Running flag at that
    // moment. It sets the accessible name along with it, which is what the test can read.
    main->StatusBar1DrawPanel(main->StatusBar1, panel, main->StatusBar1->PanelRect(4));
    EXPECT_EQ(AnsiString("Busy"), panel->AccessibleName.Get());
    main->Running = false;
    main->StatusBar1DrawPanel(main->StatusBar1, panel, main->StatusBar1->PanelRect(4));
    EXPECT_EQ(AnsiString("Idle"), panel->AccessibleName.Get());
}

// ---- on an English system ------------------------------------------------------------------------

class MemberListEnglishTest : public MemberListTest {
protected:
    void TearDown() override
    {
        locales.reset();
        MemberListTest::TearDown();
    }
    // Builds and selects en_US; false when this machine cannot.
    bool UseEnglish()
    {
        locales = std::make_unique<kvtest::CompiledLocales>();
        return locales->Use("en_US", "UTF-8");
    }
    std::unique_ptr<kvtest::CompiledLocales> locales;
};

TEST_F(MemberListEnglishTest, TotalsAreGroupedWithCommas)
{
    // The locale must be chosen before the first click, because the separator is read when the
    // text is formatted. A machine without the locale skips the test and does not fail it.
    if (!UseEnglish())
        GTEST_SKIP() << "localedef or the en_US locale source is not available";
    TListItem* big = Member("big.bin", "1000000");
    Member("b", "3000");
    Member("c", "30");
    ShowWindow();
    Click(big);
    // The commas are written out here instead of using Grouped, which in the C locale gives no
    // separator and so would not show the grouping.
    EXPECT_EQ("Selected 1 file(s); 1,000,000 bytes", Panel3());
    main->Selectall1->Click();
    // 1000000 + 3000 + 30 = 1003030; the middle group keeps its leading zeros, "003".
    EXPECT_EQ("Selected 3 file(s); 1,003,030 bytes", Panel3());
}

} // namespace
