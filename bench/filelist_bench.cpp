// The file browser listing big folders: 10,000 and 100,000 entries (files of a dozen types and a
// few folders) listed by FilesListView::LoadDirectory on the real control (offscreen), sorted
// folders first as the add dialog shows them. Counters: rows, and the process's peak resident
// memory in MB (VmHWM). A folder of 100,000 entries must be listed in under 2 s (Release).
//
//     QT_QPA_PLATFORM=offscreen build/bin/filelist_bench --benchmark_counters_tabular=true
//
// The folders are made once in a private temporary prefix and removed at exit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/peak_memory.h"
#include "filelist/listviewcomp.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/paths.h"

namespace {

namespace fs = std::filesystem;
using kv_bench::PeakMegabytes;

struct Folders {
    fs::path root;
    Folders()
    {
        root = fs::temp_directory_path() / ("kv-filelist-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "prefix");
        setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        win32::ResetPrefix();
        // A user's drive table is old: the path layer reads a table changed within the last two
        // seconds anew on every call, which a fresh prefix would measure instead of the listing.
        fs::path devices = win32::PrefixDir() + "/dosdevices";
        fs::last_write_time(devices, fs::last_write_time(devices) - std::chrono::hours(1));
        Make(10'000);
        Make(100'000);
    }
    ~Folders()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Folder(int entries) const { return root / std::to_string(entries); }
    // Entries as a download or photo folder holds them: many types, a folder every 500 entries.
    void Make(int entries) const
    {
        static const char* const extensions[] = {".txt",  ".jpg", ".png", ".pdf", ".tar.gz", ".c",
                                                 ".html", ".mp3", ".odt", "",     ".zip",    ".JPG"};
        fs::path folder = Folder(entries);
        fs::create_directories(folder);
        for (int i = 0; i < entries; ++i) {
            std::string name = "Entry " + std::to_string((i * 7919) % entries);
            if (i % 500 == 0)
                fs::create_directory(folder / (name + " folder"));
            else
                std::ofstream(folder / (name + extensions[i % std::size(extensions)])) << "x";
        }
    }
};

const Folders& TheFolders()
{
    static Folders folders;
    return folders;
}

struct Browser {
    std::unique_ptr<TForm> form;
    FilesListView* view;
    Browser()
    {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 640, 480);
        view = new FilesListView(form.get());
        view->Parent = form.get();
        view->Align = alClient;
        view->ViewStyle = vsList; // as the add dialog shows it
        view->MultiSelect = true;
        view->SortType = stText;
        form->Show();
        Application->ProcessMessages();
    }
};

Browser& TheBrowser()
{
    static Browser browser;
    return browser;
}

void BM_ListFolder(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    AnsiString folder = win32::ToWindowsPath(TheFolders().Folder(entries).string());
    Browser& b = TheBrowser();
    for (auto _ : state) {
        b.view->LoadDirectory(folder);
        Application->ProcessMessages(); // the rows reach the window
    }
    state.counters["rows"] = static_cast<double>(b.view->Items->Count.Get());
    state.counters["peak_MB"] = PeakMegabytes();
    if (b.view->Items->Count != entries)
        state.SkipWithError("not every entry was listed");
}
BENCHMARK(BM_ListFolder)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
