// A whole-book download from a loopback site that takes 30 ms for every page, against the time that
// four connections need at the least; the memory it takes at 2,000 and at 10,000 chapters; and the
// book files written from the cache against compressing and copying the same bytes.
#include "bench/process_memory.h"
#include "bench/ratio_row.h"
#include "book/epub_book_writer.h"
#include "book/txt_book_writer.h"
#include "retrieval/book_download.h"
#include "retrieval/utf.h"
#include "shelf/book_chapter_cache.h"
#include "shelf/store_opening.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "window/transfer_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int PageDelayMs = 30;
constexpr int Connections = 4;

struct DownloadRun {
    double seconds = 0;
    long peakOverIdleKb = 0;
    int done = 0;
    int failed = 0;
};

// idleKb: the resident size of the idle process before any download.
// A chapter page whose text is as varied as a novel's: characters drawn from the 3,000 most used
// range, with commas and full stops. The sample pages repeat eight phrases, which compress several
// times faster than real text and would make any cost beside compression look large.
std::string NovelChapterPage(int chapter) {
    std::minstd_rand random(static_cast<unsigned>(chapter));
    std::uniform_int_distribution<int> character(0x4E00, 0x4E00 + 2999);
    std::uniform_int_distribution<int> clause(6, 14);
    std::string page = "<html><head><meta charset=\"utf-8\"></head><body><h1>" + SamplePages::ChapterTitle(chapter) +
                       "</h1>\n<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>";
    for (int paragraph = 0; paragraph < 30; ++paragraph) {
        if (paragraph > 0) {
            page += "</p><p>";
        }
        for (int clauses = 0; clauses < 9; ++clauses) {
            for (int n = clause(random); n > 0; --n) {
                const int c = character(random);
                page += static_cast<char>(0xE0 | (c >> 12));
                page += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                page += static_cast<char>(0x80 | (c & 0x3F));
            }
            page += clauses == 8 ? "。" : "，";
        }
    }
    return page + "</p></div>\n</body></html>\n";
}

// The site runs in a child process, so that its threads and their memory are not counted as the reader's.
struct Site {
    int port = 0;
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::u16string Address(const std::string& path) const { return MIYXMLHTTP::FromUtf8(Url(path)); }
};

// Serves the book from a child process until the parent goes; the port comes back through a pipe.
Site StartSite() {
    int portPipe[2];
    int lifePipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(lifePipe) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(portPipe[0]);
        ::close(lifePipe[1]);
        LoopbackServer server;
        server.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // A body sent without waiting for the ACK of its headers, as web servers do (tcp_nodelay): else
        // the loopback server's Nagle delay, 40 ms a page, would be measured as the reader's.
        server.server.set_tcp_nodelay(true);
        server.server.set_logger([](const httplib::Request&, const httplib::Response&) {});
        server.server.Get(R"(/b\d+/(\d+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(PageDelayMs));
            // A type the server does not compress: its own brotli at the highest quality takes about as
            // long as the page's 30 ms, and that would be measured as the reader's.
            response.set_content(NovelChapterPage(std::stoi(request.matches[1])),
                                 "application/octet-stream; charset=utf-8");
        });
        server.Start();
        const int port = server.Port();
        (void)!::write(portPipe[1], &port, sizeof port);
        char byte;
        while (::read(lifePipe[0], &byte, 1) > 0) {
        }
        std::_Exit(0);
    }
    ::close(portPipe[1]);
    ::close(lifePipe[0]); // kept open for the life of this process: the child ends when it closes
    Site site;
    if (::read(portPipe[0], &site.port, sizeof site.port) != sizeof site.port) {
        std::fprintf(stderr, "the site did not start\n");
        std::exit(1);
    }
    ::close(portPipe[0]);
    return site;
}

DownloadRun Download(const Site& server, Shelf::Store& store, int chapters, long idleKb) {
    std::vector<MIYXMLHTTP::BookChapter> list;
    list.reserve(static_cast<std::size_t>(chapters));
    for (int n = 1; n <= chapters; ++n) {
        list.push_back({MIYXMLHTTP::FromUtf8(SamplePages::ChapterTitle(n)),
                        server.Address("/b" + std::to_string(chapters) + "/" + std::to_string(n) + ".html")});
    }
    const std::string index = server.Url("/b" + std::to_string(chapters) + "/index.html");
    const Shelf::BookChapterCache cache(store, index);
    cache.Prepare();
    MIYXMLHTTP::DownloadOptions options;
    options.limits = {Connections, 0, 0};
    TransferLoop loop(MIYXMLHTTP::FetchOptions{}, nullptr);
    MIYXMLHTTP::BookDownload download(loop.Engine(), cache, std::move(list), options);
    QEventLoop events;
    download.OnFinished([&events] { events.quit(); });

    const long idle = idleKb;
    const bool peakReset = ResetPeak();
    long sampledPeak = idle;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&sampledPeak] { sampledPeak = std::max(sampledPeak, StatusKb("VmRSS:")); });
    sampler.start(20);
    QElapsedTimer clock;
    clock.start();
    download.Start();
    if (download.Running()) {
        events.exec();
    }
    DownloadRun run;
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const long peak = peakReset ? std::max(StatusKb("VmHWM:"), sampledPeak) : sampledPeak;
    run.peakOverIdleKb = peak - idle;
    run.done = download.Counts().done;
    run.failed = download.Counts().failed;
    return run;
}

