// Opening a large index in the real window against the headless core on the same page from the same
// server, the growth from 10,000 to 20,000 entries, and how late a 10 ms timer fires meanwhile.
#include "chapter_index.h"
#include "fetch_page_text.h"
#include "form1.h"
#include "loopback_server.h"
#include "median.h"
#include "paint_counter.h"
#include "reader_application.h"
#include "sample_pages.h"
#include "sinks.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A line of /proc/self/status, in kilobytes.
long StatusKb(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, std::strlen(field)) == 0) {
            kb = std::atol(line + std::strlen(field) + 1);
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kb;
}

double CoreMs(const std::u16string& address, int expected) {
    QElapsedTimer clock;
    clock.start();
    const auto page = MIYXMLHTTP::FetchPageText(address, [] { return true; });
    CollectingSink sink;
    Module1::ExtractChapterIndex(page->text, Module1::TableLayoutMarkers, sink);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (sink.count != expected) {
        std::fprintf(stderr, "core scan found %d entries\n", sink.count);
    }
    return ms;
}

// One open from the click until the handler returns, which is once the status line is written.
double WindowMs(Form1& form, const QString& address, int expected, double& worstLate) {
    form.Text2->setText(address);
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.callOnTimeout([&] {
        worstLate = std::max(worstLate, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start(10);
    form.Command2_Click();
    const double ms = clock.nsecsElapsed() / 1e6;
    // A tick still owed when the open ends counts as late as well, so that an open that never let
    // the timer fire cannot pass.
    worstLate = std::max(worstLate, sinceTick.nsecsElapsed() / 1e6 - 10.0);
    ticker.stop();
    // Back in its event loop the window paints the whole list; that belongs to this open, not the next.
    QCoreApplication::processEvents();
    if (form.List1->count() != expected) {
        std::fprintf(stderr, "window list holds %d entries\n", form.List1->count());
    }
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    ReaderApplication application(argc, argv);
    LoopbackServer server;
    // No Content-Type, so that the test server does not spend its time compressing: only the reader's
    // own work is measured. The pages declare their charset themselves.
    server.Serve("/10k.html", SamplePages::TableIndexPage(10000, "/chapter/"));
    server.Serve("/20k.html", SamplePages::TableIndexPage(20000, "/chapter/"));
    server.Start();

    Form1Seams seams;
    seams.showFailure = [](QWidget*, const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); };
    Form1 form(ReaderSettings{}, seams);
    form.Form_Load();
    form.show();
    QCoreApplication::processEvents();

    // Core and window runs take turns, so that a slower moment of the machine weighs on both sides.
    constexpr int Rounds = 31;
    std::vector<double> core10, window10, window20;
    double worstLate = 0;
    long rssBefore = 0, peakAfter10 = 0;
    const std::u16string coreAddress = server.Address("/10k.html");
    const QString address10 = QString::fromStdString(server.Url("/10k.html"));
    const QString address20 = QString::fromStdString(server.Url("/20k.html"));
    PaintCounter paints(form.List1);
    int growingPaints20 = 0;
    for (int round = 0; round < Rounds; ++round) {
        core10.push_back(CoreMs(coreAddress, 10000));
        if (round == 0) {
            rssBefore = StatusKb("VmRSS");
        }
        window10.push_back(WindowMs(form, address10, 10000, worstLate));
        if (round == 0) {
            peakAfter10 = StatusKb("VmHWM");
        }
        paints.Clear();
        window20.push_back(WindowMs(form, address20, 20000, worstLate));
        growingPaints20 = paints.PaintsWhileGrowing();
    }
    const double core = Median(core10), open10 = Median(window10), open20 = Median(window20);

    std::printf("platform %s\n", QGuiApplication::platformName().toUtf8().constData());
    std::printf("medians of %d rounds\n", Rounds);
    std::printf("headless core, 10,000 entries       %8.1f ms\n", core);
    std::printf("window open,   10,000 entries       %8.1f ms\n", open10);
    std::printf("window open,   20,000 entries       %8.1f ms\n", open20);
    std::printf("paints of the 20,000-entry list while it grew, last open: %d\n", growingPaints20);
    std::printf("10,000-entry page %.1f MB as UTF-8 bytes; resident before the opens %ld kB, peak after %ld kB\n",
                SamplePages::TableIndexPage(10000, "/chapter/").size() / 1e6, rssBefore, peakAfter10);
    std::printf("\n%-58s %10s %8s\n", "ratio", "measured", "target");
    std::printf("%-58s %9.2fx %7.2fx\n", "on-screen fill 10,000 / headless core 10,000", open10 / core, 3.0);
    std::printf("%-58s %9.2fx %7.2fx\n", "on-screen fill 20,000 / on-screen fill 10,000", open20 / open10, 2.2);
    std::printf("%-58s %8.1fms %6.1fms\n", "worst lateness of a 10 ms timer during the fills", worstLate, 30.0);
    return 0;
}
