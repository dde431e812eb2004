// What keeping the reading position costs on the event loop, on a real shelf file of 300 books of
// 2,000 chapters each: one transaction in WAL mode, as the window does it when another chapter opens,
// every ten seconds while reading and before the reader ends.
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

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

    std::vector<double> saves;
    saves.reserve(Saves);
    for (int i = 0; i < Saves; ++i) {
        const Shelf::BookId book = books[static_cast<std::size_t>(i) % books.size()];
        const int chapter = i % ChaptersEach + 1;
        const Shelf::ReadingPosition position{"http://host.test/" + std::to_string(chapter) + ".html",
                                              "第" + std::to_string(chapter) + "章 标题", chapter, i * 7};
        const auto start = std::chrono::steady_clock::now();
        store->KeepReadingPosition(book, position);
        saves.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    std::sort(saves.begin(), saves.end());
    const double median = saves[saves.size() / 2];
    const double p99 = saves[saves.size() * 99 / 100];
    const auto slow = std::count_if(saves.begin(), saves.end(), [](double ms) { return ms > 1.0; });

    std::printf("shelf of %d books of %d chapters: opened in %.2f ms, its %zu rows listed in %.2f ms\n", Books,
                ChaptersEach, openMs, shelved, listMs);
    std::printf("%d reading positions kept, one transaction each: median %.3f ms, 99th percentile %.3f ms, "
                "%ld over 1 ms, the slowest %.3f ms\n",
                Saves, median, p99, static_cast<long>(slow), saves.back());
    PrintRatioHeader();
    PrintMillisecondsRow("reading position kept, median", median, 1.0);
    PrintMillisecondsRow("reading position kept, 99th percentile", p99, 1.0);
    store.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
