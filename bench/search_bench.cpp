// Searching what the shelf keeps: 10,000 generated chapters of 3,000 Chinese characters kept in a
// store, the full-text index built over them at once, queries of three and of one or two characters
// against a memmem scan of the same texts held in memory, the index's size, keeping a chapter with
// and without its index entry, and finding in one chapter shown in the reading pane.
#include "bench/ratio_row.h"
#include "parsing/folded_text.h"
#include "retrieval/utf.h"
#include "shelf/database.h"
#include "shelf/kept_text_search.h"
#include "shelf/schema.h"
#include "shelf/search_index.h"
#include "shelf/store_opening.h"
#include "tests/support/median.h"
#include "window/find_bar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile int sink = 0; // what a measured loop found, so that it is not optimised away

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Text with the skew of real prose: a few characters very common, most rare (Zipf over 3,000
// ideographs), with a paragraph break now and then.
class ProseMaker {
public:
    ProseMaker() : random_(20261219) {
        std::vector<double> weights;
        for (int i = 1; i <= 3000; ++i) {
            weights.push_back(1.0 / i);
        }
        pick_ = std::discrete_distribution<int>(weights.begin(), weights.end());
    }
    std::u16string Chapter(int characters) {
        std::u16string text;
        text.reserve(static_cast<std::size_t>(characters) + characters / 40);
        for (int i = 0; i < characters; ++i) {
            text.push_back(static_cast<char16_t>(0x4E00 + pick_(random_) * 7 % 20000));
            if (i % 97 == 96) {
                text += u"\r\n";
            }
        }
        return text;
    }

private:
    std::mt19937 random_;
    std::discrete_distribution<int> pick_;
};

constexpr int Books = 100;
constexpr int ChaptersPerBook = 100;
constexpr int Characters = 3000;

std::string Address(int book, int chapter) {
    return "http://b" + std::to_string(book) + ".test/" + std::to_string(chapter) + ".html";
}

// A store of the version before the index, filled directly, so that the index is then built at once.
void WriteUnindexedCorpus(const std::filesystem::path& file, const std::vector<std::string>& texts) {
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    Shelf::Database db(raw, file.string());
    db.Execute("PRAGMA journal_mode = WAL");
    Shelf::Transaction change(db);
    Shelf::MigrateSchema(db, 0, 1);
    Shelf::Statement book(db, "INSERT INTO book (id, index_address, title, shelved, last_read) VALUES (?, ?, ?, 1, ?)");
    Shelf::Statement text(db, "INSERT INTO chapter_text (book_id, position, address, text, fetched_at) "
                              "VALUES (?, ?, ?, ?, 0)");
    for (int b = 0; b < Books; ++b) {
        const std::string index = "http://b" + std::to_string(b) + ".test/";
        const std::string title = "书" + std::to_string(b);
        book.Bind(1, b + 1).Bind(2, index).Bind(3, title).Bind(4, b).Run();
        book.Reset();
        for (int c = 0; c < ChaptersPerBook; ++c) {
            const std::string address = Address(b, c + 1);
            text.Bind(1, b + 1).Bind(2, c + 1).Bind(3, address);
            text.Bind(4, texts[static_cast<std::size_t>(b * ChaptersPerBook + c)]).Run();
            text.Reset();
        }
    }
    change.Commit();
}

// The honest yardstick: the same texts in memory, in the same order, scanned with memmem until 50
// hits, or to the end.
double MemmemFirst50(const std::vector<const std::string*>& inOrder, const std::string& query) {
    const Clock::time_point start = Clock::now();
    int hits = 0;
    for (const std::string* text : inOrder) {
        const char* at = text->data();
        const char* end = text->data() + text->size();
        while (const void* found = memmem(at, static_cast<std::size_t>(end - at), query.data(), query.size())) {
            at = static_cast<const char*>(found) + query.size();
            ++hits;
        }
        if (hits >= 50) {
            break;
        }
    }
    sink = hits;
    return MsSince(start);
}

double OursFirst50(Shelf::Store& store, std::u16string_view query, bool all = false) {
    const Clock::time_point start = Clock::now();
    Shelf::KeptTextSearch search(store, query);
    std::vector<Shelf::KeptTextHit> hits;
    while (search.Continue(hits, 20) && (all || hits.size() < 50)) {
    }
    return MsSince(start);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();

    ProseMaker prose;
    std::vector<std::u16string> chapters;
    std::vector<std::string> texts;
    for (int i = 0; i < Books * ChaptersPerBook; ++i) {
        chapters.push_back(prose.Chapter(Characters));
        texts.push_back(MIYXMLHTTP::ToUtf8(chapters.back()));
    }
    std::uint64_t textBytes = 0;
    for (const std::string& t : texts) {
        textBytes += t.size();
    }

    // The whole index at once, in the steps the window takes between its turns.
    const auto corpus = root / "corpus.sqlite3";
    WriteUnindexedCorpus(corpus, texts);
    Shelf::StoreOpening opening = Shelf::OpenStore(corpus);
    Shelf::Store& store = *opening.store;
    Shelf::SearchIndexing indexing(store);
    double longestStepMs = 0;
    const Clock::time_point buildStart = Clock::now();
    // One piece of work a turn, as the window does it: merging while there is merging to do, else indexing.
    for (bool complete = false, merging = false; !complete || merging;) {
        const Clock::time_point step = Clock::now();
        if (merging) {
            merging = indexing.Tidy();
        } else {
            complete = indexing.Step(Shelf::SearchIndexing::StepChapters).Complete();
            merging = true;
        }
        longestStepMs = std::max(longestStepMs, MsSince(step));
    }
    const double buildMs = MsSince(buildStart);
    Shelf::Statement size(store.Connection(), "SELECT (SELECT sum(length(block)) FROM chapter_search_data) + "
                                              "(SELECT sum(length(term)) + 16 * count(*) FROM chapter_search_idx)");
    size.Step();
    const double indexBytes = static_cast<double>(size.Int(0));
    size.Reset();

    // Queries as readers type them: three characters and one or two, taken from the texts so that they hit.
    std::mt19937 random(7);
    std::vector<const std::string*> inShelfOrder; // books by when last read, the newest first
    for (int b = Books - 1; b >= 0; --b) {
        for (int c = 0; c < ChaptersPerBook; ++c) {
            inShelfOrder.push_back(&texts[static_cast<std::size_t>(b * ChaptersPerBook + c)]);
        }
    }
    std::vector<double> ours3, theirs3, ours1, ours2All, oursRare3;
    for (int q = 0; q < 21; ++q) {
        const std::u16string& chapter = chapters[random() % chapters.size()];
        std::size_t at = random() % (chapter.size() - 10);
        while (chapter[at] == u'\r' || chapter[at] == u'\n' || chapter[at + 1] == u'\r' || chapter[at + 1] == u'\n' ||
               chapter[at + 2] == u'\r' || chapter[at + 2] == u'\n') {
            ++at;
        }
        const std::u16string three = chapter.substr(at, 3);
        ours3.push_back(OursFirst50(store, three));
        theirs3.push_back(MemmemFirst50(inShelfOrder, MIYXMLHTTP::ToUtf8(three)));
        ours1.push_back(OursFirst50(store, chapter.substr(at, 1)));
        ours2All.push_back(OursFirst50(store, chapter.substr(at, 2), true));
    }

    // Keeping a chapter, with its index entry and without (the index's triggers dropped).
    const auto keepWith = root / "with.sqlite3";
    const auto keepWithout = root / "without.sqlite3";
    double withMs = 0;
    double withoutMs = 0;
    double longestKeepMs = 0;
    {
        Shelf::StoreOpening with = Shelf::OpenStore(keepWith);
        Shelf::StoreOpening without = Shelf::OpenStore(keepWithout);
        without.store->Connection().Execute("DROP TRIGGER chapter_text_indexed; DROP TRIGGER chapter_text_reindexed;"
                                            "DROP TRIGGER chapter_text_unindexed");
        const Shelf::BookId a = with.store->BookFor("http://k.test/");
        const Shelf::BookId b = without.store->BookFor("http://k.test/");
        for (int round = 0; round < 5; ++round) {
            for (Shelf::StoreOpening* side : {&with, &without}) {
                const Clock::time_point start = Clock::now();
                for (int c = 0; c < 200; ++c) {
                    const Clock::time_point one = Clock::now();
                    side->store->KeepChapterText(side == &with ? a : b, round * 200 + c + 1, Address(0, c + 1),
                                                 texts[static_cast<std::size_t>(c)]);
                    if (side == &with) {
                        // The window tidies between keeps; here after every fifth.
                        while (c % 5 == 4 && Shelf::SearchIndexing(*side->store).Tidy()) {
                        }
                        longestKeepMs = std::max(longestKeepMs, MsSince(one));
                    }
                }
                (side == &with ? withMs : withoutMs) += MsSince(start);
            }
        }
    }

    // Finding in one chapter shown in the pane: folding, every hit, and their highlighting.
    QWidget window;
    auto* pane = new QPlainTextEdit(&window);
    auto* bar = new FindBar(pane, &window);
    window.resize(1000, 700);
    pane->resize(1000, 700);
    window.show();
    std::vector<double> paneCommon, paneThree;
    for (int n = 0; n < 21; ++n) {
        pane->setPlainText(QString::fromStdU16String(chapters[static_cast<std::size_t>(n)]));
        bar->Open();
        const QString common = QString::fromStdU16String(chapters[static_cast<std::size_t>(n)].substr(0, 1));
        Clock::time_point start = Clock::now();
        bar->Entry()->setText(common);
        paneCommon.push_back(MsSince(start));
        bar->Entry()->clear();
        start = Clock::now();
        bar->Entry()->setText(QString::fromStdU16String(chapters[static_cast<std::size_t>(n)].substr(100, 3)));
        paneThree.push_back(MsSince(start));
        bar->Close();
    }

    std::printf("\n%zu chapters, %.1f MB of UTF-8 text; index %.1f MB\n", texts.size(), textBytes / 1e6,
                indexBytes / 1e6);
    PrintRatioHeader();
    PrintMillisecondsRow("three characters, first 50 results (median of 21)", Median(ours3), 100);
    std::printf("%-58s %9.2fx %8s\n", "  the same / memmem scan of the texts in memory",
                Median(ours3) / Median(theirs3), "-");
    PrintMillisecondsRow("one character, first 50 results (median of 21)", Median(ours1), 1000);
    PrintMillisecondsRow("two characters, every result (median of 21)", Median(ours2All), 1000);
    PrintMillisecondsRow("finding one character in a chapter in the pane", Median(paneCommon), 16);
    PrintMillisecondsRow("finding three characters in a chapter in the pane", Median(paneThree), 16);
    PrintRatioRow("index size / the texts' UTF-8 bytes", indexBytes / static_cast<double>(textBytes), 3);
    PrintRatioRow("keeping a chapter with its index entry / without", withMs / withoutMs, 2);
    std::printf("%-58s %8.2fms / %.2fms, longest %.1fms\n", "  a keep with / without its entry, each", withMs / 1000,
                withoutMs / 1000, longestKeepMs);
    PrintMillisecondsRow("building the whole index at once", buildMs, 120'000);
    PrintMillisecondsRow("  its longest step between two turns of the loop", longestStepMs, 30);
    return 0;
}
