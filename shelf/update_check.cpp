/*
 * Looks for new chapters of the shelf's books, then fetches again the chapters whose kept text is
 * marked suspect. Take gives a book one entry in books_ and one in jobs_ at the same index, and
 * that index travels with its requests. Requests wait in a queue per host until the engine's
 * pacing calls Send; the answer then runs through Answered to ReadIndexPage or ReadChapterPage,
 * which queue the next page or move the job on. Apply compares and stores the finished list,
 * NextSuspect walks the suspect chapters, and Finish drops the job and reports. Handlers given to
 * the engine hold this object, so its transfers and wakes must be cancelled before it goes.
 */
#include "shelf/update_check.h"

#include "parsing/chapter_list_order.h"
#include "parsing/chapter_paragraphs.h"
#include "parsing/failure.h"
#include "parsing/page_title.h"
#include "retrieval/address.h"
#include "retrieval/charset.h"
#include "retrieval/page_trail.h"
#include "retrieval/retry_after.h"
#include "retrieval/utf.h"
#include "sites/layout_chapter.h"
#include "sites/layout_index.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>

namespace Shelf {

using MIYXMLHTTP::FromUtf8;
using MIYXMLHTTP::ToUtf8;
using MIYXMLHTTP::TransferEngine;
using MIYXMLHTTP::TransferResult;
using std::chrono::milliseconds;

namespace {

// The entries of one index page, as the scan reports them.
class EntryCollector : public Module1::ChapterListSink {
public:
    // The two lists are paired by place. They may differ in length, and ReadIndexPage uses only as
    // many entries as both have.
    std::vector<std::u16string> addresses;
    std::vector<std::u16string> titles;

    void AddAddress(std::u16string_view address) override { addresses.emplace_back(address); }
    void AddTitle(std::u16string_view title) override { titles.emplace_back(title); }
    void CountEntry() override {}
};

// Both lists must hold at least count entries. Titles are not compared, so a chapter that was
// merely retitled counts as the same.
bool SameAddresses(const std::vector<ListedChapter>& a, const std::vector<ListedChapter>& b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i].address != b[i].address) {
            return false;
        }
    }
    return true;
}

} // namespace

// The state of one book's check. It starts at LastPage; a next page leads to Following, and a last
// page that is gone or no longer fits the kept list leads to FromFirst, which then lasts for the
// rest of the index. Suspects comes last, when the list is settled. The job is destroyed by
// Finish, leaving a null slot in jobs_.
struct UpdateCheck::Job {
    enum class Phase { LastPage, Following, FromFirst, Suspects };

    BookId book = 0;
    std::vector<IndexPage> keptPages; // never empty: the index address at least
    Phase phase = Phase::LastPage;
    std::vector<ListedChapter> found; // the list as read this time
    bool keptStart = false;           // its first pages' chapters were taken as kept, not read again
    std::vector<IndexPage> pages;     // the index pages read this time, with their validators
    // The layout that read the first page of this run; it also finds the links to the pages after
    // it.
    const Sites::PageLayout* layout = nullptr;
    // Serves the index first and then each suspect chapter in turn. A null trail means that no
    // page of the current run has been followed yet.
    std::unique_ptr<MIYXMLHTTP::PageTrail> trail;
    CheckState outcome = CheckState::Unchanged; // once the list is settled, before the suspect chapters
    std::vector<SuspectChapter> suspects;
    std::size_t suspect = 0; // the one being fetched
    std::u16string chapterText;
    std::u16string chapterPageTitle;
    int32_t chapterPages = 0;
    TransferEngine::Id transfer = 0;     // a job has one request out at a time
    TransferEngine::Id wake = 0;         // or one waiting to be asked again
    MIYXMLHTTP::HostPacing::Id line = 0; // the host line its transfer counts on
};

// Held through a pointer, because the pacing's handlers and running transfers keep references to
// it while hosts_ grows.
struct UpdateCheck::Host {
    std::string name;    // host and port
    std::string charset; // from the site's layout; empty: detected page by page
    MIYXMLHTTP::HostPacing::Id line = 0;
    std::deque<Request> queue;
};

