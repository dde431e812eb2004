// Every transfer of the reader runs on one engine: a page fetch waits on it while other transfers on it,
// a download's or a fetch nested in the wait, go on.
#include "parsing/chapter_page_rule.h"
#include "retrieval/book_download.h"
#include "retrieval/fetch_page_text.h"
#include "tests/book_site.h"
#include "tests/support/chapters_in_memory.h"
#include "tests/support/test_text.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace MIYXMLHTTP;

namespace {

using Clock = std::chrono::steady_clock;

// Lets a held answer go once the condition holds, or after five seconds, so that a test whose
// condition never comes ends (and fails).
bool ReleaseWhen(Latch& latch, Clock::time_point since, bool condition) {
    if (condition || Clock::now() - since > std::chrono::seconds(5)) {
        latch.Release();
    }
    return true;
}

TEST(SharedEngine, AFetchNestedInAnotherFetchsPumpCarriesTheOuterTransferToItsEnd) {
    LoopbackServer server;
    Latch& outerAnswer = server.ServeHeld("/outer", "<p>outer</p>");
    Latch& innerAnswer = server.ServeHeld("/inner", "<p>inner</p>");
    server.Start();
    TransferEngine engine;
    std::optional<FetchedPage> inner;
    bool outerDoneWhileInnerRan = false;
    const auto since = Clock::now();
    const auto outer = FetchPageText(engine, server.Address("/outer"), [&] {
        if (inner || !outerAnswer.IsHolding()) {
            return true;
        }
        // A handler that runs inside the outer wait and fetches a page of its own.
        outerAnswer.Release();
        inner = FetchPageText(engine, server.Address("/inner"), [&] {
            // The inner transfer is the only one left once the outer one has arrived.
            outerDoneWhileInnerRan = outerDoneWhileInnerRan || engine.Running() == 1;
            return ReleaseWhen(innerAnswer, since, outerDoneWhileInnerRan);
        });
        return true;
    });
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->text, u"<p>outer</p>");
    EXPECT_EQ(inner->text, u"<p>inner</p>");
    EXPECT_EQ(outer->status, 200);
    EXPECT_TRUE(outerDoneWhileInnerRan) << "the outer transfer stood still while the nested fetch waited";
    EXPECT_EQ(engine.Running(), 0u);
}

// No event loop here: only the fetch's waits drive the engine, so the download moves on in them alone.
TEST(SharedEngine, ADownloadOnTheEngineMovesOnWhileAFetchWaits) {
    BookSite site;
    for (int n = 1; n <= 3; ++n) {
        const std::string title = "第" + std::to_string(n) + "章";
        site.chapters.push_back({title, "/c/" + std::to_string(n) + ".html", {title + "的正文。"}});
        site.ServeChapter(site.chapters.back().href, BookSite::ChapterPage(title, site.chapters.back().paragraphs));
    }
    Latch& pageAnswer = site.server.ServeHeld("/page", "<p>page</p>");
    site.server.Start();
    const ChaptersInMemory cache;
    std::vector<BookChapter> chapters;
    for (const BookSite::Chapter& chapter : site.chapters) {
        chapters.push_back({U16(chapter.title), site.server.Address(chapter.href)});
    }
    DownloadOptions options;
    options.limits = {2, 0, 0};
    TransferEngine engine;
    BookDownload download(engine, cache, std::move(chapters), options, Module1::SinglePageChapter);
    download.Start();
    const auto since = Clock::now();
    const auto page = FetchPageText(engine, site.server.Address("/page"),
                                    [&] { return ReleaseWhen(pageAnswer, since, !download.Running()); });
    ASSERT_TRUE(page);
    EXPECT_EQ(page->text, u"<p>page</p>");
    EXPECT_EQ(download.Counts().done, 3) << "the download stood still while the fetch waited: "
                                         << download.CacheFailure();
}

} // namespace
