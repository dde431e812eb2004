// The shelf's check for new chapters: 300 books on 3 loopback hosts whose index pages answer after
// 20 ms, 2 connections per host and no pause, on the reader's own transfer loop.
// update_check_bench [CHAPTERS]: the chapters of each book (500 unless given).
#include "bench/process_memory.h"
#include "bench/ratio_row.h"
#include "shelf/store_opening.h"
#include "shelf/update_check.h"
#include "sites/layout_file.h"
#include "tests/support/index_site.h"
#include "window/transfer_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Measures one update check end to end: sites served over loopback offer newer index pages than
// the store has kept, and the check has to find the difference. Shelve brings the store and a site
// into that state for one book, Check runs the check inside an event loop while watching memory,
// and main compares time, requests and memory with their targets. The servers are started first,
// then a small check on a store of its own warms the process, and only then is the idle memory
// read and the real check timed.
constexpr int Hosts = 3;
constexpr int Books = 300;
constexpr int DelayMs = 20;
constexpr int Connections = 2;
constexpr int IndexPages = 20; // of the one book whose index has several pages

// Both ends are included, so 3 to 5 gives 3, 4, 5; a last below first gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

// Shelves book `number` of a site with chapters 1..chapters over `pages` index pages, kept with the
// site's validators, and gives the site its next version: `added` chapters more on the last page.
void Shelve(Shelf::Store& store, IndexSite& site, int number, int chapters, int pages, int added,
            const std::string& title) {
    // The division rounds down and the last page takes the remainder: 510 chapters over 20 pages
    // make 25 a page, with 476 to 510 on the last.
    const int perPage = chapters / pages;
    std::vector<std::vector<int>> listed;
    for (int p = 0; p < pages; ++p) {
        listed.push_back(Range(p * perPage + 1, p == pages - 1 ? chapters : (p + 1) * perPage));
    }
    site.SetPages(number, listed);
    const Shelf::BookId book = store.Shelve({site.IndexAddress(number), title, ""});
    std::vector<Shelf::ListedChapter> list;
    for (int n = 1; n <= chapters; ++n) {
        list.push_back({IndexSite::ChapterTitle(n), site.ChapterAddress(number, n)});
    }
    store.KeepChapterList(book, list);
    std::vector<Shelf::IndexPage> kept;
    for (int p = 1; p <= pages; ++p) {
        // The ETag has to be read before the second SetPages below, so that the store keeps the
        // validator of the version it has listed and not of the grown one.
        kept.push_back({site.IndexAddress(number, p), site.ETag(number), ""});
    }
    store.KeepIndexPages(book, kept);
    if (added > 0) {
        // Only the last page grows: with 500 chapters over 20 pages and 7 added, it goes from
        // 476-500 to 476-507.
        listed.back() = Range(listed.back().front(), chapters + added);
        site.SetPages(number, listed);
    }
}

struct CheckRun {
    double seconds = 0;
    long peakOverIdleKb = 0;
};

