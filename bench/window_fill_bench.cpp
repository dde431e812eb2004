// Opening large indexes in the real window against the headless core on the same page from the same
// server: the growth from 100,000 to 1,000,000 entries, how late a 10 ms timer fires meanwhile, and
// the memory an open takes beside the page's own bytes.
#include "bench/process_memory.h"
#include "bench/ratio_row.h"
#include "parsing/chapter_index.h"
#include "retrieval/fetch_page_text.h"
#include "sites/site_layouts.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/median.h"
#include "tests/support/paint_counter.h"
#include "tests/support/sinks.h"
#include "window/event_pump.h"
#include "window/form1.h"
#include "window/reader_application.h"
#include "window/transfer_loop.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double CoreMs(const std::u16string& address, int expected) {
    QElapsedTimer clock;
    clock.start();
    MIYXMLHTTP::TransferEngine engine;
    const auto page = MIYXMLHTTP::FetchPageText(engine, address, [] { return true; });
    CollectingSink sink;
    Module1::ExtractChapterIndex(page->text, Module1::TableLayoutMarkers, sink);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (sink.count != expected) {
        std::fprintf(stderr, "core scan found %d entries\n", sink.count);
    }
    return ms;
}

// The longest the window went without a turn of its event loop during the opens: the timer's bound
// read from the loop's side, without the timer's own scheduling in it. The wait for a page's next
// bytes, at most 10 ms, counts as well.
struct LoopTurns {
    QElapsedTimer sinceTurn;
    double* longestMs = nullptr; // where the open being timed keeps its figure
    void Note() {
        if (sinceTurn.isValid() && longestMs != nullptr) {
            *longestMs = std::max(*longestMs, sinceTurn.nsecsElapsed() / 1e6);
        }
    }
};
LoopTurns turns;

