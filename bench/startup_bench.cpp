// From process start to the window first shown: the reader against a bare Qt Widgets program built
// the same way, and against a plain window that paints the reader's first texts in its fonts; each
// started 25 times in turn, medians compared.
#include "bench/ratio_row.h"
#include "tests/support/median.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Milliseconds from spawning the program to the moment it reports its window shown.
double StartMs(const std::string& program) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const long long started = NowNs();
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        return -1;
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[64];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return out.empty() ? -1 : (std::stoll(out) - started) / 1e6;
}

} // namespace

// Arguments: the folder of the probes, and whether the desktop's accessibility registry is "off" or "up".
// The registry up takes about the same time off every window's start, most of what a bare window's start
// is, so there the reader against the bare window is shown and not held to a target.
int main(int argc, char* argv[]) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    const std::string registry = argc > 2 ? argv[2] : "off";
    if (registry != "off" && registry != "up") {
        std::fprintf(stderr, "usage: startup_bench PROBE-FOLDER off|up\n");
        return 2;
    }
    const std::string situation = ", accessibility registry " + registry;
    std::vector<double> reader, bare, text;
    for (int i = 0; i < 25; ++i) {
        bare.push_back(StartMs(folder + "/startup_probe_bare"));
        text.push_back(StartMs(folder + "/startup_probe_text"));
        reader.push_back(StartMs(folder + "/startup_probe_reader"));
        if (bare.back() < 0 || text.back() < 0 || reader.back() < 0) {
            std::fprintf(stderr, "a start-up probe in %s did not start or did not report its window\n", folder.c_str());
            return 1;
        }
    }
    const double r = Median(reader);
    const double b = Median(bare);
    const double t = Median(text);
    std::printf("start-up to window shown%s: bare frameless window %.1f ms, plain window painting the reader's "
                "first texts %.1f ms, reader %.1f ms\n",
                situation.c_str(), b, t, r);
    PrintRatioHeader();
    const std::string bareLabel = "start-up, reader / bare window" + situation;
    if (registry == "off") {
        PrintRatioRow(bareLabel.c_str(), r / b, 1.5);
    } else {
        PrintComparisonRow(bareLabel.c_str(), r / b);
    }
    // What the reader's own code costs beyond drawing its texts.
    PrintRatioRow(("start-up, reader / window with its texts" + situation).c_str(), r / t, 1.3);
    return 0;
}
