// How much a refusing chapter costs a whole-book download: a 150-chapter book on a loopback site that
// takes 20 ms a page, at the reader's default politeness, clean and with one chapter answering 429 once
// (Retry-After: 1), one answering 503 always, and both; 2,000 chapters with one answering 503 always; and
// a site that answers 429 to every third request, whose request rate must stay below its first pace.
//
//   host_pacing_bench          the 2,000-chapter pair at a twentieth of the default gaps and waits
//   host_pacing_bench full     the 2,000-chapter pair at the default politeness (about 20 minutes)
#include "bench/ratio_row.h"
#include "retrieval/book_download.h"
#include "retrieval/utf.h"
#include "tests/book_site.h"
#include "tests/support/chapters_in_memory.h"
#include "window/transfer_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int PageDelayMs = 20;

struct Arrival {
    Clock::time_point at;
    int chapter;
    int status;
};

// One site for every book: /BOOK/N.html, where BOOK says how it refuses. Every request is logged.
class Site {
public:
    Site() {
        server_.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server_.server.set_tcp_nodelay(true);
        server_.server.Get(R"(/(\w+)/(\d+)\.html)", [this](const httplib::Request& request,
                                                           httplib::Response& response) {
            const std::string book = request.matches[1];
            const int chapter = std::stoi(request.matches[2]);
            int status = 200;
            {
                std::lock_guard lock(mutex_);
                std::vector<Arrival>& log = logs_[book];
                const int asked = static_cast<int>(std::count_if(
                    log.begin(), log.end(), [chapter](const Arrival& arrival) { return arrival.chapter == chapter; }));
                const bool once429 = book.find("once") != std::string::npos && chapter == 15 && asked == 0;
                const bool always503 = book.find("gone") != std::string::npos && chapter == BadChapter(book);
                const bool third = book == "third" && log.size() % 3 == 2;
                status = once429 || third ? 429 : always503 ? 503 : 200;
                log.push_back({Clock::now(), chapter, status});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(PageDelayMs));
            response.status = status;
            if (status == 429 && book != "third") {
                response.set_header("Retry-After", "1");
            }
            const std::string title = "第" + std::to_string(chapter) + "章";
            response.set_content(status == 200 ? BookSite::ChapterPage(title, {title + "的正文。", BookSite::Prose})
                                               : std::string("<html>稍后再试</html>"),
                                 "text/html; charset=utf-8");
        });
        server_.Start();
    }

    static int BadChapter(const std::string& book) { return book.starts_with("big") ? 1000 : 20; }
    std::string Url(const std::string& path) const { return server_.Url(path); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
    std::vector<Arrival> Log(const std::string& book) {
        std::lock_guard lock(mutex_);
        return logs_[book];
    }
    std::size_t Requests(const std::string& book) {
        std::lock_guard lock(mutex_);
        return logs_[book].size();
    }

private:
    LoopbackServer server_;
    std::mutex mutex_;
    std::map<std::string, std::vector<Arrival>> logs_;
};

struct Politeness {
    MIYXMLHTTP::DownloadOptions options;
    MIYXMLHTTP::PacingRule rule;
};

// The reader's defaults, or each gap and wait divided by `scale`.
Politeness Polite(int scale) {
    Politeness polite;
    MIYXMLHTTP::HostLimits& limits = polite.options.limits;
    limits.pacingMinMs /= scale;
    limits.pacingMaxMs /= scale;
    polite.options.backoffBaseMs /= scale;
    polite.rule.slowedGapMs /= scale;
    polite.rule.longestGapMs /= scale;
    return polite;
}

struct Run {
    double seconds = 0;
    double othersDone = 0; // when the last request of a chapter other than the bad one was answered
    int done = 0;
    int failed = 0;
    std::vector<Arrival> log;
    Clock::time_point start;
    bool slowedAtEnd = false;
    int leastGapAtEndMs = 0;
};

// Downloads a book from the site on an engine of its own, so that each run starts at the host's own pace;
// stops after `requests` requests when given.
Run Download(Site& site, const std::string& book, int chapters, const Politeness& polite, std::size_t requests = 0) {
    std::vector<MIYXMLHTTP::BookChapter> list;
    for (int n = 1; n <= chapters; ++n) {
        list.push_back({u"第" + MIYXMLHTTP::FromUtf8(std::to_string(n)) + u"章",
                        MIYXMLHTTP::FromUtf8(site.Url("/" + book + "/" + std::to_string(n) + ".html"))});
    }
    ChaptersInMemory cache; // the bench measures pacing, not the store
    MIYXMLHTTP::FetchOptions fetch;
    fetch.pacing = polite.rule;
    TransferLoop loop(fetch, nullptr);
    MIYXMLHTTP::BookDownload download(loop.Engine(), cache, std::move(list), polite.options);
    QEventLoop events;
    download.OnFinished([&events] { events.quit(); });
    QTimer watch;
    if (requests > 0) {
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (site.Requests(book) >= requests) {
                download.Cancel();
                events.quit();
            }
        });
        watch.start(5);
    }
    Run run;
    run.start = Clock::now();
    download.Start();
    if (download.Running()) {
        events.exec();
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
    run.done = download.Counts().done;
    run.failed = download.Counts().failed;
    run.log = site.Log(book);
    for (const Arrival& arrival : run.log) {
        if (arrival.chapter != Site::BadChapter(book)) {
            run.othersDone = std::max(run.othersDone, std::chrono::duration<double>(arrival.at - run.start).count() +
                                                          PageDelayMs / 1e3);
        }
    }
    if (const MIYXMLHTTP::HostPace* pace = loop.Engine().Pacing().Find(site.Host())) {
        run.slowedAtEnd = pace->Slowed();
        run.leastGapAtEndMs = pace->LeastGapMs();
    }
    return run;
}

