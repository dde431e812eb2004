#pragma once

#include "parsing/chapter_page_rule.h"
#include "parsing/chapter_verdict.h"
#include "retrieval/transfer_engine.h"
#include "shelf/store.h"
#include "sites/page_layout.h"
#include "sites/site_policy.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Shelf {

// How politely the check treats each host, and how long it waits for one that asks it to.
struct UpdateCheckOptions {
    int connections = 2;  // transfers at once to one host
    int pauseMinMs = 300; // the pause between two requests' starts to one host is drawn from [min, max]
    int pauseMaxMs = 800;
    int retries = 2;        // further attempts after a failed transfer, a 429 or a 503
    int retryBaseMs = 1000; // the first retry's wait when the host names none; doubled for each further one
    // A host that asks for a longer wait than this is not waited for: its books are checked next time.
    int longestWaitMs = 60'000;
    // The limits and charset a site's layout gives its host; asked once per host.
    std::function<Sites::SitePolicy(std::u16string_view host)> sitePolicy;
    // What block pages say, for the suspect chapters fetched again; none: only empty and short ones.
    std::shared_ptr<const Module1::BlockPhrases> blockPhrases;
};

enum class CheckState { Waiting, Checking, Unchanged, Updated, Unreadable };

// What the check found for one book.
struct BookCheck {
    BookId book = 0;
    std::string title;
    CheckState state = CheckState::Waiting;
    int32_t added = 0;   // chapters listed now that were not before
    int32_t removed = 0; // chapters no longer listed
    int32_t requests = 0;
    int32_t suspectFetched = 0; // suspect chapters fetched again
    int32_t suspectCleared = 0; // of those, now looking like real chapters
    std::string reason;         // why the index could not be read, for Unreadable
};

// Checks the index of every book on the shelf for new chapters, on the transfer engine's loop, at the
// host's pace the engine keeps for every user of it (a few requests at once with a jittered pause
// between them, slower after a refusal, Retry-After honoured):
// - a conditional GET with the validators the host gave last time: a 304 is "nothing changed";
// - of an index over several pages, the last kept page first, then the pages it links to; the first
//   page again only when the last one no longer reads, so that a grown index costs a request or two;
// - a list that only grew is extended; one that changed in the middle is taken with the texts and the
//   reading position following their chapters by address; an index that errs, no longer reads or would
//   leave the book with less than half of its chapters leaves the kept list whole;
// - the book's chapters kept marked suspect are fetched again and kept anew.
// Everything found is kept in the store as each book finishes.
class UpdateCheck {
public:
    using Changed = std::function<void(const BookCheck& book)>;
    using Finished = std::function<void()>;

    // layouts read the index and chapter pages and must outlive the check.
    UpdateCheck(Store& store, MIYXMLHTTP::TransferEngine& engine, std::span<const Sites::PageLayout> layouts,
                UpdateCheckOptions options = {});
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // changed runs when a book's check begins and when it ends; finished once every book is done.
    void OnChanged(Changed changed) { changed_ = std::move(changed); }
    void OnFinished(Finished finished) { finished_ = std::move(finished); }

    // Checks every book on the shelf; finished runs at once for an empty shelf. While a check runs, the
    // books not in it are added to it.
    void Start();
    // Checks one book of the shelf: added to the check that runs, or checked alone.
    void Add(BookId book);
    // Stops every transfer; what was kept stays kept.
    void Cancel();

    bool Running() const { return running_; }
    const std::vector<BookCheck>& Books() const { return books_; }
    int32_t Done() const { return done_; }
    int32_t Total() const { return static_cast<int32_t>(books_.size()); }
    int32_t Requests() const;

private:
    struct Job;
    struct Host;
    struct Request {
        std::size_t job = 0;
        std::string address;
        MIYXMLHTTP::PageValidators validators; // empty: not conditional
        int attempts = 0;
    };

    // Checks these books besides those of the check running, if one runs.
    void Take(const std::vector<ShelfBook>& shelf);
    Host& HostFor(const std::string& address);
    void LeaveHosts();
    void Enqueue(Request request, bool first);
    void Pump(Host& host);
    void Send(Host& host, Request request);
    void Answered(Host& host, Request request, MIYXMLHTTP::TransferResult& result);
    void Retry(Request request, std::chrono::milliseconds wait);
    void ReadIndexPage(std::size_t job, const std::u16string& page, const std::u16string& address,
                       const MIYXMLHTTP::PageValidators& validators);
    void IndexFailed(std::size_t job, long status, std::string reason);
    void FromFirstPage(std::size_t job);
    void Follow(std::size_t job, std::u16string_view written);
    void Apply(std::size_t job);
    void NextSuspect(std::size_t job);
    void ReadChapterPage(std::size_t job, const std::u16string& page, const std::u16string& address);
    void Finish(std::size_t job, CheckState state, std::string reason = {});
    std::u16string Decoded(Host& host, MIYXMLHTTP::TransferResult& result) const;

    Store& store_;
    MIYXMLHTTP::TransferEngine& engine_;
    std::span<const Sites::PageLayout> layouts_;
    UpdateCheckOptions options_;
    std::vector<BookCheck> books_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::vector<std::unique_ptr<Host>> hosts_;
    int32_t done_ = 0;
    bool running_ = false;
    Module1::ChapterPageRule chapterRule_;
    Module1::BlockPhrases noPhrases_;
    Module1::KeptChapters noneKept_;
    Changed changed_;
    Finished finished_;
};

// "检查更新：12/300"
std::string CheckProgressText(int32_t done, int32_t total);
// "书架：300本，5本有新章节，2本无法检查"
std::string CheckSummaryText(const std::vector<BookCheck>& books);
// What a book's row says of its check: "新3章", "新增2章，移除1章", "目录暂时无法读取：原因"; empty
// when nothing changed.
std::string CheckRowText(const BookCheck& book);
// The end of a check of one book: "书名：新3章", "书名：没有新章节".
std::string BookCheckText(const BookCheck& book);

} // namespace Shelf