CheckRun Check(Shelf::UpdateCheck& check, long idleKb) {
    QEventLoop events;
    check.OnFinished([&events] { events.quit(); });
    // Where the kernel's peak can't be reset it would still include earlier work, so the result
    // then rests on the samples alone.
    const bool peakReset = ResetPeak();
    long sampledPeak = idleKb;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&sampledPeak] { sampledPeak = std::max(sampledPeak, StatusKb("VmRSS:")); });
    sampler.start(20);
    QElapsedTimer clock;
    clock.start();
    check.Start();
    // A check that ends within Start has already called quit, which does nothing to a loop not yet
    // running; exec would then wait forever.
    if (check.Running()) {
        events.exec();
    }
    CheckRun run;
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // The samples start at idleKb, so the difference is never negative.
    run.peakOverIdleKb = (peakReset ? std::max(StatusKb("VmHWM:"), sampledPeak) : sampledPeak) - idleKb;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int chapters = argc > 1 ? std::atoi(argv[1]) : 500;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<std::unique_ptr<IndexSite>> sites;
    for (int h = 0; h < Hosts; ++h) {
        // Held by pointer, so the server each site refers to stays in place while the vector
        // grows.
        servers.push_back(std::make_unique<LoopbackServer>());
        sites.push_back(std::make_unique<IndexSite>(*servers.back()));
        sites.back()->Uncompressed();
        sites.back()->SetDelay(std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : DelayMs));
        servers.back()->Start();
    }
    const std::vector<Sites::PageLayout> layouts{*Sites::ReadLayoutFile(u"bench.json", IndexSiteLayout).layout};
    // Declared before the stores, so the folder is removed only after they are closed.
    QTemporaryDir folder;
    const std::filesystem::path root(folder.path().toStdString());
    TransferLoop loop(MIYXMLHTTP::FetchOptions{}, nullptr);
    Shelf::UpdateCheckOptions options;
    options.connections = Connections;
    options.pauseMinMs = options.pauseMaxMs = 0;
    {
        // libcurl loaded and a check made, as in a reader that has checked before.
        const std::unique_ptr<Shelf::Store> warm = std::move(Shelf::OpenStore(root / "warm-up.sqlite3").store);
        // Number 1000 lies outside the 1 to 100 used on each host below, so the warm-up leaves the
        // measured books' pages alone.
        Shelve(*warm, *sites[0], 1000, 10, 1, 1, "预热");
        Shelf::UpdateCheck check(*warm, loop.Engine(), layouts, options);
        Check(check, 0);
    }
    const std::unique_ptr<Shelf::Store> store = std::move(Shelf::OpenStore(root / "shelf.sqlite3").store);
    // Book 1 has its index over 20 pages and new chapters on the last; every fifth other book has 3 new
    // chapters on its one page, the rest answer 304.
    for (int b = 0; b < Books; ++b) {
        IndexSite& site = *sites[static_cast<std::size_t>(b % Hosts)];
        // Books go round the hosts in turn: b = 7 becomes number 3 on the second host.
        const int number = b / Hosts + 1;
        const std::string title = "书" + std::to_string(b);
        if (b == 0) {
            Shelve(*store, site, number, chapters, IndexPages, 7, title);
        } else {
            Shelve(*store, site, number, chapters, 1, b % 5 == 0 ? 3 : 0, title);
        }
    }
    // Read after the warm-up and the shelving, so that what they left resident counts as idle.
    const long idle = StatusKb("VmRSS:");
    Shelf::UpdateCheck check(*store, loop.Engine(), layouts, options);
    const CheckRun run = Check(check, idle);

    std::vector<int> singlePage;
    int multiPage = 0;
    int grown = 0;
    for (const Shelf::BookCheck& book : check.Books()) {
        grown += book.added > 0 ? 1 : 0;
        if (book.title == "书0") {
            multiPage = book.requests;
        } else {
            singlePage.push_back(book.requests);
        }
    }
    std::sort(singlePage.begin(), singlePage.end());
    const int requests = check.Requests();
    // The delays alone, spread evenly over all six connections: 301 requests take at least 301 x
    // 20 / 1000 / 6, about 1.003 s.
    const double least = requests * DelayMs / 1000.0 / (Hosts * Connections);
    std::printf("%d books of %d chapters on %d hosts, %d ms an index page, %d connections a host, no pause\n", Books,
                chapters, Hosts, DelayMs, Connections);
    std::printf("check: %.3f s for %d requests (least %.3f s); %s; most at once per host %d/%d/%d\n", run.seconds,
                requests, least, Shelf::CheckSummaryText(check.Books()).c_str(), sites[0]->MostAtOnce(),
                sites[1]->MostAtOnce(), sites[2]->MostAtOnce());
    std::printf("peak resident over the idle process (%.1f MB): %.1f MB\n", idle / 1024.0, run.peakOverIdleKb / 1024.0);
    PrintRatioHeader();
    PrintRatioRow("whole check / (requests x 20 ms / 6)", run.seconds / least, 1.3);
    std::printf("%-58s %9d %8d %s\n", "median requests, single-page index", singlePage[singlePage.size() / 2], 1,
                singlePage[singlePage.size() / 2] <= 1 ? "" : "OVER");
    std::printf("%-58s %9d %8d %s\n", "requests, 20-page index grown on its last page", multiPage, 2,
                multiPage <= 2 ? "" : "OVER");
    std::printf("%-58s %8.1fMB %6.1fMB %s\n", "peak over idle, whole check", run.peakOverIdleKb / 1024.0, 100.0,
                run.peakOverIdleKb <= 100 * 1024 ? "" : "OVER");
    // Fails only when no book gained a chapter, as the timings would then describe a check that
    // found nothing; an OVER printed above leaves the exit status alone.
    return grown > 0 ? 0 : 1;
}
