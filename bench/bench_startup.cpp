// Start-up time of the real program: "pelmardesk -h" with
// PELMARDESK_QUIT_AFTER_START=1, which ends the run at the first iteration of
// the event loop, on the X display named by DISPLAY. Also reports the peak
// resident memory of the started process.
//
// The program is found through --pelmardesk=<path>, the environment variable
// PELMARDESK_EXE, or next to the build's bench folder (../pelmardesk).

#include <benchmark/benchmark.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string programPath;

std::string defaultProgramPath()
{
    if (const char* fromEnv = std::getenv("PELMARDESK_EXE"))
        return fromEnv;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "pelmardesk";
    self[n] = '\0';
    std::string dir(self);
    dir.erase(dir.rfind('/'));
    return dir + "/../pelmardesk";
}

struct TempDir
{
    TempDir()
    {
        char pattern[] = "/tmp/pelmar-bench-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~TempDir()
    {
        if (!path.empty()) {
            const std::string command = "rm -rf '" + path + "'";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "could not remove %s\n", path.c_str());
        }
    }
    std::string path;
};

struct Launch
{
    bool ok = false;
    int status = 0;
    double seconds = 0;
    long maxRssKiB = 0;
};

// Starts the program once and waits for it; the wall time covers spawn to
// exit.
Launch launchOnce(const std::vector<std::string>& environment)
{
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::string hidden = "-h";
    char* argv[] = {const_cast<char*>(programPath.c_str()), hidden.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's log lines would drown the benchmark's table.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    Launch launch;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, programPath.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return launch;
    rusage usage {};
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid)
        return launch;
    launch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    launch.status = status;
    launch.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    launch.maxRssKiB = usage.ru_maxrss;
    return launch;
}

void BM_StartupHidden(benchmark::State& state)
{
    if (access(programPath.c_str(), X_OK) != 0) {
        const std::string message = "program not found: " + programPath + " (use --pelmardesk=<path>)";
        state.SkipWithError(message.c_str());
        return;
    }

    TempDir appDir;
    TempDir runtimeDir;
    if (appDir.path.empty() || runtimeDir.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        if (text.rfind("PELMARDESK_", 0) == 0 || text.rfind("XDG_RUNTIME_DIR=", 0) == 0)
            continue;
        environment.push_back(text);
    }
    environment.push_back("PELMARDESK_QUIT_AFTER_START=1");
    environment.push_back("PELMARDESK_APPDIR=" + appDir.path);
    // A private lock folder: a copy of the program the user runs does not
    // turn the measured copies away.
    environment.push_back("XDG_RUNTIME_DIR=" + runtimeDir.path);

    // The first run creates the folder tree and the configuration file; the
    // measured runs are the ordinary start of an installed program.
    if (!launchOnce(environment).ok) {
        state.SkipWithError("the program did not start and end cleanly");
        return;
    }

    long maxRss = 0;
    double rssSum = 0;
    for (auto _ : state) {
        const Launch launch = launchOnce(environment);
        if (!launch.ok) {
            const std::string message = "the program ended with status " + std::to_string(launch.status);
            state.SkipWithError(message.c_str());
            break;
        }
        state.SetIterationTime(launch.seconds);
        rssSum += static_cast<double>(launch.maxRssKiB);
        if (launch.maxRssKiB > maxRss)
            maxRss = launch.maxRssKiB;
    }
    state.counters["peak_rss_KiB"] = benchmark::Counter(rssSum, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_max_KiB"] = benchmark::Counter(static_cast<double>(maxRss));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    programPath = defaultProgramPath();
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pelmardesk=", 13) == 0)
            programPath = argv[i] + 13;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("BM_StartupHidden skipped: no X display (set DISPLAY to run the start-up benchmark)\n");
        return 0;
    }
    benchmark::RegisterBenchmark("BM_StartupHidden", BM_StartupHidden)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
