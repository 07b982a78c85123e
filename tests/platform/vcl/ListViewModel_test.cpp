// The list view's Qt model under Qt's own QAbstractItemModelTester, through the changes a member
// list goes through: rows added one by one and in batches, inserted, deleted, sorted by every
// route, kept sorted while rows come, and cleared. The tester checks each signal the model sends
// against what the model then answers; the test also reads every row back against the store.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"

namespace {

// What the tester reports (its category is "qt.modeltest"); everything else goes on as before.
std::vector<std::string> reports;
QtMessageHandler previousHandler = nullptr;

void Collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category != nullptr && std::string(context.category) == "qt.modeltest") {
        reports.push_back(message.toStdString());
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

class ListViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        reports.clear();
        previousHandler = qInstallMessageHandler(Collect);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 500, 400);
        lv = new TListView(form.get());
        lv->Parent = form.get();
        lv->SetBounds(0, 0, 500, 300);
        lv->ViewStyle = vsReport;
        lv->MultiSelect = true;
        lv->RowSelect = true;
        for (const char* c : {"FileName", "Size"})
            lv->Columns->Add()->Caption = c;
        form->Show();
        QApplication::processEvents();
        model = static_cast<QTreeView*>(lv->ViewWidget())->model();
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    void TearDown() override
    {
        tester.reset();
        form.reset();
        qInstallMessageHandler(previousHandler);
    }

    TListItem* Row(const std::string& name, int size, int at = -1)
    {
        TListItem* item = at < 0 ? lv->Items->Add() : lv->Items->Insert(at);
        item->Caption = name.c_str();
        item->SubItems->Add(IntToStr(size));
        return item;
    }

    // Lets the list hand its changes to Qt, then checks that the tester had nothing to say and
    // that the model shows the store's rows, in the store's order.
    void Check(const char* step)
    {
        QApplication::processEvents();
        std::string said;
        for (const std::string& r : reports)
            said += "\n  " + r;
        EXPECT_TRUE(reports.empty()) << step << ":" << said;
        reports.clear();
        ASSERT_EQ(model->rowCount(), lv->Items->Count.Get()) << step;
        for (int r = 0; r < model->rowCount(); ++r) {
            const TListItem* item = lv->Items->Item[r];
            EXPECT_EQ(model->index(r, 0).data().toString().toStdString(), item->Caption.Get().str())
                << step << ", row " << r;
            EXPECT_EQ(model->index(r, 1).data().toString().toStdString(), item->SubItems->Strings[0].str())
                << step << ", row " << r;
        }
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < lv->Items->Count; ++i)
            out.push_back(lv->Items->Item[i]->Caption.Get().str());
        return out;
    }

    std::unique_ptr<TForm> form;
    TListView* lv = nullptr;
    QAbstractItemModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ListViewModelTest, AddsDeletesSortsAndClearsKeepTheModelConsistent)
{
    for (int i = 0; i < 3; ++i)
        Row("single" + std::to_string(i) + ".txt", 10 * i);
    Check("rows added one by one");

    lv->Items->BeginUpdate();
    for (int i = 0; i < 200; ++i)
        Row("batch" + std::to_string(i) + ".bin", (i * 37) % 101);
    lv->Items->EndUpdate();
    Check("rows added in one batch");

    Row("first.txt", 5, 0);
    Row("middle.txt", 6, 100);
    Check("rows inserted");

    lv->Items->Item[0]->Selected = true;
    lv->Items->Item[150]->Selected = true;
    lv->Items->Item[150]->Delete();
    lv->Items->Delete(0);
    lv->Items->Delete(lv->Items->Count - 1);
    Check("rows deleted, selected ones among them");
    EXPECT_EQ(lv->Items->Count, 3 + 200 + 2 - 3);

    lv->Items->BeginUpdate();
    for (int i = 0; i < 50; ++i)
        lv->Items->Delete(i);
    Row("late.txt", 1);
    lv->Items->EndUpdate();
    Check("rows deleted and added in one batch");

    lv->AlphaSort();
    Check("sorted by caption");
    const std::vector<std::string> byName = Names();
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end()));

    ASSERT_TRUE(lv->CustomSort(
        [](TListItem* a, TListItem* b, int) {
            const int x = StrToInt(a->SubItems->Strings[0]);
            const int y = StrToInt(b->SubItems->Strings[0]);
            return (y > x) - (y < x); // largest first
        },
        0));
    Check("sorted by size, largest first");
    EXPECT_GE(StrToInt(lv->Items->Item[0]->SubItems->Strings[0]),
              StrToInt(lv->Items->Item[lv->Items->Count - 1]->SubItems->Strings[0]));

    lv->SortType = stText;
    Check("kept sorted by caption");
    Row("aaa-first.txt", 2);
    Row("zzz-last.txt", 3);
    Check("rows placed while kept sorted");
    EXPECT_EQ(lv->Items->Item[0]->Caption.Get(), "aaa-first.txt");
    EXPECT_EQ(lv->Items->Item[lv->Items->Count - 1]->Caption.Get(), "zzz-last.txt");

    lv->Items->Clear();
    Check("cleared");
    EXPECT_EQ(model->rowCount(), 0);

    Row("again.txt", 4);
    Check("a row after the clear");
}

} // namespace
