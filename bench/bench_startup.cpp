// Start-up of each program to its main window shown, as a whole process on the offscreen
// platform, beside a minimal Qt Widgets program; with the peak resident memory of each.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string program(const char* name)
{
    return std::string(BENCH_BIN_DIR) + "/" + name;
}

// Runs the program once; returns its peak resident size in KiB, or -1 on failure.
long runOnce(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("CORVANTI_QUIT_WHEN_SHOWN", "1", 1);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_Startup(benchmark::State& state, const char* name)
{
    const std::string path = program(name);
    long peak = 0;
    for (auto _ : state) {
        peak = runOnce(path);
        if (peak < 0)
            state.SkipWithError("the program did not start and end cleanly");
    }
    state.counters["peak_rss_kib"] = double(peak);
}

} // namespace

BENCHMARK_CAPTURE(BM_Startup, minimal_qt, "minimal_app")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Startup, tavro_pro, "tavro_pro")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Startup, tavro_demo, "tavro_demo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