UpdateCheck::UpdateCheck(Store& store, TransferEngine& engine, std::span<const Sites::PageLayout> layouts,
                         UpdateCheckOptions options)
    : store_(store), engine_(engine), layouts_(layouts), options_(std::move(options)),
      chapterRule_(Sites::LayoutChapterPages(layouts)) {}

// Transfers and wakes are cancelled first, as their handlers refer to the hosts that LeaveHosts
// destroys.
UpdateCheck::~UpdateCheck() {
    Cancel();
    LeaveHosts();
}

// The line is left before its Host is destroyed, since the handlers given to Join refer to that
// Host.
void UpdateCheck::LeaveHosts() {
    for (const std::unique_ptr<Host>& host : hosts_) {
        engine_.Pacing().Leave(host->line);
    }
    hosts_.clear();
}

// Counts requests as they were sent, so a page asked for three times counts as three.
int32_t UpdateCheck::Requests() const {
    int32_t requests = 0;
    for (const BookCheck& book : books_) {
        requests += book.requests;
    }
    return requests;
}

void UpdateCheck::Start() { Take(store_.Books()); }

// A book not on the shelf leaves an empty list: a running check goes on unchanged, while with none
// running Take clears the last results and reports the end at once.
void UpdateCheck::Add(BookId book) {
    std::vector<ShelfBook> shelf = store_.Books();
    std::erase_if(shelf, [book](const ShelfBook& shelved) { return shelved.id != book; });
    Take(shelf);
}

// Joins the running check, or clears the results of the last one and starts anew. A book already
// in the running check is passed over, even when it is done.
void UpdateCheck::Take(const std::vector<ShelfBook>& shelf) {
    if (!running_) {
        Cancel();
        books_.clear();
        jobs_.clear();
        LeaveHosts();
        done_ = 0;
        running_ = true;
    }
    const std::size_t first = jobs_.size();
    for (const ShelfBook& book : shelf) {
        if (std::any_of(books_.begin(), books_.end(), [&](const BookCheck& check) { return check.book == book.id; })) {
            continue;
        }
        BookCheck& check = books_.emplace_back();
        check.book = book.id;
        check.title = book.record.title;
        auto job = std::make_unique<Job>();
        job->book = book.id;
        job->keptPages = store_.IndexPages(book.id);
        // Without kept pages the index address stands in as the only page, with no validators, so
        // keptPages.back() and front() are valid later on.
        if (job->keptPages.empty()) {
            job->keptPages.push_back({book.record.indexAddress, {}, {}});
        }
        jobs_.push_back(std::move(job));
    }
    // An empty shelf has no job whose Finish could report the end, so it is reported here.
    if (books_.empty()) {
        running_ = false;
        if (finished_) {
            finished_();
        }
        return;
    }
    // Only the jobs taken here: a handler run by a request sent now may take more, which it enqueues.
    const std::size_t end = jobs_.size();
    // running_ is tested on each round because a handler run by a request sent here may cancel the
    // check. The request carries the last page's validators, so an unchanged index can be answered
    // with a 304 and no body.
    for (std::size_t j = first; j < end && running_; ++j) {
        const IndexPage& last = jobs_[j]->keptPages.back();
        Enqueue({j, last.address, {last.etag, last.lastModified}}, false);
    }
}

// Stops the check without calling finished_. Results so far stay in books_ until the next Take
// clears them. A transfer under way is also reported to the pacing as abandoned, as no answer will
// come to free its place.
void UpdateCheck::Cancel() {
    for (const std::unique_ptr<Job>& job : jobs_) {
        if (job && job->transfer != 0) {
            engine_.Cancel(job->transfer);
            engine_.Pacing().Abandoned(job->line);
        }
        if (job) {
            engine_.CancelWake(job->wake);
            job->transfer = job->wake = 0;
        }
    }
    for (const std::unique_ptr<Host>& host : hosts_) {
        host->queue.clear();
    }
    running_ = false;
}

