// Opening a book of 5,000 chapters in the real window: from the shelf, which lists the chapters it
// keeps, against from the book's index page on a loopback server that answers at once, which fetches,
// decodes, scans and fills. Both from the click until the whole list is painted, in turns; medians
// compared. The shelf stands in for the network, so it is never to be the slower of the two.
#include "bench/ratio_row.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/median.h"
#include "tests/support/window_harness.h"
#include "window/reader_application.h"
#include "window/shelf/shelf_tab.h"
#include "window/shelf/shelf_update.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Chapters = 5000;

// From now until the window, back in its event loop, has painted what the step left.
double ShownMs(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

void Expect(Form1& form, const char* what) {
    if (form.List1->count() != Chapters || form.List2->count() != Chapters) {
        std::fprintf(stderr, "%s: the list holds %d chapters\n", what, form.List1->count());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 25;
    LoopbackServer server;
    std::string index = SamplePages::TableIndexPage(Chapters, "/c/");
    index.replace(index.find("<head>"), 6, "<head><title>山海书</title>");
    // No Content-Type, so that the server does not spend its time compressing: only the reader's work
    // is timed. The page declares its charset itself.
    server.Serve("/book/index.html", index);
    server.Serve("/empty.html", "<html></html>");
    server.Start();
    ReaderApplication application(argc, argv);
    WindowHarness harness;
    Form1& form = harness.Start();
    const QString indexAddress = Q(server.Url("/book/index.html"));
    const QString emptyAddress = Q(server.Url("/empty.html"));
    const auto openIndex = [&form](const QString& address) {
        form.Text2->setText(address);
        form.Command2_Click();
    };

    // The first open puts the book on the shelf; from then on an index open is timed without that.
    openIndex(indexAddress);
    Expect(form, "index open");
    form.bookListed = nullptr;
    ShelfTab& tab = ShelfTab::Of(form);

    std::vector<double> network, shelf;
    for (int round = 0; round < rounds; ++round) {
        openIndex(emptyAddress);
        network.push_back(ShownMs([&] { openIndex(indexAddress); }));
        Expect(form, "index open");

        openIndex(emptyAddress);
        form.Label8_Click(); // the shelf pane up, its rows read, as the reader sees it before choosing
        QCoreApplication::processEvents();
        shelf.push_back(ShownMs([&] { tab.Open(0); }));
        Expect(form, "shelf open");
        // The check of its index that the open starts is let end, so that it weighs on no open timed next.
        QElapsedTimer waited;
        waited.start();
        while (ShelfUpdate::Of(form).Running() && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        Expect(form, "shelf open, after its check");
    }
    if (!harness.failures.isEmpty() || !harness.shelfMessages.isEmpty()) {
        std::fprintf(stderr, "%s\n", (harness.failures + harness.shelfMessages).join(u'\n').toUtf8().constData());
        return 1;
    }
    const double n = Median(network);
    const double s = Median(shelf);
    std::printf("a book of %d chapters shown whole, medians of %d rounds: from its index page on a loopback "
                "server %.2f ms, from the shelf %.2f ms\n",
                Chapters, rounds, n, s);
    PrintRatioHeader();
    PrintRatioRow("book of 5,000 chapters opened, shelf / loopback index page", s / n, 1.0);
    return 0;
}
