// What keeping the reading position costs on the event loop, on a real shelf file of 300 books of
// 2,000 chapters each: one transaction in WAL mode, as the window does it when another chapter opens,
// every ten seconds while reading and before the reader ends. Timed on a quiet store, and on a store
// that a whole-book download keeps chapters into between the saves, as on the one loop they share.
#include "bench/ratio_row.h"
#include "shelf/store_opening.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

constexpr int Books = 300;
constexpr int ChaptersEach = 2000;
constexpr int Saves = 3000;
// Chapters a download keeps between two saves of the place, each of some 3,000 characters.
constexpr int ChaptersBetweenSaves = 4;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double median = 0;
    double p99 = 0;
    double slowest = 0;
    long over1ms = 0;
    std::size_t count = 0;
};

Figures Of(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(),
            static_cast<long>(std::count_if(ms.begin(), ms.end(), [](double m) { return m > 1.0; })), ms.size()};
}

// Saves reading positions; between two, downloading keeps that many chapter texts of another book,
// each timed into keeps.
std::vector<double> TimeSaves(Shelf::Store& store, const std::vector<Shelf::BookId>& books, int keptBetween,
                              int& downloaded, std::vector<double>& keeps) {
    std::string paragraphs;
    for (int p = 0; p < 60; ++p) {
        paragraphs += "　　他抬头看了看天色，山风吹过林梢，远处的钟声一下一下地传来，像是在催人赶路。\n";
    }
    const Shelf::BookId downloading = books.back();
    std::vector<double> saves;
    saves.reserve(Saves);
    for (int i = 0; i < Saves; ++i) {
        for (int k = 0; k < keptBetween; ++k) {
            const int position = downloaded++ % ChaptersEach + 1;
            const auto start = std::chrono::steady_clock::now();
            store.KeepChapterText(downloading, position,
                                  "http://host2.test/book/299/" + std::to_string(position) + ".html",
                                  std::to_string(downloaded) + paragraphs);
            keeps.push_back(Ms(std::chrono::steady_clock::now() - start));
        }
        const Shelf::BookId book = books[static_cast<std::size_t>(i) % (books.size() - 1)];
        const int chapter = i % ChaptersEach + 1;
        const Shelf::ReadingPosition position{"http://host.test/" + std::to_string(chapter) + ".html",
                                              "第" + std::to_string(chapter) + "章 标题", chapter, i * 7};
        const auto start = std::chrono::steady_clock::now();
        store.KeepReadingPosition(book, position);
        saves.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    return saves;
}

void Say(const char* situation, const Figures& figures) {
    std::printf("%zu reading positions kept, %s: median %.3f ms, 99th percentile %.3f ms, %ld over 1 ms, the "
                "slowest %.3f ms\n",
                figures.count, situation, figures.median, figures.p99, figures.over1ms, figures.slowest);
}

} // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shelf-bench-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    const std::filesystem::path file = folder / "shelf.sqlite3";
    std::vector<Shelf::BookId> books;
    {
        std::unique_ptr<Shelf::Store> store = std::move(Shelf::OpenStore(file).store);
        for (int b = 0; b < Books; ++b) {
            const std::string index = "http://host" + std::to_string(b % 3) + ".test/book/" + std::to_string(b) + "/";
            const Shelf::BookId book = store->Shelve({index, "书" + std::to_string(b), ""});
            std::vector<Shelf::ListedChapter> list;
            list.reserve(ChaptersEach);
            for (int c = 1; c <= ChaptersEach; ++c) {
                list.push_back({"第" + std::to_string(c) + "章 标题", index + std::to_string(c) + ".html"});
            }
            store->KeepChapterList(book, list);
            books.push_back(book);
        }
    }
    const auto opening = std::chrono::steady_clock::now();
    std::unique_ptr<Shelf::Store> store = std::move(Shelf::OpenStore(file).store);
    const double openMs = Ms(std::chrono::steady_clock::now() - opening);
    const auto listing = std::chrono::steady_clock::now();
    const std::size_t shelved = store->Books().size();
    const double listMs = Ms(std::chrono::steady_clock::now() - listing);

    int downloaded = 0;
    std::vector<double> keeps;
    std::vector<double> quietSaves = TimeSaves(*store, books, 0, downloaded, keeps);
    // The first save of a run prepares its statements and reads its pages from the disk: said apart.
    const double firstMs = quietSaves.front();
    quietSaves.erase(quietSaves.begin());
    const Figures quiet = Of(quietSaves);
    const Figures loaded = Of(TimeSaves(*store, books, ChaptersBetweenSaves, downloaded, keeps));
    const Figures kept = Of(keeps);

    std::printf("shelf of %d books of %d chapters: opened in %.2f ms, its %zu rows listed in %.2f ms\n", Books,
                ChaptersEach, openMs, shelved, listMs);
    std::printf("the first reading position kept in the run: %.3f ms\n", firstMs);
    Say("one transaction each, quiet store, after the first", quiet);
    Say(("a download keeping " + std::to_string(ChaptersBetweenSaves) + " chapters between two").c_str(), loaded);
    // Where the copying of the log into the file went: the download's keeps, not held to the target.
    std::printf("%zu chapter texts kept by the download meanwhile: median %.3f ms, 99th percentile %.3f ms, the "
                "slowest %.3f ms\n",
                keeps.size(), kept.median, kept.p99, kept.slowest);
    PrintRatioHeader();
    PrintMillisecondsRow("reading position kept, median", quiet.median, 1.0);
    PrintMillisecondsRow("reading position kept, 99th percentile", quiet.p99, 1.0);
    PrintMillisecondsRow("reading position kept while downloading, median", loaded.median, 1.0);
    PrintMillisecondsRow("reading position kept while downloading, 99th percentile", loaded.p99, 1.0);
    store.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