// Finds or creates the host by name and port, so "example.com" and "example.com:8080" have queues
// of their own. An address that cannot be used throws a Failure, which Enqueue handles.
UpdateCheck::Host& UpdateCheck::HostFor(const std::string& address) {
    const MIYXMLHTTP::WebAddress web = MIYXMLHTTP::CheckedWebAddress(FromUtf8(address));
    const std::string port = web.Port();
    const std::string name = port.empty() ? web.Host() : web.Host() + ":" + port;
    for (const std::unique_ptr<Host>& host : hosts_) {
        if (host->name == name) {
            return *host;
        }
    }
    auto host = std::make_unique<Host>();
    host->name = name;
    MIYXMLHTTP::HostLimits limits{options_.connections, options_.pauseMinMs, options_.pauseMaxMs};
    if (options_.sitePolicy) {
        const Sites::SitePolicy site = options_.sitePolicy(MIYXMLHTTP::HostOf(FromUtf8(address)));
        host->charset = site.charset;
        if (site.download.connections) {
            // The site's own settings replace the options. Zero or fewer connections becomes one,
            // as otherwise nothing would ever be sent.
            limits.connections = std::max(1, *site.download.connections);
        }
        if (site.download.gapMs) {
            limits.pacingMinMs = site.download.gapMs->first;
            // Keeps the range in order: a pair of 500 and 200 gives a pause of 500 to 500.
            limits.pacingMaxMs = std::max(site.download.gapMs->first, site.download.gapMs->second);
        }
    }
    Host& joined = *hosts_.emplace_back(std::move(host));
    // The host's pace is shared with whatever else fetches from it, a download among them.
    joined.line = engine_.Pacing().Join(name, limits,
                                        {[this, &joined] { return running_ && !joined.queue.empty(); },
                                         [this, &joined] {
                                             // Taken off the queue before Send, which may run a
                                             // handler that queues more for this host.
                                             Request request = std::move(joined.queue.front());
                                             joined.queue.pop_front();
                                             Send(joined, std::move(request));
                                         }});
    return joined;
}

// Queues the request and asks for a turn. The pacing may grant that at once, so Send and its
// handlers can run before this returns.
void UpdateCheck::Enqueue(Request request, bool first) {
    Host* host = nullptr;
    try {
        host = &HostFor(request.address);
    } catch (const Failure& failure) {
        // Status 0 stands for no answer from the host, so this is not mistaken for a page that is
        // gone.
        IndexFailed(request.job, 0, failure.description());
        return;
    }
    // A book's next page goes before the books not begun, so that a begun book is soon done with.
    if (first) {
        host->queue.push_front(std::move(request));
    } else {
        host->queue.push_back(std::move(request));
    }
    Pump(*host);
}

void UpdateCheck::Pump(Host& host) { engine_.Pacing().Wants(host.line); }

void UpdateCheck::Send(Host& host, Request request) {
    const std::size_t j = request.job;
    // The first request of a book moves it out of Waiting; later pages and retries leave the state
    // alone. Books are reached by index throughout, since the handler may add to the list.
    if (books_[j].state == CheckState::Waiting) {
        books_[j].state = CheckState::Checking;
        if (changed_) {
            changed_(books_[j]); // which may add books to the check
        }
    }
    ++books_[j].requests;
    jobs_[j]->line = host.line;
    // Copied out beforehand: the handler below takes the request by move, and the order in which
    // call arguments are evaluated is not fixed.
    const std::string address = request.address;
    const MIYXMLHTTP::PageValidators validators = request.validators;
    try {
        jobs_[j]->transfer = engine_.Start(
            address,
            [this, &host, request = std::move(request)](TransferResult& result) mutable {
                const std::size_t j = request.job;
                // Cleared before the answer is read, because reading it may start the job's next
                // transfer, whose id must not be overwritten.
                jobs_[j]->transfer = 0;
                const std::string address = request.address;
                const long status = result.code == CURLE_OK ? result.status : 0;
                const milliseconds asked = MIYXMLHTTP::RetryAfterDelay(result.retryAfter, std::time(nullptr))
                                               .value_or(std::chrono::seconds(0));
                try {
                    Answered(host, std::move(request), result);
                } catch (const Failure& failure) {
                    // The job is null when the book was already finished before the Failure was
                    // thrown.
                    if (jobs_[j]) { // a store that cannot keep what was found
                        Finish(j, CheckState::Unreadable, failure.description());
                    }
                }
                // The pacing hears of the answer last. A next page on the same host is by then at
                // the front of the queue, ahead of the books not begun. A failed transfer is
                // passed as status 0.
                engine_.Pacing().Answered(host.line, address, status, asked);
            },
            validators);
    } catch (const Failure& failure) {
        engine_.Pacing().Abandoned(host.line);
        // Nothing was sent. A suspect chapter is skipped and the next one tried, as the list is
        // already stored; an index page that cannot be asked for ends the book's check.
        if (jobs_[j]->phase == Job::Phase::Suspects) {
            ++jobs_[j]->suspect;
            NextSuspect(j);
        } else {
            IndexFailed(j, 0, failure.description());
        }
    }
}

