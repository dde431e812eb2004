/*
 * Carries an index or a chapter over its further pages. Both readers work in the same round: the
 * trail turns the next-page link of the page just read into an address or ends, the fetch brings
 * that page, and its final address goes back to the trail before its own next link is asked for.
 * An index feeds the caller's sink as it goes; a chapter gathers its text and gives it out only if
 * the trail did not run into its cap.
 */
#include "retrieval/multi_page.h"

#include "parsing/failure.h"
#include "retrieval/address.h"
#include "retrieval/failure_numbers.h"
#include "retrieval/page_trail.h"
#include "retrieval/utf.h"
#include "sites/layout_chapter.h"
#include "sites/layout_index.h"

namespace MIYXMLHTTP {

using Sites::PageLayout;

namespace {

// Chapter addresses on a later index page belong to that page's address, not the first page's that
// the window resolves the list against: they go into the list already resolved.
class ResolvingSink : public Module1::ChapterListSink {
public:
    ResolvingSink(Module1::ChapterListSink& sink, std::u16string_view pageAddress)
        : sink_(sink), pageAddress_(pageAddress) {}
    void AddAddress(std::u16string_view address) override { sink_.AddAddress(ResolveAddress(pageAddress_, address)); }
    void AddTitle(std::u16string_view title) override { sink_.AddTitle(title); }
    void CountEntry() override { sink_.CountEntry(); }
    bool WantsMore() const override { return sink_.WantsMore(); }

private:
    Module1::ChapterListSink& sink_;
    // A view, not a copy: the page whose address this is must outlive the sink, which lasts one
    // round of the loop.
    std::u16string_view pageAddress_;
};

} // namespace

bool ReadFurtherIndexPages(const FetchedPage& first, const PageLayout& layout, const PageFetch& fetch,
                           Module1::ChapterListSink& sink) {
    if (!layout.index) {
        return true;
    }
    PageTrail trail(first.address, layout.indexPageCap);
    std::u16string written = Sites::IndexNextPage(first.text, layout);
    // A cap ends the index quietly: the list holds what the pages up to it gave.
    while (const std::optional<std::u16string> next = trail.Next(written)) {
        // Asked before each fetch, so that a sink that wants no more costs no further request.
        if (!sink.WantsMore()) {
            return false;
        }
        const std::optional<FetchedPage> page = fetch(*next);
        if (!page) {
            return false;
        }
        trail.Arrived(page->address);
        ResolvingSink resolving(sink, page->address);
        Module1::ExtractChapterIndex(page->text, layout.index->Markers(), resolving);
        written = Sites::IndexNextPage(page->text, layout);
    }
    return sink.WantsMore();
}

std::optional<std::u16string> ReadWholeChapter(const FetchedPage& first, std::u16string_view chapterTitle,
                                               std::span<const PageLayout> layouts, const PageFetch& fetch,
                                               PageTrail::ListedChapter listed) {
    Sites::ChapterReading reading(first.text, chapterTitle, layouts, HostOf(first.address));
    // No layout was chosen for the page: the result is an empty text, distinct from the nothing
    // that stands for an abandoned read.
    if (reading.Layout() == nullptr) {
        return std::u16string();
    }
    PageTrail trail(first.address, reading.Layout()->chapterPageCap, std::move(listed));
    while (const std::optional<std::u16string> next = trail.Next(reading.NextPage())) {
        // Next has already counted the page it returned. The count starts at 1 for the first page,
        // so the first further page is named as page 2.
        const std::string where = "本章第 " + std::to_string(trail.Pages()) + " 页（" + ToUtf8(*next) + "）";
        std::optional<FetchedPage> page;
        try {
            page = fetch(*next);
        } catch (const Failure& failure) {
            throw Failure(FailureNumber::ChapterPageFailed, where + "未能读取，整章没有显示：" + failure.description());
        }
        if (!page) {
            return std::nullopt;
        }
        trail.Arrived(page->address);
        if (!reading.AddPage(page->text)) {
            throw Failure(FailureNumber::ChapterPageWithoutText,
                          where +
                              "里没有找到正文，整章没有显示。这一页可能出错了，或者站点规则里的章节标记已经不合适。");
        }
    }
    // With a cap of 3, pages 1 to 3 are read and one more unread, unlisted link ends the trail
    // here. The other ends mean that the text is complete.
    if (trail.Ended() == PageTrail::End::Capped) {
        throw Failure(FailureNumber::ChapterPagesOverCap,
                      "本章超过 " + std::to_string(reading.Layout()->chapterPageCap) +
                          " 页，已停止读取，整章没有显示。如果确实有这么多页，请在站点规则的 caps 里调高 "
                          "chapterPages。");
    }
    return std::move(reading.Text());
}

} // namespace MIYXMLHTTP
