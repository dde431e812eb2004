// Opening a large index in the real window against the headless core on the same page from the same
// server, the growth from 10,000 to 20,000 entries, and how late a 10 ms timer fires meanwhile.
#include "chapter_index.h"
#include "fetch_page_text.h"
#include "form1.h"
#include "loopback_server.h"
#include "sample_pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct VectorSink : Module1::ChapterListSink {
    std::vector<std::u16string> addresses, titles;
    int entries = 0;
    void AddAddress(std::u16string_view a) override { addresses.emplace_back(a); }
    void AddTitle(std::u16string_view t) override { titles.emplace_back(t); }
    void CountEntry() override { ++entries; }
};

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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double CoreMs(const std::u16string& address, int expected) {
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto page = MIYXMLHTTP::FetchPageText(address, [] { return true; });
        VectorSink sink;
        Module1::ExtractChapterIndex(*page, Module1::TableLayoutMarkers, sink);
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (sink.entries != expected) {
            std::fprintf(stderr, "core scan found %d entries\n", sink.entries);
        }
    }
    return Median(times);
}

struct WindowRun {
    double ms;
    double worstTimerLateMs;
};

WindowRun WindowMs(Form1& form, const QString& address, int expected) {
    std::vector<double> times;
    double worstLate = 0;
    for (int i = 0; i < 7; ++i) {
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
        form.Command2_Click(); // returns once the status line is written
        ticker.stop();
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (form.List1->count() != expected) {
            std::fprintf(stderr, "window list holds %d entries\n", form.List1->count());
        }
    }
    return {Median(times), worstLate};
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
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

    const double core10 = CoreMs(server.Address("/10k.html"), 10000);
    const long rssBefore = StatusKb("VmRSS");
    const WindowRun window10 = WindowMs(form, QString::fromStdString(server.Url("/10k.html")), 10000);
    const long peakAfter10 = StatusKb("VmHWM");
    const WindowRun window20 = WindowMs(form, QString::fromStdString(server.Url("/20k.html")), 20000);

    std::printf("platform %s\n", QGuiApplication::platformName().toUtf8().constData());
    std::printf("headless core, 10,000 entries       %8.1f ms\n", core10);
    std::printf("window open,   10,000 entries       %8.1f ms\n", window10.ms);
    std::printf("window open,   20,000 entries       %8.1f ms\n", window20.ms);
    std::printf("10,000-entry page %.1f MB as UTF-8 bytes; resident before the opens %ld kB, peak after %ld kB\n",
                SamplePages::TableIndexPage(10000, "/chapter/").size() / 1e6, rssBefore, peakAfter10);
    std::printf("\n%-58s %10s %8s\n", "ratio", "measured", "target");
    std::printf("%-58s %9.2fx %7.2fx\n", "on-screen fill 10,000 / headless core 10,000", window10.ms / core10, 3.0);
    std::printf("%-58s %9.2fx %7.2fx\n", "on-screen fill 20,000 / on-screen fill 10,000", window20.ms / window10.ms,
                2.2);
    std::printf("%-58s %8.1fms %6.1fms\n", "worst lateness of a 10 ms timer during the fills",
                std::max(window10.worstTimerLateMs, window20.worstTimerLateMs), 30.0);
    return 0;
}