// Sorts an answer into a retry, a failure, an unchanged page or a page to read. Transfer errors
// and the statuses 429 and 503 are tried again up to the set number of retries; other statuses
// from 400 up fail at once.
void UpdateCheck::Answered(Host& host, Request request, TransferResult& result) {
    const std::size_t j = request.job;
    std::string reason;
    long status = result.status;
    if (result.code != CURLE_OK) {
        reason = result.failure;
        status = 0;
        if (request.attempts < options_.retries) {
            // The wait doubles with each attempt: a base of 1000 ms gives 1000, 2000, then 4000.
            Retry(std::move(request), milliseconds(options_.retryBaseMs << request.attempts));
            return;
        }
    } else if (result.status == 429 || result.status == 503) {
        const milliseconds asked =
            MIYXMLHTTP::RetryAfterDelay(result.retryAfter, std::time(nullptr)).value_or(std::chrono::seconds(0));
        reason = "网站暂时拒绝访问（HTTP " + std::to_string(result.status) + "）";
        // A wait beyond the longest allowed is not sat out. The book fails now, and the reason
        // tells how many seconds the site asked for.
        if (asked > milliseconds(options_.longestWaitMs)) {
            reason += "，要求 " + std::to_string(asked.count() / 1000) + " 秒后再试";
        } else {
            // The host's pace holds every request to it for as long as it asked, and slows it down.
            if (request.attempts < options_.retries) {
                // The longer of the two waits counts: with a base of 1000 ms on the second
                // attempt, a site asking for 5 seconds gets 5000 rather than 2000.
                Retry(std::move(request), std::max(asked, milliseconds(options_.retryBaseMs << request.attempts)));
                return;
            }
        }
    } else if (result.status >= 400) {
        reason = "网站返回错误 HTTP " + std::to_string(result.status);
    }
    Job& job = *jobs_[j];
    if (job.phase == Job::Phase::Suspects) {
        // Chapters are requested without validators, so a 304 brings no text to judge and is
        // treated as a failure.
        if (reason.empty() && result.status != 304) {
            const std::u16string page = Decoded(host, result);
            ReadChapterPage(j, page,
                            FromUtf8(result.effectiveAddress.empty() ? request.address : result.effectiveAddress));
        } else {
            ++job.suspect; // stays kept as it was, marked, for the next check
            NextSuspect(j);
        }
        return;
    }
    if (!reason.empty()) {
        IndexFailed(j, status, std::move(reason));
        return;
    }
    if (result.status == 304) {
        // Only the request for the last kept page carries validators, so a 304 has a meaning in
        // this phase alone.
        if (job.phase == Job::Phase::LastPage) {
            // The last page is as it was, and so is its link to a next one: nothing is new.
            store_.MarkChecked(job.book);
            job.outcome = CheckState::Unchanged;
            job.phase = Job::Phase::Suspects;
            job.suspects = store_.SuspectChapters(job.book);
            NextSuspect(j);
        } else {
            IndexFailed(j, status, "网站的回应无法识别（HTTP 304）");
        }
        return;
    }
    const std::u16string page = Decoded(host, result);
    // The address after redirects is the base for the page's relative links and is also what gets
    // kept as the page's address.
    ReadIndexPage(j, page, FromUtf8(result.effectiveAddress.empty() ? request.address : result.effectiveAddress),
                  result.validators);
}

