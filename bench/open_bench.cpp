// Opening a jar32 archive of 100,000 and of 1,000,000 members through TMain::OpenJarFile: jar32
// lists it, the listing is loaded and parsed, the rows are shown in the member list of the real
// main window (offscreen); then the rows are sorted by each column with the list's own sort.
//
// Targets on this machine: open under 1 s and 5 s, each sort under 0.5 s and 3 s, and the whole
// program's peak resident memory (counter peak_mb, the process's VmHWM, reset before each
// benchmark) under 100 MB and 600 MB.
//
//     build/bin/open_bench --benchmark_counters_tabular=true
//
// The archives are made once with the real jar32 from generated files and kept in
// KAVRUM_BENCH_DATA (default: bench-data in the build folder); making the 1,000,000-member one
// takes a minute or two the first time.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/peak_memory.h"
#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPerFolder = 1000;

using kv_bench::PeakMegabytes;

// Starts the peak over from what the process holds now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

fs::path DataDir()
{
    const char* dir = std::getenv("KAVRUM_BENCH_DATA");
    return dir && *dir ? fs::path(dir) : fs::path(KV_BENCH_DATA_DIR);
}

// The main window and the archives, made once for the whole run.
class Fixture {
public:
    static Fixture& Get()
    {
        if (!instance_)
            instance_.reset(new Fixture());
        return *instance_;
    }
    // The window goes while Qt is still there, before the program's exit.
    static void Release() { instance_.reset(); }

    ~Fixture()
    {
        delete main;
        Main = nullptr;
        boxes.reset();
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    TMain* main = nullptr;
    std::unique_ptr<TScriptedDialogs> boxes; // a box would be a failure: none may wait for a user

    // The archive of this many members, made with jar32 when it is not there yet.
    std::string Archive(int members)
    {
        const fs::path archive = DataDir() / ("members-" + std::to_string(members) + ".j");
        if (!fs::exists(archive)) {
            const fs::path source = DataDir() / ("source-" + std::to_string(members));
            fs::remove_all(source);
            for (int i = 0; i < members; ++i) {
                const fs::path folder = source / ("folder" + std::to_string(i / kPerFolder));
                if (i % kPerFolder == 0)
                    fs::create_directories(folder);
                // Sizes from 0 to 251 bytes, mixed, so that sorting by size moves rows.
                const unsigned size = (static_cast<unsigned>(i) * 2654435761u >> 8) % 252;
                std::ofstream(folder / ("member" + std::to_string(i) + ".txt"), std::ios::binary)
                    << std::string(size, static_cast<char>('a' + i % 26));
            }
            const fs::path partial = DataDir() / "partial.j";
            fs::remove(partial);
            const bool ok = main->Execute(main->Jar32Path + " a -m1 -r \"" + Windows(partial) + "\" *.*",
                                          Windows(source), false);
            main->Done();
            fs::remove_all(source);
            if (!ok || !boxes->Failures().empty())
                throw std::runtime_error("jar32 could not make " + archive.string());
            fs::rename(partial, archive);
        }
        return Windows(archive);
    }

    // Opens the archive as the Open command does and lets the list show its rows.
    bool Open(const std::string& archive)
    {
        const bool opened = main->OpenJarFile(AnsiString(archive.c_str()), true);
        Application->ProcessMessages();
        return opened && boxes->Failures().empty();
    }

private:
    Fixture()
    {
        fs::create_directories(DataDir());
        // A prefix of this run's own, so that C:\jar\jar32.exe is the jar32 built beside it.
        home_ = fs::temp_directory_path() / ("kavrum-open-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(home_);
        setenv("KAVRUM_PREFIX", (home_ / "prefix").c_str(), 1);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "xdg-data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "xdg-config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        win32::ResetPrefix();
        win32::PrefixDir();
        Application->Initialize();
        boxes = std::make_unique<TScriptedDialogs>();
        main = new TMain(Application);
        Main = main;
        main->DoCreate();
        main->FirstActivate = false;
        main->Jar32Path = "c:\\jar\\jar32.exe";
        main->TempFolder = main->SystemTempPath;
        main->MakeTempFiles();
        main->Visible = true;
        Application->ProcessMessages();
    }
    static std::string Windows(const fs::path& p) { return win32::ToWindowsPath(p.string()); }
    fs::path home_;
    static std::unique_ptr<Fixture> instance_;
};

std::unique_ptr<Fixture> Fixture::instance_;

void BM_Open(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    const int members = static_cast<int>(state.range(0));
    std::string archive;
    try {
        archive = f.Archive(members);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    f.main->CloseFile();
    Application->ProcessMessages();
    ResetPeak();
    for (auto _ : state) {
        if (!f.Open(archive)) {
            state.SkipWithError("the archive did not open");
            return;
        }
        state.PauseTiming();
        if (f.main->ListView->Items->Count != members) {
            state.SkipWithError("wrong number of rows");
            return;
        }
        f.main->CloseFile();
        Application->ProcessMessages();
        state.ResumeTiming();
    }
    state.counters["rows"] = members;
    state.counters["peak_mb"] = PeakMegabytes();
}

void BM_Sort(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    const int members = static_cast<int>(state.range(0));
    const int column = static_cast<int>(state.range(1));
    try {
        const std::string archive = f.Archive(members);
        if (f.main->CurrentArchive.str() != archive || f.main->ListView->Items->Count != members) {
            f.main->CloseFile();
            if (!f.Open(archive)) {
                state.SkipWithError("the archive did not open");
                return;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    ResetPeak();
    // The main window's own sort, as a click on the column's header makes it: each click on the
    // same column turns the direction, so the iterations sort one way and back.
    for (auto _ : state) {
        f.main->SetsortType(column + 1);
        Application->ProcessMessages();
    }
    state.counters["rows"] = members;
    state.counters["peak_mb"] = PeakMegabytes();
    static const char* const names[] = {"FileName", "Size", "Attr", "Modified", "Path"};
    state.SetLabel(names[column]);
}

BENCHMARK(BM_Open)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Sort)
    ->ArgsProduct({{100'000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);
BENCHMARK(BM_Open)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Sort)
    ->ArgsProduct({{1'000'000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    Fixture::Release();
    benchmark::Shutdown();
    return 0;
}
