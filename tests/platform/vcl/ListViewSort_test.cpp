// The list's sort over long inputs: stable whatever runs the rows already form (in order, reversed,
// all equal, blocks, mixed), and asking for few comparisons where the rows are in order already.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"

namespace {

// Sorts a report-style list by a numeric caption and checks both the resulting order and how much
// work it took. The parameterised test fills the list from a key function, writes each row's
// starting place into its sub-item, and after AlphaSort uses that tag to show that equal keys kept
// their order. The plain test shares the fixture and its comparison counter, refilling the list
// for three key shapes to bound the number of comparisons.
struct Case {
    const char* name;
    int rows;
    int (*key)(int i, int n);
};

class ListViewSortTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        lv = new TListView(form.get());
        lv->Parent = form.get();
        lv->ViewStyle = vsReport;
        lv->Columns->Add()->Caption = "Key";
        lv->Columns->Add()->Caption = "Tag";
    }
    std::unique_ptr<TForm> form;
    TListView* lv = nullptr;
    long comparisons = 0;
};

TEST_P(ListViewSortTest, SortsByKeyAndKeepsTheOrderOfEqualKeys)
{
    const Case& c = GetParam();
    lv->Items->BeginUpdate();
    for (int i = 0; i < c.rows; ++i) {
        TListItem* item = lv->Items->Add();
        item->Caption = IntToStr(c.key(i, c.rows));
        item->SubItems->Add(IntToStr(i)); // the row's place before sorting
    }
    lv->Items->EndUpdate();
    lv->OnCompare = [this](TObject*, TListItem* a, TListItem* b, int, int& result) {
        ++comparisons;
        const int x = StrToInt(a->Caption), y = StrToInt(b->Caption);
        result = (x > y) - (x < y);
    };
    ASSERT_TRUE(lv->AlphaSort());
    ASSERT_EQ(lv->Items->Count.Get(), c.rows);
    for (int i = 1; i < c.rows; ++i) {
        const int keyBefore = StrToInt(lv->Items->Item[i - 1]->Caption);
        const int keyAfter = StrToInt(lv->Items->Item[i]->Caption);
        ASSERT_LE(keyBefore, keyAfter) << "at row " << i;
        if (keyBefore == keyAfter) {
            ASSERT_LT(StrToInt(lv->Items->Item[i - 1]->SubItems->Strings[0]),
                      StrToInt(lv->Items->Item[i]->SubItems->Strings[0]))
                << "equal keys out of their first order at row " << i;
        }
    }
}

int Ascending(int i, int)
{
    return i;
}
int Descending(int i, int n)
{
    return n - i;
}
int DescendingWithTies(int i, int n)
{
    // With 5000 rows the keys start 1666, 1666, 1666, 1665: falling runs of ties, which a plain
    // reversal would put out of order.
    return (n - i) / 3;
}
int AllEqual(int, int)
{
    return 7;
}
int Blocks(int i, int)
{
    // Rows 0 to 99 get 0 and rows 400 to 499 get 4; row 500 starts again at 0.
    return (i / 100) % 5;
}
int Sawtooth(int i, int)
{
    return i % 37;
}
int Shuffled(int i, int)
{
    // Built once, because the keys must stay the same between calls; 5000 entries over 1200 values
    // repeat each key four or five times.
    static std::vector<int> keys = [] {
        std::vector<int> k(5000);
        for (int j = 0; j < 5000; ++j)
            k[j] = j % 1200;
        std::shuffle(k.begin(), k.end(), std::mt19937(12345));
        return k;
    }();
    // Valid for i below 5000, which its one case respects.
    return keys[static_cast<std::size_t>(i)];
}

INSTANTIATE_TEST_SUITE_P(Runs, ListViewSortTest,
                         ::testing::Values(Case{"ascending", 5000, Ascending},
                                           Case{"descending", 5000, Descending},
                                           Case{"descendingWithTies", 5000, DescendingWithTies},
                                           Case{"allEqual", 5000, AllEqual}, Case{"blocks", 5000, Blocks},
                                           Case{"sawtooth", 5000, Sawtooth}, Case{"shuffled", 5000, Shuffled},
                                           Case{"tiny", 3, Descending}, Case{"one", 1, Ascending}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Rows already in order, reversed, or all equal cost about one comparison a row, not n log n.
TEST_F(ListViewSortTest, RowsInOrderAreSortedInOnePass)
{
    for (int (*key)(int, int) : {Ascending, Descending, AllEqual}) {
        lv->Items->Clear();
        comparisons = 0;
        lv->OnCompare = nullptr;
        for (int i = 0; i < 4096; ++i) {
            TListItem* item = lv->Items->Add();
            item->Caption = IntToStr(key(i, 4096));
            item->SubItems->Add("x");
        }
        lv->OnCompare = [this](TObject*, TListItem* a, TListItem* b, int, int& result) {
            ++comparisons;
            const int x = StrToInt(a->Caption), y = StrToInt(b->Caption);
            result = (x > y) - (x < y);
        };
        ASSERT_TRUE(lv->AlphaSort());
        // The limit is 8192, while 4096 times log2 of 4096 would be 49152.
        EXPECT_LT(comparisons, 2 * 4096);
    }
}

} // namespace
