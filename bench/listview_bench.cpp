// The member list at scale: 1,000,000 archive rows added, sorted by size (the main window's
// number comparison) and by name, and listed again in keep-sorted mode, on the real list view
// (offscreen). Counters: rows, and the process's peak resident memory in MB (VmHWM), which must
// stay under 400 MB, and hold_ms, the longest time a sort went without letting the window handle
// its events, which must stay under a second.
//
//     QT_QPA_PLATFORM=offscreen build/bin/listview_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/peak_memory.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kRows = 1'000'000;

using kv_bench::PeakMegabytes;

struct List {
    std::unique_ptr<TForm> form;
    TListView* lv;
    List()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 640, 480);
        lv = new TListView(form.get());
        lv->Parent = form.get();
        lv->Align = alClient;
        lv->ViewStyle = vsReport;
        lv->MultiSelect = true;
        lv->AllocBy = 150;
        for (const char* c : {"FileName", "Size", "Attr", "Modified", "Path"})
            lv->Columns->Add()->Caption = c;
        form->Show();
        Application->ProcessMessages();
    }
    // Rows as a listing gives them: names, sizes, attributes, times, folders.
    void Fill(int n)
    {
        lv->Items->BeginUpdate();
        for (int i = 0; i < n; ++i) {
            TListItem* item = lv->Items->Add();
            unsigned h = static_cast<unsigned>(i) * 2654435761u;
            item->Caption = "file" + IntToStr(h % 1000003) + ".dat";
            item->SubItems->Add(IntToStr(h % 5000000));
            item->SubItems->Add("a---");
            item->SubItems->Add("2001-05-17 13:45:10");
            item->SubItems->Add("docs\\sub" + IntToStr(h % 97) + "\\");
        }
        lv->Items->EndUpdate();
        Application->ProcessMessages();
    }
    void BySize(bool ascending)
    {
        lv->OnCompare = [ascending](TObject*, TListItem* a, TListItem* b, int, int& r) {
            int x = StrToInt(a->SubItems->Strings[0]);
            int y = StrToInt(b->SubItems->Strings[0]);
            r = ascending ? (x > y) - (x < y) : (y > x) - (y < x);
        };
    }
    void ByName()
    {
        lv->OnCompare = [](TObject*, TListItem* a, TListItem* b, int, int& r) {
            r = a->Caption.Get().str().compare(b->Caption.Get().str());
        };
    }
};

List& Shared()
{
    static List list;
    return list;
}

void BM_AddMillionRows(benchmark::State& state)
{
    List& l = Shared();
    for (auto _ : state) {
        l.lv->Items->Clear();
        l.Fill(kRows);
    }
    state.counters["rows"] = l.lv->Items->Count.Get();
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_AddMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortMillionRowsBySize(benchmark::State& state)
{
    List& l = Shared();
    if (l.lv->Items->Count != kRows)
        l.Fill(kRows);
    bool ascending = true;
    int hold = 0;
    for (auto _ : state) {
        l.BySize(ascending);
        l.lv->AlphaSort();
        Application->ProcessMessages(); // the view takes the new order
        ascending = !ascending;
        hold = std::max(hold, l.lv->LastSortHold());
    }
    state.counters["hold_ms"] = hold;
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_SortMillionRowsBySize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortMillionRowsByName(benchmark::State& state)
{
    List& l = Shared();
    if (l.lv->Items->Count != kRows)
        l.Fill(kRows);
    int hold = 0;
    for (auto _ : state) {
        l.ByName();
        l.lv->AlphaSort();
        Application->ProcessMessages();
        hold = std::max(hold, l.lv->LastSortHold());
    }
    state.counters["hold_ms"] = hold;
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_SortMillionRowsByName)->Unit(benchmark::kMillisecond)->Iterations(2);

// A later listing in keep-sorted mode: every complete row placed by the chosen order.
void BM_RelistKeepSorted(benchmark::State& state)
{
    List& l = Shared();
    l.BySize(true);
    l.lv->SortType = stBoth;
    for (auto _ : state) {
        l.lv->Items->Clear();
        l.Fill(kRows);
    }
    state.counters["hold_ms"] = l.lv->LastSortHold();
    state.counters["peak_MB"] = PeakMegabytes();
    l.lv->SortType = stNone;
}
BENCHMARK(BM_RelistKeepSorted)->Unit(benchmark::kMillisecond)->Iterations(1);

// Select All as the main window does it: every row one after the other, list hidden.
void BM_SelectAllOneByOne(benchmark::State& state)
{
    List& l = Shared();
    if (l.lv->Items->Count != kRows)
        l.Fill(kRows);
    for (auto _ : state) {
        l.lv->Visible = false;
        for (int i = 0; i < l.lv->Items->Count; ++i)
            l.lv->Items->Item[i]->Selected = true;
        l.lv->Visible = true;
        Application->ProcessMessages();
        state.PauseTiming();
        l.lv->ClearSelection();
        Application->ProcessMessages();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_SelectAllOneByOne)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