// One open from the click until the handler returns, which is once the status line is written.
double WindowMs(Form1& form, const QString& address, int expected, double& worstLate, double& longestStretch) {
    form.Text2->setText(address);
    QElapsedTimer sinceTick;
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.callOnTimeout([&] {
        worstLate = std::max(worstLate, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.restart();
    });
    sinceTick.start();
    ticker.start(10);
    turns.longestMs = &longestStretch;
    turns.sinceTurn.start();
    form.Command2_Click();
    turns.Note();
    turns.sinceTurn.invalidate();
    // Back in its event loop the window paints the whole list; that belongs to this open.
    QCoreApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    // A tick still owed when the open ends counts as late as well, so that an open that never let
    // the timer fire cannot pass.
    worstLate = std::max(worstLate, sinceTick.nsecsElapsed() / 1e6 - 10.0);
    ticker.stop();
    if (form.List1->count() != expected) {
        std::fprintf(stderr, "window list holds %d entries\n", form.List1->count());
    }
    return ms;
}

constexpr int Sizes[] = {100000, 300000, 600000, 1000000};

std::string PagePath(int entries) { return "/" + std::to_string(entries) + ".html"; }

// The server runs in a process of its own, so that its copies of the pages and of each response
// count in no measure of the reader's memory. It answers on the port it writes to the pipe and ends
// when this process ends.
int StartServer(const std::vector<int>& sizes, std::vector<std::size_t>& pageBytes) {
    int toParent[2], fromParent[2];
    if (pipe(toParent) != 0 || pipe(fromParent) != 0) {
        std::exit(1);
    }
    if (fork() == 0) {
        close(toParent[0]);
        close(fromParent[1]);
        LoopbackServer server;
        std::vector<std::size_t> bytes;
        for (int entries : sizes) {
            std::string page = SamplePages::TitledCellIndexPage(entries);
            bytes.push_back(page.size());
            // No Content-Type, so that the test server does not spend its time compressing: only the
            // reader's own work is measured. The pages declare their charset themselves.
            server.Serve(PagePath(entries), std::move(page));
        }
        server.Serve("/empty.html", "<html></html>");
        server.Start();
        const int port = server.Port();
        if (write(toParent[1], &port, sizeof port) < 0 ||
            write(toParent[1], bytes.data(), bytes.size() * sizeof bytes[0]) < 0) {
            std::_Exit(1);
        }
        char ignored;
        while (read(fromParent[0], &ignored, 1) > 0) {
        }
        server.Stop();
        std::_Exit(0);
    }
    close(toParent[1]);
    close(fromParent[0]);
    int port = 0;
    pageBytes.resize(sizes.size());
    if (read(toParent[0], &port, sizeof port) != sizeof port ||
        read(toParent[0], pageBytes.data(), pageBytes.size() * sizeof pageBytes[0]) <= 0) {
        std::exit(1);
    }
    close(toParent[0]);
    return port; // fromParent[1] stays open for the life of this process
}

struct Bench {
    int port = 0;
    TransferLoop network{MIYXMLHTTP::FetchOptions{}};
    Form1 form;

    Bench(int serverPort, const Form1Seams& seams)
        : port(serverPort), form(ReaderSettings{}, Sites::SiteLayouts{}.layouts, network.Engine(), seams) {
        form.Form_Load();
        form.show();
        QCoreApplication::processEvents();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Opens a page of no entries, so that an open measured next starts from an empty list.
    void Empty() {
        double ignored = 0;
        WindowMs(form, QString::fromStdString(Url("/empty.html")), 0, ignored, ignored);
    }
    double Open(int entries, double& worstLate, double& longestStretch) {
        return WindowMs(form, QString::fromStdString(Url(PagePath(entries))), entries, worstLate, longestStretch);
    }
};

Form1Seams QuietSeams() {
    Form1Seams seams;
    seams.pumpEvents = [] {
        turns.Note();
        PumpPendingEvents();
        turns.sinceTurn.start();
    };
    seams.showFailure = [](QWidget*, const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); };
    return seams;
}

// The child run: the median of some 100,000-entry opens, written to stdout.
int OpenHundredThousand(int argc, char* argv[], int rounds) {
    std::vector<std::size_t> bytes;
    const int port = StartServer({Sizes[0]}, bytes);
    ReaderApplication application(argc, argv);
    Bench bench(port, QuietSeams());
    std::vector<double> ms;
    double late = 0;
    for (int round = 0; round < rounds; ++round) {
        bench.Empty();
        ms.push_back(bench.Open(Sizes[0], late, late));
    }
    std::printf("%f %d\n", Median(ms), QAccessible::isActive() ? 1 : 0);
    return 0;
}

// Runs this program as a child that opens the 100,000-entry page, with accessibility on or off.
double ChildOpenMs(const char* self, bool accessibility, bool& active) {
    const std::string command = std::string(accessibility ? "env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "
                                                          : "env -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON ") +
                                "'" + self + "' --hundred-thousand";
    std::FILE* child = popen(command.c_str(), "r");
    double ms = -1;
    int on = 0;
    if (child != nullptr) {
        if (std::fscanf(child, "%lf %d", &ms, &on) != 2) {
            ms = -1;
        }
        pclose(child);
    }
    active = on != 0;
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--hundred-thousand") == 0) {
        return OpenHundredThousand(argc, argv, 5);
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::vector<std::size_t> pageBytes;
    const int port = StartServer(std::vector<int>(std::begin(Sizes), std::end(Sizes)), pageBytes);
    ReaderApplication application(argc, argv);
    Bench bench(port, QuietSeams());
    Form1& form = bench.form;

    // Core and window runs take turns, so that a slower moment of the machine weighs on both sides.
    std::vector<double> core[std::size(Sizes)], window[std::size(Sizes)];
    double worstLate = 0;
    double longestStretch = 0;
    long peakKb = 0;
    int growingPaints = 0;
    PaintCounter paints(form.List1);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t s = 0; s < std::size(Sizes); ++s) {
            const std::string address = bench.Url(PagePath(Sizes[s]));
            core[s].push_back(CoreMs(std::u16string(address.begin(), address.end()), Sizes[s]));
            bench.Empty();
            const long before = StatusKb("VmRSS:");
            ResetPeak();
            paints.Clear();
            window[s].push_back(bench.Open(Sizes[s], worstLate, longestStretch));
            const int painted = paints.PaintsWhileGrowing();
            if (s + 1 == std::size(Sizes)) {
                peakKb = std::max(peakKb, StatusKb("VmHWM:") - before);
                growingPaints = painted;
            }
        }
    }
    // Accessibility is chosen when the application starts: each side is a program of its own, in turns.
    std::vector<double> accessibilityOff, accessibilityOn;
    bool offActive = false, onActive = false;
    for (int round = 0; round < 3; ++round) {
        accessibilityOff.push_back(ChildOpenMs(argv[0], false, offActive));
        accessibilityOn.push_back(ChildOpenMs(argv[0], true, onActive));
    }
    const std::size_t last = std::size(Sizes) - 1;

    std::printf("platform %s\n", QGuiApplication::platformName().toUtf8().constData());
    std::printf("medians of %d rounds; index pages of short titled cells\n", rounds);
    for (std::size_t s = 0; s < std::size(Sizes); ++s) {
        std::printf("%9d entries, %5.1f MB: headless core %8.1f ms, window open %8.1f ms\n", Sizes[s],
                    pageBytes[s] / 1e6, Median(core[s]), Median(window[s]));
    }
    std::printf("paints of the 1,000,000-entry list while it grew, last open: %d\n", growingPaints);
    std::printf("peak memory of the 1,000,000-entry open beyond what was resident before: %.1f MB\n", peakKb / 1e3);
    std::printf("100,000-entry open in a program of its own: accessibility off %.1f ms (active: %s), "
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 %.1f ms (active: %s)\n",
                Median(accessibilityOff), offActive ? "yes" : "no", Median(accessibilityOn), onActive ? "yes" : "no");
    PrintRatioHeader();
    PrintRatioRow("window open 1,000,000 / headless core 1,000,000", Median(window[last]) / Median(core[last]), 3.0);
    for (std::size_t s = 1; s < std::size(Sizes); ++s) {
        // No cliff in between: each size within its share of the growth allowed up to a million.
        PrintRatioRow(("window open " + std::to_string(Sizes[s]) + " / window open 100,000").c_str(),
                      Median(window[s]) / Median(window[0]), 11.0 * Sizes[s] / Sizes[last]);
    }
    PrintRatioRow("peak memory of the 1,000,000-entry open / page bytes", peakKb * 1e3 / pageBytes[last], 3.0);
    PrintRatioRow("100,000-entry open, accessibility on / off", Median(accessibilityOn) / Median(accessibilityOff),
                  2.0);
    PrintMillisecondsRow("worst lateness of a 10 ms timer during the fills", worstLate, 30.0);
    PrintMillisecondsRow("longest stretch of the opens between two turns of the loop", longestStretch, 30.0);
    return 0;
}
