// A whole-book download from a loopback site that takes 30 ms for every page, against the time that
// four connections need at the least; the memory it takes at 2,000 and at 10,000 chapters; and the
// book files written from the cache against compressing and copying the same bytes.
#include "book_download.h"
#include "charset.h"
#include "epub_book_writer.h"
#include "loopback_server.h"
#include "sample_pages.h"
#include "transfer_loop.h"
#include "txt_book_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int PageDelayMs = 30;
constexpr int Connections = 4;

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return 0;
}

// The peak resident size from here on, where the kernel lets it be reset; sampled besides.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

struct DownloadRun {
    double seconds = 0;
    long peakOverIdleKb = 0;
    int done = 0;
    int failed = 0;
};

DownloadRun Download(LoopbackServer& server, const std::filesystem::path& cacheRoot, int chapters) {
    std::vector<MIYXMLHTTP::BookChapter> list;
    list.reserve(static_cast<std::size_t>(chapters));
    for (int n = 1; n <= chapters; ++n) {
        list.push_back({MIYXMLHTTP::Utf8ToText(SamplePages::ChapterTitle(n)),
                        server.Address("/b" + std::to_string(chapters) + "/" + std::to_string(n) + ".html")});
    }
    const std::string index = server.Url("/b" + std::to_string(chapters) + "/index.html");
    MIYXMLHTTP::ChapterCache cache(cacheRoot, index);
    cache.Prepare();
    MIYXMLHTTP::DownloadOptions options;
    options.limits = {Connections, 0, 0};
    TransferLoop loop(MIYXMLHTTP::FetchOptions{}, nullptr);
    MIYXMLHTTP::BookDownload download(loop.Engine(), cache, std::move(list), options);
    QEventLoop events;
    download.OnFinished([&events] { events.quit(); });

    const long idle = StatusKb("VmRSS:");
    const bool peakReset = ResetPeak();
    long sampledPeak = idle;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&sampledPeak] { sampledPeak = std::max(sampledPeak, StatusKb("VmRSS:")); });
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
        const auto text = book.cache.Read(static_cast<int32_t>(i + 1), MIYXMLHTTP::TextToUtf8(book.chapters[i].address),
                                          stored);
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

// What the TXT costs at the least: every cache file read and written into one file, made durable as
// the book is.
void CopyCache(const BookSource& book, const std::filesystem::path& target) {
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string stored;
    std::string buffer;
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        book.cache.Read(static_cast<int32_t>(i + 1), MIYXMLHTTP::TextToUtf8(book.chapters[i].address), stored);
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
    QCoreApplication application(argc, argv);
    LoopbackServer server;
    server.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.server.Get(R"(/b\d+/(\d+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(PageDelayMs));
        response.set_content(SamplePages::ContentChapterPage(std::stoi(request.matches[1]), 30),
                             "text/html; charset=utf-8");
    });
    server.Start();
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();

    const DownloadRun small = Download(server, root / "cache", 2000);
    const DownloadRun large = Download(server, root / "cache", 10000);
    const double limit = 2000.0 * PageDelayMs / 1000.0 / Connections;

    // The books, from the 10,000-chapter cache.
    std::vector<MIYXMLHTTP::BookChapter> chapters;
    for (int n = 1; n <= 10000; ++n) {
        chapters.push_back({MIYXMLHTTP::Utf8ToText(SamplePages::ChapterTitle(n)),
                            server.Address("/b10000/" + std::to_string(n) + ".html")});
    }
    const MIYXMLHTTP::ChapterCache cache(root / "cache", server.Url("/b10000/index.html"));
    const BookSource book{u"基准测试之书", server.Address("/b10000/index.html"), chapters, cache};
    std::uint64_t cachedBytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache.Folder())) {
        cachedBytes += entry.file_size();
    }
    const int Rounds = 3;
    const double epub = MedianSeconds(Rounds, [&] { WriteEpubBook(book, root / "book.epub"); });
    const double deflated = MedianSeconds(Rounds, [&] { DeflateCache(book); });
    const double txt = MedianSeconds(Rounds, [&] { WriteTxtBook(book, root / "book.txt", TxtEncoding::Utf8); });
    const double copied = MedianSeconds(Rounds, [&] { CopyCache(book, root / "copy.txt"); });
    server.Stop();

    std::printf("2,000 chapters, %d ms a page, %d connections, no pacing: %.2f s (%d done, %d failed); least %.2f s\n",
                PageDelayMs, Connections, small.seconds, small.done, small.failed, limit);
    std::printf("10,000 chapters, the same: %.2f s (%d done, %d failed)\n", large.seconds, large.done, large.failed);
    std::printf("peak resident over idle: 2,000 chapters %.1f MB, 10,000 chapters %.1f MB\n",
                small.peakOverIdleKb / 1024.0, large.peakOverIdleKb / 1024.0);
    std::printf("cache of 10,000 chapters: %.1f MB; medians of %d rounds:\n", cachedBytes / 1048576.0, Rounds);
    std::printf("  EPUB %.3f s, deflate of the cached bytes %.3f s; TXT %.3f s, copy of the cache files %.3f s\n",
                epub, deflated, txt, copied);
    std::printf("\n%-58s %10s %8s\n", "ratio", "measured", "target");
    const auto ratio = [](const char* label, double measured, double target) {
        std::printf("%-58s %9.2fx %7.2fx %s\n", label, measured, target, measured <= target ? "" : "OVER");
    };
    ratio("2,000-chapter download / (2,000 x 30 ms / 4)", small.seconds / limit, 1.3);
    ratio("peak over idle, 10,000 / 2,000 chapters", static_cast<double>(large.peakOverIdleKb) /
                                                         static_cast<double>(std::max(1L, small.peakOverIdleKb)),
          1.5);
    std::printf("%-58s %8.1fMB %6.1fMB %s\n", "peak over idle, 10,000 chapters", large.peakOverIdleKb / 1024.0, 100.0,
                large.peakOverIdleKb <= 100 * 1024 ? "" : "OVER");
    ratio("EPUB of 10,000 chapters / deflate of the same bytes", epub / deflated, 1.5);
    ratio("TXT of 10,000 chapters / copy of the cache files", txt / copied, 2.0);
    return 0;
}
