// Start-up of each program to its main window mapped and painted, as a whole process, beside a
// minimal Qt Widgets program; with the peak resident memory of each. On the display named by
// DISPLAY (scripts/bench.sh starts Xvfb with a window manager), else on the offscreen platform.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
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

// The platform the programs run on: the one the environment names, else the display server
// when there is one, else offscreen.
std::string platform()
{
    if (const char* named = std::getenv("QT_QPA_PLATFORM"); named && *named)
        return named;
    if (const char* display = std::getenv("DISPLAY"); display && *display)
        return "xcb";
    return "offscreen";
}

// A program that never paints its window is ended after this long.
constexpr unsigned timeoutSeconds = 30;

void onAlarm(int) {}

// Runs the program until its main window has painted; returns its peak resident size in KiB, or
// -1 when it failed or painted nothing in time.
long runOnce(const std::string& path, const std::string& platformName)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", platformName.c_str(), 1);
        setenv("CORVANTI_QUIT_WHEN_SHOWN", "1", 1);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    struct sigaction action {};
    action.sa_handler = onAlarm; // no SA_RESTART: the wait below returns when it rings
    sigaction(SIGALRM, &action, nullptr);
    alarm(timeoutSeconds);
    int status = 0;
    rusage usage{};
    pid_t ended = wait4(pid, &status, 0, &usage);
    alarm(0);
    if (ended < 0 && errno == EINTR) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        return -1;
    }
    if (ended != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_Startup(benchmark::State& state, const char* name)
{
    const std::string path = program(name);
    const std::string platformName = platform();
    long peak = 0;
    for (auto _ : state) {
        peak = runOnce(path, platformName);
        if (peak < 0) {
            state.SkipWithError("the program did not paint its main window and end cleanly");
            break;
        }
    }
    state.counters["peak_rss_kib"] = double(peak);
    state.SetLabel(platformName);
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