// The waiting request is in no queue, so other books on the host can go on meanwhile. When its
// time comes it goes to the front, with its validators and its raised attempt count.
void UpdateCheck::Retry(Request request, milliseconds wait) {
    ++request.attempts;
    // Read before the request is moved into the handler, which happens before the left side of the
    // assignment is evaluated.
    const std::size_t j = request.job;
    jobs_[j]->wake = engine_.After(wait, [this, request = std::move(request)]() mutable {
        jobs_[request.job]->wake = 0;
        Enqueue(std::move(request), true);
    });
}

std::u16string UpdateCheck::Decoded(Host& host, TransferResult& result) const {
    if (result.body.empty()) {
        return {};
    }
    // A charset set for the site wins over both the page and its headers. It is passed as a
    // content type so that the same chooser resolves its name.
    const MIYXMLHTTP::Charset charset = host.charset.empty()
                                            ? MIYXMLHTTP::ChooseCharset(result.body, result.contentType)
                                            : MIYXMLHTTP::ChooseCharset({}, "text/html; charset=" + host.charset);
    std::u16string page = MIYXMLHTTP::DecodeBody(result.body, charset);
    // Frees the raw body at once instead of keeping it beside the decoded page; the result has no
    // body from here on.
    std::string().swap(result.body);
    return page;
}

