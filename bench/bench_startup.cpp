// Start-up of each program to its main window mapped and painted, as a whole process, beside a
// minimal Qt Widgets program; with the peak resident memory of each. On the display named by
// DISPLAY (scripts/bench.sh starts Xvfb with a window manager), else on the offscreen platform.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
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

// Why a run failed, for the message that ends the benchmark.
std::string failure(const std::string& path, int status, bool timedOut)
{
    if (timedOut)
        return path + " painted nothing in " + std::to_string(timeoutSeconds) + " s";
    if (WIFSIGNALED(status))
        return path + " was ended by signal " + std::to_string(WTERMSIG(status));
    return path + " ended with status " + std::to_string(WEXITSTATUS(status));
}

// Runs the program until its main window has painted; returns its peak resident size in KiB.
// A run that fails ends the whole benchmark with the reason and what the program wrote on its
// standard error: the benchmark library cannot summarise repetitions of which only some failed.
long runOnce(const std::string& path, const std::string& platformName)
{
    char errors[] = "/tmp/bench_startup_XXXXXX";
    const int errorsFd = mkstemp(errors);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", platformName.c_str(), 1);
        setenv("CORVANTI_QUIT_WHEN_SHOWN", "1", 1);
        if (errorsFd >= 0)
            dup2(errorsFd, STDERR_FILENO);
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
    const bool timedOut = ended < 0 && errno == EINTR;
    if (timedOut) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    if (timedOut || ended != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_startup: %s; its standard error:\n",
                     failure(path, status, timedOut).c_str());
        std::fflush(stderr);
        if (errorsFd >= 0) {
            lseek(errorsFd, 0, SEEK_SET);
            char buffer[4096];
            ssize_t n = 0;
            while ((n = read(errorsFd, buffer, sizeof buffer)) > 0)
                (void)!write(STDERR_FILENO, buffer, size_t(n));
            unlink(errors);
        }
        std::_Exit(1);
    }
    if (errorsFd >= 0) {
        close(errorsFd);
        unlink(errors);
    }
    return usage.ru_maxrss;
}

void BM_Startup(benchmark::State& state, const char* name)
{
    const std::string path = program(name);
    const std::string platformName = platform();
    long peak = 0;
    for (auto _ : state)
        peak = runOnce(path, platformName);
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
