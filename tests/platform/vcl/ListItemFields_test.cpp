// A row's fields as the layer reads them (Field) stay equal to its caption and sub-items through
// every change: set, insert, delete, clear, and texts too long for the quick field index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

class ListItemFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        lv = new TListView(form.get());
        lv->Parent = form.get();
        item = lv->Items->Add();
    }
    // The row as the class library's properties give it, against the layer's own view of it.
    void ExpectFieldsMatch()
    {
        std::vector<std::string> want{item->Caption.Get().str()};
        for (int i = 0; i < item->SubItems->Count; ++i) {
            AnsiString text = item->SubItems->Strings[i];
            want.push_back(text.str());
        }
        ASSERT_EQ(item->FieldCount(), static_cast<int>(want.size()));
        for (int k = 0; k < static_cast<int>(want.size()); ++k)
            EXPECT_EQ(std::string(item->Field(k)), want[static_cast<std::size_t>(k)]) << "field " << k;
        EXPECT_TRUE(item->Field(static_cast<int>(want.size())).empty());
        EXPECT_TRUE(item->Field(-1).empty());
    }
    std::unique_ptr<TForm> form;
    TListView* lv = nullptr;
    TListItem* item = nullptr;
};

TEST_F(ListItemFieldsTest, EveryChangeKeepsTheFieldsInStep)
{
    ExpectFieldsMatch();
    item->Caption = "notes.txt";
    ExpectFieldsMatch();
    for (const char* text : {"512", "a---", "2001-05-17 13:45:10", "docs\\", "seventh", "eighth"}) {
        item->SubItems->Add(text);
        ExpectFieldsMatch();
    }
    item->SubItems->Insert(0, "");
    ExpectFieldsMatch();
    item->SubItems->Strings[2] = "a much longer attribute text than before";
    ExpectFieldsMatch();
    item->SubItems->Delete(0);
    ExpectFieldsMatch();
    item->SubItems->Delete(item->SubItems->Count - 1);
    ExpectFieldsMatch();
    item->Caption = "";
    ExpectFieldsMatch();
    item->SubItems->Clear();
    ExpectFieldsMatch();
    item->SubItems->Add("again");
    ExpectFieldsMatch();
}

TEST_F(ListItemFieldsTest, TextsTooLongForTheIndexAreStillRead)
{
    const std::string longText(70000, 'x');
    item->Caption = "short";
    item->SubItems->Add(AnsiString(longText.c_str()));
    item->SubItems->Add("after the long one");
    item->SubItems->Add("and one more");
    ExpectFieldsMatch();
    item->SubItems->Delete(0); // short again: the index comes back
    ExpectFieldsMatch();
    item->Caption = AnsiString(longText.c_str());
    ExpectFieldsMatch();
}

} // namespace