// Adds one page's chapters to the list being gathered and looks for the page after it. Its entries
// are copied out of the page with absolute addresses, so the page text is not needed later.
void UpdateCheck::ReadIndexPage(std::size_t j, const std::u16string& page, const std::u16string& address,
                                const MIYXMLHTTP::PageValidators& validators) {
    Job& job = *jobs_[j];
    EntryCollector entries;
    const Sites::PageLayout* layout = Sites::ExtractChapterIndex(page, layouts_, entries, MIYXMLHTTP::HostOf(address));
    const std::size_t count = std::min(entries.addresses.size(), entries.titles.size());
    if (layout == nullptr || count == 0) {
        // What an unreadable page means depends on the phase. A kept last page of several may have
        // been renumbered, so the index is read from the start. Once at least one page has been
        // read, it ends the index with what was found. A first or sole page leaves nothing to go
        // on.
        if (job.phase == Job::Phase::LastPage && job.keptPages.size() > 1) {
            FromFirstPage(j);
        } else if (job.phase == Job::Phase::Following) {
            Apply(j); // a linked page with nothing on it ends the index
        } else if (job.phase == Job::Phase::FromFirst && !job.pages.empty()) {
            Apply(j);
        } else {
            Finish(j, CheckState::Unreadable,
                   layout == nullptr ? "网页不是能读取的目录（网站的网页格式可能已经改变）" : "目录中没有找到章节");
        }
        return;
    }
    std::vector<ListedChapter> read;
    read.reserve(count);
    const MIYXMLHTTP::AddressResolver resolver(address);
    for (std::size_t i = 0; i < count; ++i) {
        read.push_back({ToUtf8(entries.titles[i]), ToUtf8(resolver.Resolve(entries.addresses[i]))});
    }
    if (job.phase == Job::Phase::LastPage && job.keptPages.size() > 1) {
        // The pages before the last one are taken as kept: the list up to where this page begins.
        std::vector<ListedChapter> kept = store_.ChapterList(job.book);
        const auto begins = std::find_if(
            kept.begin(), kept.end(), [&](const ListedChapter& chapter) { return chapter.address == read[0].address; });
        // Suppose 250 chapters are kept and this page begins with the address of the 201st: the
        // first 200 are taken as kept and the page's own entries follow. If its first address is
        // not in the kept list, there is no telling where the page joins, and the whole index is
        // read.
        if (begins == kept.end()) {
            FromFirstPage(j);
            return;
        }
        kept.erase(begins, kept.end());
        job.found = std::move(kept);
        job.keptStart = true;
        // The old entry for the last page is left out, since this page is added below with its new
        // validators.
        job.pages.assign(job.keptPages.begin(), job.keptPages.end() - 1);
    }
    job.found.insert(job.found.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    // Kept in reading order, so the last entry is the page that the next check asks for.
    job.pages.push_back({ToUtf8(address), validators.etag, validators.lastModified});
    // The first page of a run fixes the layout and starts the trail. FromFirstPage resets the
    // trail, so a second run chooses its layout again.
    if (!job.trail) {
        job.layout = layout;
        job.trail = std::make_unique<MIYXMLHTTP::PageTrail>(address, layout->indexPageCap);
    } else {
        job.trail->Arrived(address);
    }
    Follow(j, Sites::IndexNextPage(page, *job.layout));
}

// Ends the book's check as unreadable without touching the stored list, save for the one case
// below. That case needs the LastPage phase, which FromFirstPage leaves, so it cannot repeat.
void UpdateCheck::IndexFailed(std::size_t j, long status, std::string reason) {
    Job& job = *jobs_[j];
    // A last page that is gone may only mean that the site numbers its pages anew: read from the first.
    if (job.phase == Job::Phase::LastPage && job.keptPages.size() > 1 && (status == 404 || status == 410)) {
        FromFirstPage(j);
        return;
    }
    Finish(j, CheckState::Unreadable, std::move(reason));
}

// Drops what was gathered, including the chapters taken as kept, so that the new run counts as a
// full reading of the index.
void UpdateCheck::FromFirstPage(std::size_t j) {
    Job& job = *jobs_[j];
    job.phase = Job::Phase::FromFirst;
    job.found.clear();
    job.keptStart = false;
    job.pages.clear();
    job.trail.reset();
    // Sent without validators: the page itself is needed, not word that it is unchanged.
    Enqueue({j, job.keptPages.front().address, {}}, true);
}

// Goes on to the next page, or settles the list when there is no link or the trail gives no
// further page.
void UpdateCheck::Follow(std::size_t j, std::u16string_view written) {
    Job& job = *jobs_[j];
    const std::optional<std::u16string> next = written.empty() ? std::nullopt : job.trail->Next(written);
    if (!next) {
        Apply(j);
        return;
    }
    // From here on an empty page ends the index, and a page that is gone fails the check, instead
    // of either starting over from the first page. A FromFirst run keeps its phase.
    if (job.phase == Job::Phase::LastPage) {
        job.phase = Job::Phase::Following;
    }
    Enqueue({j, ToUtf8(*next), {}}, true);
}

// Compares the gathered list with the kept one, stores it unless too much has vanished, and moves
// the job on to its suspect chapters. It also runs for an unchanged list, to store new validators
// and mark the book checked.
void UpdateCheck::Apply(std::size_t j) {
    Job& job = *jobs_[j];
    BookCheck& check = books_[j];
    // Each address once, where the main list has it, as downloads keep it.
    std::vector<std::u16string> addresses;
    addresses.reserve(job.found.size());
    for (const ListedChapter& chapter : job.found) {
        addresses.push_back(FromUtf8(chapter.address));
    }
    const Module1::MergedChapterList merged = Module1::MergeDoubledAddresses(addresses);
    std::vector<ListedChapter> list;
    list.reserve(merged.kept.size());
    // The merge names places in job.found; those entries are moved out, and the emptied list is
    // released below.
    for (const std::size_t at : merged.kept) {
        list.push_back(std::move(job.found[at]));
    }
    std::vector<ListedChapter>().swap(job.found);
    if (list.empty()) {
        Finish(j, CheckState::Unreadable, "目录中没有找到章节");
        return;
    }
    const std::vector<ListedChapter> kept = store_.ChapterList(job.book);
    bool same = false;
    // The kept list is the start of the new one: 200 kept and 203 found means 3 added and none
    // removed. A book with nothing kept comes here too, with all its chapters counted as added.
    if (kept.size() <= list.size() && SameAddresses(kept, list, kept.size())) {
        check.added = static_cast<int32_t>(list.size() - kept.size());
        same = check.added == 0;
    } else {
        // The sets hold views into list and kept, so neither may change while they are in use.
        std::unordered_set<std::string_view> now;
        std::unordered_set<std::string_view> before;
        for (const ListedChapter& chapter : list) {
            now.insert(chapter.address);
        }
        for (const ListedChapter& chapter : kept) {
            before.insert(chapter.address);
            // A list that was only reordered ends with 0 added and 0 removed, yet is not the same;
            // it becomes Updated and CheckRowText words it as a change of order.
            check.removed += now.count(chapter.address) == 0 ? 1 : 0;
        }
        for (const ListedChapter& chapter : list) {
            check.added += before.count(chapter.address) == 0 ? 1 : 0;
        }
        // An index that lost most of the book is a site in trouble far more often than a book cut short.
        const std::size_t stay = kept.size() - static_cast<std::size_t>(check.removed);
        // Of 100 kept chapters, 40 still listed gives 80 < 100 and the new list is refused; with
        // 50 still listed it is accepted. Refusing happens before anything is stored.
        if (stay * 2 < kept.size()) {
            const std::string reason = "目录只列出 " + std::to_string(list.size()) + " 章，书架上有 " +
                                       std::to_string(kept.size()) + " 章，保留原来的目录";
            check.added = check.removed = 0;
            Finish(j, CheckState::Unreadable, reason);
            return;
        }
    }
    // Doubles are counted over the whole index: not when its first pages were taken as kept.
    store_.KeepFoundList(job.book, list, job.pages,
                         job.keptStart ? std::nullopt : std::optional(static_cast<int32_t>(merged.merged)));
    job.outcome = same ? CheckState::Unchanged : CheckState::Updated;
    job.phase = Job::Phase::Suspects;
    // Asked for after the list is stored, because storing it may have moved the kept texts to new
    // positions.
    job.suspects = store_.SuspectChapters(job.book);
    NextSuspect(j);
}

// Starts the chapter that job.suspect points at; callers advance it past a chapter they are done
// with. When none is left, the book finishes with the outcome of its list, which no failed chapter
// changes.
void UpdateCheck::NextSuspect(std::size_t j) {
    Job& job = *jobs_[j];
    if (job.suspect >= job.suspects.size()) {
        Finish(j, job.outcome);
        return;
    }
    // Text, title, page count and trail belong to one chapter and must not carry over to the next.
    job.chapterText.clear();
    job.chapterPageTitle.clear();
    job.chapterPages = 0;
    job.trail.reset();
    Enqueue({j, job.suspects[job.suspect].address, {}}, true);
}

// Gathers a chapter page by page and judges the text once no next page is named.
void UpdateCheck::ReadChapterPage(std::size_t j, const std::u16string& page, const std::u16string& address) {
    Job& job = *jobs_[j];
    const SuspectChapter& chapter = job.suspects[job.suspect];
    const std::u16string title = FromUtf8(chapter.title);
    // The title is taken from the first page alone and used when the whole chapter is judged.
    if (job.chapterPages == 0) {
        job.chapterPageTitle = Module1::PageTitle(page);
    }
    Module1::ChapterPagePart part = chapterRule_(page, MIYXMLHTTP::HostOf(address), title, job.chapterPages + 1);
    if (!job.chapterText.empty()) {
        job.chapterText.push_back(u'\n');
    }
    job.chapterText.append(part.text);
    ++job.chapterPages;
    if (part.nextPageAddress) {
        // A trail is made only for a chapter with more than one page. It starts from the listed
        // address, while the address the page really came from is reported as the arrival.
        if (!job.trail) {
            job.trail = std::make_unique<MIYXMLHTTP::PageTrail>(FromUtf8(chapter.address), part.pageCap);
        }
        job.trail->Arrived(address);
        if (const std::optional<std::u16string> next = job.trail->Next(*part.nextPageAddress)) {
            Enqueue({j, ToUtf8(*next), {}}, true);
            return;
        }
        // A chapter is kept whole or not at all.
        ++job.suspect;
        NextSuspect(j);
        return;
    }
    const std::u16string paragraphs = Module1::ChapterParagraphs(job.chapterText);
    const Module1::ChapterVerdict verdict =
        Module1::JudgeChapter(paragraphs, title, job.chapterPageTitle,
                              options_.blockPhrases ? *options_.blockPhrases : noPhrases_, noneKept_);
    // Counts the chapters read to their end and judged, whatever the verdict; chapters given up
    // earlier are not included.
    ++books_[j].suspectFetched;
    // Only a text that now looks real replaces the one kept: a short chapter can be real, and a block
    // page is no better than what was kept.
    if (!verdict.Suspect()) {
        // Left at its default, the suspect argument is false, so storing the text also removes the
        // mark.
        store_.KeepChapterText(job.book, chapter.position, chapter.address, ToUtf8(paragraphs));
        ++books_[j].suspectCleared;
    }
    ++job.suspect;
    // This may finish the book and destroy its job, so job and chapter must not be used
    // afterwards.
    NextSuspect(j);
}

// Settles one book. Reports go out in a fixed order: the book's own change first, then, after the
// last book, the end of the check.
void UpdateCheck::Finish(std::size_t j, CheckState state, std::string reason) {
    BookCheck& check = books_[j];
    check.state = state;
    check.reason = std::move(reason);
    // A book that could not be read shows no counts, so CheckSummaryText never counts it both as
    // having new chapters and as unreadable.
    if (state == CheckState::Unreadable) {
        check.added = check.removed = 0;
    }
    // The slot stays, empty, because the other jobs are found by their index. References to the
    // job are dead from here on.
    jobs_[j].reset();
    ++done_;
    const bool last = done_ == Total();
    if (last) {
        // Cleared before the handlers run, so that they already find the check over.
        running_ = false;
    }
    if (changed_) {
        changed_(check);
    }
    if (last && finished_) {
        finished_();
    }
}

std::string CheckProgressText(int32_t done, int32_t total) {
    return "检查更新：" + std::to_string(done) + "/" + std::to_string(total);
}

// A book counts as having new chapters by its added count, so one whose list only lost chapters or
// changed order is in the total alone.
std::string CheckSummaryText(const std::vector<BookCheck>& books) {
    int32_t grown = 0;
    int32_t unreadable = 0;
    for (const BookCheck& book : books) {
        grown += book.added > 0 ? 1 : 0;
        unreadable += book.state == CheckState::Unreadable ? 1 : 0;
    }
    return "书架：" + std::to_string(books.size()) + "本，" + std::to_string(grown) + "本有新章节，" +
           std::to_string(unreadable) + "本无法检查";
}

// Empty when the row has nothing to tell, as for a book still waiting or unchanged.
std::string CheckRowText(const BookCheck& book) {
    switch (book.state) {
    case CheckState::Waiting:
    case CheckState::Unchanged:
        return {};
    case CheckState::Checking:
        return "正在检查更新";
    case CheckState::Unreadable:
        return "目录暂时无法读取：" + book.reason;
    case CheckState::Updated:
        break;
    }
    // With nothing removed, 3 added gives "新3章" and 0 added leaves a changed order as the only
    // difference. Once something was removed both counts are shown, even an added count of 0.
    if (book.removed == 0) {
        return book.added > 0 ? "新" + std::to_string(book.added) + "章" : "目录顺序有变化";
    }
    return "新增" + std::to_string(book.added) + "章，移除" + std::to_string(book.removed) + "章";
}

// A row may stay blank, but this line stands on its own, so an empty row text is spelled out as no
// new chapters.
std::string BookCheckText(const BookCheck& book) {
    const std::string said = CheckRowText(book);
    return book.title + "：" + (said.empty() ? "没有新章节" : said);
}

} // namespace Shelf