// The bad chapter's own retry waits, where nothing else is left to fetch while they run.
double RetriesLeftAlone(const Run& run) { return std::max(0.0, run.seconds - run.othersDone); }

std::vector<double> Gaps(const Run& run) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < run.log.size(); ++i) {
        gaps.push_back(std::chrono::duration<double, std::milli>(run.log[i].at - run.log[i - 1].at).count());
    }
    return gaps;
}

// The request log in groups of `width` requests: the mean gap before each, and what refused.
void PrintLog(const char* name, const Run& run, std::size_t width) {
    std::printf("%s: %zu requests in %.1f s; mean gap before each, by %zu requests:\n ", name, run.log.size(),
                run.seconds, width);
    const std::vector<double> gaps = Gaps(run);
    for (std::size_t from = 0; from < gaps.size(); from += width) {
        const std::size_t to = std::min(gaps.size(), from + width);
        double sum = 0;
        std::string refused;
        for (std::size_t i = from; i < to; ++i) {
            sum += gaps[i];
            if (run.log[i + 1].status != 200) {
                refused += "!" + std::to_string(run.log[i + 1].status);
            }
        }
        std::printf(" %.0f%s", sum / static_cast<double>(to - from), refused.c_str());
    }
    std::printf(" ms\n");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const bool full = argc > 1 && std::strcmp(argv[1], "full") == 0;
    Site site;
    const Politeness polite = Polite(1);
    Download(site, "warm", 1, polite); // libcurl loaded and one transfer made

    const Run clean = Download(site, "clean", 150, polite);
    const Run once = Download(site, "once", 150, polite);
    const Run gone = Download(site, "gone", 150, polite);
    const Run both = Download(site, "oncegone", 150, polite);
    const Run third = Download(site, "third", 150, polite, 12);
    const int scale = full ? 1 : 20;
    const Run bigClean = Download(site, "big", 2000, Polite(scale));
    const Run bigGone = Download(site, "biggone", 2000, Polite(scale));

    std::printf("150 chapters, %d ms a page, 4 connections, 200-400 ms gaps, 3 retries from 1 s:\n", PageDelayMs);
    for (const auto& [name, run] : std::vector<std::pair<const char*, const Run*>>{
             {"clean", &clean}, {"429 once", &once}, {"503 always", &gone}, {"both", &both}}) {
        std::printf("  %-11s %6.1f s (%d done, %d failed); the bad chapter's retries alone at the end %.1f s\n", name,
                    run->seconds, run->done, run->failed, RetriesLeftAlone(*run));
    }
    PrintLog("clean", clean, 15);
    PrintLog("429 once at chapter 15", once, 15);
    PrintLog("503 always at chapter 20", gone, 15);
    PrintLog("both", both, 15);
    PrintLog("429 to every third request", third, 1);
    std::printf("2,000 chapters at %s: clean %.1f s, one chapter 503 always %.1f s\n",
                full ? "the default politeness" : "a twentieth of the default gaps and waits", bigClean.seconds,
                bigGone.seconds);

    // The old pace: the gaps up to the first refusal; after its answer, the shortest gap.
    const std::vector<double> gaps = Gaps(third);
    const auto firstRefused = static_cast<std::size_t>(
        std::find_if(third.log.begin(), third.log.end(), [](const Arrival& a) { return a.status != 200; }) -
        third.log.begin());
    double before = 0;
    for (std::size_t i = 0; i + 1 <= firstRefused && i < gaps.size(); ++i) {
        before += gaps[i];
    }
    const double rateBefore = 1000.0 / (before / static_cast<double>(firstRefused));
    const double shortestAfter = *std::min_element(gaps.begin() + static_cast<long>(firstRefused), gaps.end());
    const double peakAfter = 1000.0 / shortestAfter;
    std::printf("every third request refused: %.2f requests/s before the first 429, at most %.2f/s after; at the "
                "end %s, least gap %d ms\n",
                rateBefore, peakAfter, third.slowedAtEnd ? "still slowed" : "back to normal", third.leastGapAtEndMs);

    PrintRatioHeader();
    PrintRatioRow("429 once (Retry-After: 1) / clean", once.seconds / clean.seconds, 1.5 + 1.0 / clean.seconds);
    PrintRatioRow("503 always / clean", gone.seconds / clean.seconds, 1.5 + RetriesLeftAlone(gone) / clean.seconds);
    PrintRatioRow("both / clean", both.seconds / clean.seconds, 1.5 + (1.0 + RetriesLeftAlone(both)) / clean.seconds);
    PrintRatioRow(full ? "2,000 chapters, 503 always / clean" : "2,000 chapters at 1/20 politeness, 503 always / clean",
                  bigGone.seconds / bigClean.seconds, 1.10);
    PrintRatioRow("every third 429: peak rate after / rate before", peakAfter / rateBefore, 1.0);
    std::printf("%-58s %10s %8s %s\n", "every third 429: still slowed at the end", third.slowedAtEnd ? "yes" : "no",
                "yes", third.slowedAtEnd ? "" : "OVER");
    return 0;
}
