// From process start to the window first shown: the reader against a bare Qt Widgets program built
// the same way, and against a plain window that paints the reader's first texts in its fonts, and the
// reader with a shelf of 300 books of 2,000 chapters against the reader with an empty shelf; each
// started 25 times in turn, medians compared.
#include "bench/ratio_row.h"
#include "shelf/store_opening.h"
#include "tests/support/median.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

extern char** environ;

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

constexpr int ShelfBooks = 300;
constexpr int ChaptersEach = 2000;

// The environment of this process with the reader's data folder in home, so that the reader finds the
// shelf kept there. Every program started is given one, so that they differ in nothing else.
std::vector<std::string> EnvironmentWithHome(const std::filesystem::path& home) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("XDG_DATA_HOME=")) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
    return environment;
}

// A reader's home whose shelf holds that many books of ChaptersEach chapters, each read to a chapter
// and last checked long ago, so that the check at start-up is due; their site refuses at once.
void KeepShelf(const std::filesystem::path& home, int books) {
    std::unique_ptr<Shelf::Store> store = std::move(Shelf::OpenStore(home / "data" / "mozhou" / "shelf.sqlite3").store);
    store->clock = [] { return Shelf::Moment{86'400'000}; };
    for (int b = 0; b < books; ++b) {
        const std::string index = "http://127.0.0.1:9/book/" + std::to_string(b) + "/";
        const Shelf::BookId book = store->Shelve({index, "书" + std::to_string(b), ""});
        std::vector<Shelf::ListedChapter> list;
        list.reserve(ChaptersEach);
        for (int c = 1; c <= ChaptersEach; ++c) {
            list.push_back({"第" + std::to_string(c) + "章 山风吹过林梢", index + std::to_string(c) + ".html"});
        }
        store->KeepChapterList(book, list);
        store->MarkChecked(book);
        const int read = b % ChaptersEach + 1;
        store->KeepReadingPosition(book, {list[read - 1].address, list[read - 1].title, read, 120});
    }
}

// Milliseconds from spawning the program to the moment it reports its window shown.
double StartMs(const std::string& program, const std::vector<std::string>& environment) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    const long long started = NowNs();
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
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
    // The reader as a new user starts it, with an empty shelf, and with a full one.
    std::string pattern = (std::filesystem::temp_directory_path() / "startup-bench-XXXXXX").string();
    const std::filesystem::path homes = ::mkdtemp(pattern.data());
    KeepShelf(homes / "empty", 0);
    KeepShelf(homes / "full", ShelfBooks);
    ::sync(); // the shelf's writing is not to land on the starts timed
    const std::vector<std::string> emptyShelf = EnvironmentWithHome(homes / "empty");
    const std::vector<std::string> fullShelf = EnvironmentWithHome(homes / "full");
    std::vector<double> reader, bare, text, shelved;
    for (int i = 0; i < 25; ++i) {
        bare.push_back(StartMs(folder + "/startup_probe_bare", emptyShelf));
        text.push_back(StartMs(folder + "/startup_probe_text", emptyShelf));
        // The two shelves take turns at going first, so that neither gains from the other's warm caches.
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + i) % 2 == 0) {
                reader.push_back(StartMs(folder + "/startup_probe_reader", emptyShelf));
            } else {
                shelved.push_back(StartMs(folder + "/startup_probe_reader", fullShelf));
            }
        }
        if (bare.back() < 0 || text.back() < 0 || reader.back() < 0 || shelved.back() < 0) {
            std::fprintf(stderr, "a start-up probe in %s did not start or did not report its window\n", folder.c_str());
            return 1;
        }
    }
    const double r = Median(reader);
    const double b = Median(bare);
    const double t = Median(text);
    const double s = Median(shelved);
    std::filesystem::remove_all(homes);
    std::printf("start-up to window shown%s: bare frameless window %.1f ms, plain window painting the reader's "
                "first texts %.1f ms, reader %.1f ms, reader with a shelf of %d books of %d chapters %.1f ms\n",
                situation.c_str(), b, t, r, ShelfBooks, ChaptersEach, s);
    PrintRatioHeader();
    const std::string bareLabel = "start-up, reader / bare window" + situation;
    if (registry == "off") {
        PrintRatioRow(bareLabel.c_str(), r / b, 1.5);
    } else {
        PrintComparisonRow(bareLabel.c_str(), r / b);
    }
    // What the reader's own code costs beyond drawing its texts.
    PrintRatioRow(("start-up, reader / window with its texts" + situation).c_str(), r / t, 1.3);
    PrintRatioRow(("start-up, 300-book shelf / empty shelf" + situation).c_str(), s / r, 1.1);
    return 0;
}