template <typename Work> double MedianSeconds(int rounds, Work work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// What the EPUB's compression costs at the least: every cached chapter read and deflated at its level.
void DeflateCache(const BookSource& book) {
    std::string stored;
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        const auto text =
            book.cache.Read(static_cast<int32_t>(i + 1), MIYXMLHTTP::ToUtf8(book.chapters[i].address), stored);
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        out.resize(deflateBound(&z, text->size()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text->data()));
        z.avail_in = static_cast<uInt>(text->size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        deflateEnd(&z);
        crc32(0, reinterpret_cast<const Bytef*>(text->data()), static_cast<uInt>(text->size()));
    }
}

// What the TXT costs at the least: every kept chapter read and written into one file, made durable as
// the book is.
void CopyCache(const BookSource& book, const std::filesystem::path& target) {
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string stored;
    std::string buffer;
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        book.cache.Read(static_cast<int32_t>(i + 1), MIYXMLHTTP::ToUtf8(book.chapters[i].address), stored);
        buffer.append(stored);
        if (buffer.size() >= (1u << 20)) {
            (void)!::write(out, buffer.data(), buffer.size());
            buffer.clear();
        }
    }
    (void)!::write(out, buffer.data(), buffer.size());
    ::fsync(out);
    ::close(out);
}

} // namespace

int main(int argc, char* argv[]) {
    const Site server = StartSite(); // before any thread of this process is started
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();

    // Fewer chapters may be asked for, to try a change quickly: book_download_bench SMALL LARGE.
    const int smallCount = argc > 2 ? std::atoi(argv[1]) : 2000;
    const int largeCount = argc > 2 ? std::atoi(argv[2]) : 10000;
    {
        // libcurl loaded and one transfer made, as in a reader that has opened an index.
        Download(server, *Shelf::OpenStore(root / "warm-up.sqlite3").store, 1, 0);
    }
    const std::filesystem::path shelfFile = root / "shelf.sqlite3";
    const std::unique_ptr<Shelf::Store> store = std::move(Shelf::OpenStore(shelfFile).store);
    const long idle = StatusKb("VmRSS:");
    const DownloadRun small = Download(server, *store, smallCount, idle);
    const DownloadRun large = Download(server, *store, largeCount, idle);
    const double limit = smallCount * PageDelayMs / 1000.0 / Connections;

    // The books, from the 10,000-chapter cache.
    std::vector<MIYXMLHTTP::BookChapter> chapters;
    const std::string largeBook = "/b" + std::to_string(largeCount) + "/";
    for (int n = 1; n <= largeCount; ++n) {
        chapters.push_back({MIYXMLHTTP::FromUtf8(SamplePages::ChapterTitle(n)),
                            server.Address(largeBook + std::to_string(n) + ".html")});
    }
    const Shelf::BookChapterCache cache(*store, server.Url(largeBook + "index.html"));
    const BookSource book{u"基准测试之书", server.Address(largeBook + "index.html"), chapters, cache};
    std::uint64_t cachedBytes = 0;
    for (const char* part : {"", "-wal"}) {
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(shelfFile.string() + part, missing);
        cachedBytes += missing ? 0 : size;
    }
    const int Rounds = 3;
    const double epub = MedianSeconds(Rounds, [&] { WriteEpubBook(book, root / "book.epub"); });
    const double deflated = MedianSeconds(Rounds, [&] { DeflateCache(book); });
    const double txt = MedianSeconds(Rounds, [&] { WriteTxtBook(book, root / "book.txt", TxtEncoding::Utf8); });
    const double copied = MedianSeconds(Rounds, [&] { CopyCache(book, root / "copy.txt"); });

    std::printf("2,000 chapters, %d ms a page, %d connections, no pacing: %.2f s (%d done, %d failed); least %.2f s\n",
                PageDelayMs, Connections, small.seconds, small.done, small.failed, limit);
    std::printf("10,000 chapters, the same: %.2f s (%d done, %d failed)\n", large.seconds, large.done, large.failed);
    std::printf("peak resident over the idle process (%.1f MB): 2,000 chapters %.1f MB, 10,000 chapters %.1f MB\n",
                idle / 1024.0, small.peakOverIdleKb / 1024.0, large.peakOverIdleKb / 1024.0);
    std::printf("shelf file with 12,000 chapters: %.1f MB; medians of %d rounds:\n", cachedBytes / 1048576.0, Rounds);
    std::printf("  EPUB %.3f s, deflate of the kept bytes %.3f s; TXT %.3f s, copy of the kept texts %.3f s\n", epub,
                deflated, txt, copied);
    PrintRatioHeader();
    PrintRatioRow("2,000-chapter download / (2,000 x 30 ms / 4)", small.seconds / limit, 1.3);
    // Flat is measured as growth: a ratio of two small peaks says more about noise than about memory.
    const double growthMb = static_cast<double>(large.peakOverIdleKb - small.peakOverIdleKb) / 1024.0;
    std::printf("%-58s %8.1fMB %6.1fMB %s\n", "peak over idle, growth from 2,000 to 10,000 chapters", growthMb, 10.0,
                growthMb <= 10.0 ? "" : "OVER");
    std::printf("%-58s %8.1fMB %6.1fMB %s\n", "peak over idle, 10,000 chapters", large.peakOverIdleKb / 1024.0, 100.0,
                large.peakOverIdleKb <= 100 * 1024 ? "" : "OVER");
    PrintRatioRow("EPUB of 10,000 chapters / deflate of the same bytes", epub / deflated, 1.5);
    PrintRatioRow("TXT of 10,000 chapters / copy of the kept texts", txt / copied, 2.0);
    return 0;
}
