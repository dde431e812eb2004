#include "shelf/database.h"
#include "shelf/store_opening.h"
#include "tests/shelf_test_folder.h"

#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace {

using namespace Shelf;

constexpr int32_t Chapters = 200;

std::string ChapterAddress(int32_t position, std::int64_t round) {
    return "http://k.test/" + std::to_string(position) + ".html?r=" + std::to_string(round);
}

// Long enough to span many pages, and made from its own address, so that half of one is seen.
std::string ChapterTextOf(const std::string& address) {
    std::string text;
    while (text.size() < 40000) {
        text += address + "　正文。\n";
    }
    return text + "【完】";
}

// What the writer tells the test: it is about to commit a step, or it has committed it.
struct Report {
    std::int64_t step;
    bool committed;
};

// The child: keeps chapter texts, whole chapter lists and reading positions, one change after another,
// telling the parent before and after each position it keeps, until it is killed.
[[noreturn]] void Write(const std::filesystem::path& file, std::int64_t firstStep, int reports) {
    StoreOpening opening = OpenStore(file);
    if (!opening.store->Keeps()) {
        ::_exit(2);
    }
    Store& store = *opening.store;
    const BookId book = store.BookFor("http://k.test/");
    for (std::int64_t step = firstStep;; ++step) {
        const int32_t position = static_cast<int32_t>(step % Chapters) + 1;
        const std::string address = ChapterAddress(position, step);
        store.KeepChapterText(book, position, address, ChapterTextOf(address));
        if (step % 50 == 0) {
            std::vector<ListedChapter> list;
            for (int32_t i = 1; i <= 2000; ++i) {
                list.push_back({"第" + std::to_string(i) + "章 · " + std::to_string(step), ChapterAddress(i, step)});
            }
            store.KeepChapterList(book, list);
        }
        Report report{step, false};
        if (::write(reports, &report, sizeof report) != sizeof report) {
            ::_exit(3);
        }
        store.KeepReadingPosition(book, {address, "第" + std::to_string(position) + "章", position, step});
        report.committed = true;
        if (::write(reports, &report, sizeof report) != sizeof report) {
            ::_exit(3);
        }
    }
}

// A killed reader loses nothing it committed and keeps nothing half: after each of 20 kills at random
// moments, the file passes SQLite's integrity check, the reading position is the last one committed
// (or the one whose commit was under way), every kept chapter text is whole, and the chapter list is one
// whole list.
TEST(ShelfKill, aKilledWriterLeavesEveryChangeWholeOrNotMade) {
    TestFolder folder;
    const auto file = folder.Path() / "shelf.sqlite3";
    std::mt19937 random(std::random_device{}());
    std::int64_t nextStep = 0;
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            Write(file, nextStep, pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        // Reports are read until the random moment; the first shows the writer under way.
        std::int64_t committed = kill > 0 ? nextStep - 1 : -1; // -1: none
        std::int64_t underWay = -1;
        const auto readReport = [&](int timeoutMs) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            if (::poll(&ready, 1, timeoutMs) <= 0) {
                return false;
            }
            Report report{};
            if (::read(pipeEnds[0], &report, sizeof report) != sizeof report) {
                return false;
            }
            (report.committed ? committed : underWay) = report.step;
            return true;
        };
        ASSERT_TRUE(readReport(20000)) << "the writer never got going";
        const auto moment = std::chrono::steady_clock::now() +
                            std::chrono::microseconds(std::uniform_int_distribution(0, 60000)(random));
        while (std::chrono::steady_clock::now() < moment) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(moment - std::chrono::steady_clock::now());
            readReport(static_cast<int>(left.count()));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        while (readReport(0)) {
        }
        ::close(pipeEnds[0]);

        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
            const Database check(raw, file.string());
            Statement integrity(check, "PRAGMA integrity_check");
            ASSERT_TRUE(integrity.Step());
            EXPECT_EQ(integrity.Text(0), "ok");
        }
        StoreOpening opening = OpenStore(file);
        ASSERT_EQ(opening.as, OpenedAs::Kept) << opening.Message();
        Store& store = *opening.store;
        const BookId book = store.BookFor("http://k.test/");
        // A writer killed before it committed its first position leaves none, and that is whole too.
        const std::optional<ReadingPosition> position = store.ReadingPositionOf(book);
        const std::int64_t kept = position ? position->firstCharacter : -1;
        EXPECT_TRUE(kept == committed || kept == underWay)
            << "kept " << kept << ", last committed " << committed << ", under way " << underWay;

        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        const Database look(raw, file.string());
        Statement texts(look, "SELECT address, text FROM chapter_text");
        int whole = 0;
        while (texts.Step()) {
            EXPECT_EQ(texts.Text(1), ChapterTextOf(std::string(texts.Text(0)))) << texts.Text(0);
            ++whole;
        }
        EXPECT_GT(whole, 0);
        Statement lists(look, "SELECT count(*), count(DISTINCT substr(title, instr(title, '·'))) FROM chapter");
        ASSERT_TRUE(lists.Step());
        EXPECT_TRUE(lists.Int(0) == 0 || (lists.Int(0) == 2000 && lists.Int(1) == 1))
            << lists.Int(0) << " entries from " << lists.Int(1) << " lists";
        nextStep = kept + 1;
    }
}

} // namespace
