// What a job costs on top of the child: TMain::Execute of kvchild (exit 0) with the console hidden,
// from the call to its return (busy state, the three redirect files, the worker thread, the child,
// the completion message through the window's queue, the argument file's deletion, the verdict),
// against a bare posix_spawn + waitpid of the same program. BM_JobOverhead runs both in each
// iteration and reports their ratio as the counter "ratio". The caller's TMain::Done is not timed.
// Part of the difference is CreateProcessA's own (see process_bench).
//
// bench/ may include POSIX headers: it measures the job against the system underneath.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mainwin/Main_unit.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A private prefix, so that the benchmark never touches the user's.
struct Prefix {
    fs::path root;
    Prefix()
    {
        root = fs::temp_directory_path() / ("kvjobbench-" + std::to_string(::getpid()));
        fs::create_directories(root);
        ::setenv("KAVRUM_PREFIX", (root / "prefix").c_str(), 1);
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        win32::ResetPrefix();
        win32::PrefixDir();
    }
    ~Prefix()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The main window with its job files in the system's temporary folder.
struct Window {
    TMain* main;
    Window() : main(new TMain(Application))
    {
        Main = main;
        main->DoCreate();
        main->TempFolder = main->SystemTempPath;
        main->MakeTempFiles();
    }
    ~Window()
    {
        delete main;
        Main = nullptr;
    }
    // One job, as a command runs it; the argument file it deletes afterwards is not written here.
    bool Job(const AnsiString& commandLine) { return main->Execute(commandLine, main->TempFolder, false); }
    void Done() { main->Done(); }
};

std::string ChildLinux()
{
    return win32::ProgramDir() + "/kvchild";
}
AnsiString ChildLine()
{
    return AnsiString("\"" + win32::ToWindowsPath(ChildLinux()) + "\" --exit 0");
}

bool BareSpawn(const std::string& program)
{
    std::string a0 = program, a1 = "--exit", a2 = "0";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Execute(benchmark::State& state)
{
    Prefix prefix;
    Window window;
    const AnsiString line = ChildLine();
    for (auto _ : state) {
        const bool ok = window.Job(line);
        state.PauseTiming();
        window.Done(); // the caller's part, outside the time measured
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the job failed");
            break;
        }
    }
}
BENCHMARK(BM_Execute)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareSpawn(benchmark::State& state)
{
    const std::string program = ChildLinux();
    for (auto _ : state) {
        if (!BareSpawn(program)) {
            state.SkipWithError("kvchild did not exit with 0");
            break;
        }
    }
}
BENCHMARK(BM_BareSpawn)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Both in turn, so that the ratio compares runs under the same load.
void BM_JobOverhead(benchmark::State& state)
{
    Prefix prefix;
    Window window;
    const AnsiString line = ChildLine();
    const std::string program = ChildLinux();
    using Clock = std::chrono::steady_clock;
    Clock::duration job{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool jobOk = window.Job(line);
        const auto t1 = Clock::now();
        window.Done();
        const auto t1b = Clock::now();
        const bool bareOk = BareSpawn(program);
        const auto t2 = Clock::now();
        if (!jobOk || !bareOk) {
            state.SkipWithError("a child failed");
            break;
        }
        job += t1 - t0;
        bare += t2 - t1b;
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bare.count() > 0) {
        state.counters["job_us"] = std::chrono::duration<double, std::micro>(job).count() / n;
        state.counters["spawn_us"] = std::chrono::duration<double, std::micro>(bare).count() / n;
        state.counters["ratio"] = static_cast<double>(job.count()) / static_cast<double>(bare.count());
    }
}
BENCHMARK(BM_JobOverhead)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The window layer needs a platform plugin; without a display it draws off screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
