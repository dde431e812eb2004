/*
 * Downloads the chapters of a book, page by page, through a transfer engine whose pacing decides
 * when each host may be asked again. Start takes what the cache already holds and queues the rest
 * in the ready set of its host; the pacing then calls StartPage, and PageDone passes the answer on
 * to PageArrived on a later engine turn. From there a chapter queues its next page, is judged and
 * stored by Complete, or goes to PageFailed, which waits and queues it again or gives up. Chapters
 * are known by their index, shared by chapters_ and progress_, and SetState keeps the counts in
 * step with their states.
 */
#include "retrieval/book_download.h"

#include "parsing/blank_text.h"
#include "parsing/chapter_list_order.h"
#include "parsing/chapter_paragraphs.h"
#include "parsing/failure.h"
#include "parsing/page_title.h"
#include "retrieval/address.h"
#include "retrieval/charset.h"
#include "retrieval/page_trail.h"
#include "retrieval/retry_after.h"
#include "retrieval/utf.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace MIYXMLHTTP {

namespace {

using Clock = TransferEngine::Clock;
using std::chrono::milliseconds;

// Other client errors, such as 404, are taken as final, since asking again would bring the same
// answer.
bool Retriable(long status) { return status >= 500 || status == 408 || status == 425 || status == 429; }

} // namespace

BookDownload::BookDownload(TransferEngine& engine, const ChapterCache& cache, std::vector<BookChapter> chapters,
                           DownloadOptions options, Module1::ChapterPageRule rule)
    : engine_(engine), cache_(cache), options_(std::move(options)), rule_(std::move(rule)) {
    std::vector<std::u16string> addresses;
    addresses.reserve(chapters.size());
    for (const BookChapter& chapter : chapters) {
        addresses.push_back(chapter.address);
    }
    const Module1::MergedChapterList merged = Module1::MergeDoubledAddresses(addresses);
    mergedDoubles_ = merged.merged;
    latestBlock_ = merged.latestBlock;
    std::vector<std::u16string> titles;
    chapters_.reserve(merged.kept.size());
    titles.reserve(merged.kept.size());
    // Only the kept entries go on, so from here an index means a place in chapters_, not in the
    // list that was passed in. The title is copied before its chapter is moved away.
    for (const std::size_t i : merged.kept) {
        titles.push_back(chapters[i].title);
        chapters_.push_back(std::move(chapters[i]));
    }
    runsBackwards_ = Module1::RunsBackwards(titles);
    progress_.resize(chapters_.size());
    for (const BookChapter& chapter : chapters_) {
        // Stored without fragment; the page trail asks this set whether an address belongs to a
        // listed chapter.
        listed_.insert(chapter.address.substr(0, chapter.address.find(u'#')));
    }
}

BookDownload::~BookDownload() {
    // Transfers and wakes hold callbacks that capture this object, so they are withdrawn before
    // the pacing lines are given up.
    Cancel();
    for (const Host& host : hosts_) {
        engine_.Pacing().Leave(host.line);
    }
}

std::size_t BookDownload::HostSlot(const WebAddress& address) {
    // Transfers are paced per host and port; per-site limits are given for the host alone.
    const std::string name = address.Host();
    const std::string port = address.Port();
    // For port 8080 on example.com the key is "example.com:8080", while perHost is searched for
    // "example.com". Two ports of one host therefore get separate lines under the same configured
    // limits.
    const std::string key = port.empty() ? name : name + ":" + port;
    for (std::size_t h = 0; h < hosts_.size(); ++h) {
        if (hosts_[h].name == key) {
            return h;
        }
    }
    Host host;
    host.name = key;
    const auto named = options_.perHost.find(name);
    HostLimits limits = named != options_.perHost.end() ? named->second : options_.limits;
    // The site policy comes last and overrides only the values it names; the others stay as
    // perHost or the general limits set them.
    if (options_.sitePolicy) {
        const Sites::SitePolicy site = options_.sitePolicy(HostOf(FromUtf8(address.Text())));
        if (site.download.connections) {
            limits.connections = *site.download.connections;
        }
        if (site.download.gapMs) {
            limits.pacingMinMs = site.download.gapMs->first;
            limits.pacingMaxMs = site.download.gapMs->second;
        }
        host.charset = site.charset;
    }
    const std::size_t h = hosts_.size();
    // The callbacks hold the slot number rather than a reference, because hosts_ may move its
    // elements when it grows. Slots are never removed, so the number stays valid.
    host.line = engine_.Pacing().Join(host.name, limits,
                                      {[this, h] { return !cancelled_ && !hosts_[h].ready.empty(); },
                                       [this, h] {
                                           std::set<std::size_t>& ready = hosts_[h].ready;
                                           // The set is ordered, so the earliest chapter goes
                                           // first. Taking begin() needs a set that is not empty,
                                           // which is what the first callback reports.
                                           const std::size_t index = *ready.begin();
                                           ready.erase(ready.begin());
                                           StartPage(index);
                                       }});
    hosts_.push_back(std::move(host));
    return h;
}

void BookDownload::SetState(std::size_t index, ChapterState state) {
    const auto counter = [this](ChapterState s) -> int32_t& {
        switch (s) {
        case ChapterState::Waiting:
            return counts_.waiting;
        case ChapterState::Fetching:
            return counts_.fetching;
        case ChapterState::Done:
            return counts_.done;
        case ChapterState::Failed:
            break;
        }
        return counts_.failed;
    };
    // The old counter must go down before the state is overwritten. Setting the same state again
    // changes nothing: a chapter going on to its next page is set from Fetching to Fetching, and
    // the total stays the number of chapters.
    --counter(progress_[index].state);
    ++counter(state);
    progress_[index].state = state;
}

std::vector<BookDownload::SlowedHost> BookDownload::SlowedHosts() const {
    std::vector<SlowedHost> slowed;
    for (const Host& host : hosts_) {
        const HostPace* pace = engine_.Pacing().Find(host.name);
        // A host that has recovered is still listed if it was slowed since Start; an older
        // slowdown counts only while it lasts.
        if (pace != nullptr && (pace->Slowed() || (pace->SlowedAt() && *pace->SlowedAt() >= started_))) {
            slowed.push_back({host.name, pace});
        }
    }
    return slowed;
}

void BookDownload::Start() {
    cancelled_ = false;
    started_ = Clock::now();
    cacheFailure_.clear();
    counts_ = DownloadCounts{};
    counts_.waiting = static_cast<int32_t>(chapters_.size());
    kept_ = Module1::KeptChapters{};
    std::string stored;
    for (std::size_t i = 0; i < chapters_.size(); ++i) {
        Progress& p = progress_[i];
        // This forgets the transfer and wake numbers, so an earlier run must have ended or been
        // cancelled before Start is called again.
        p = Progress{};
        std::optional<WebAddress> address;
        try {
            address.emplace(CheckedWebAddress(chapters_[i].address));
            p.pageAddress = address->Text();
        } catch (const Failure&) {
            // pageAddress stays empty here, and RetryFailed recognises such a chapter by that.
            p.reason = "章节地址不是以 http:// 或 https:// 开头的网址，无法下载";
            SetState(i, ChapterState::Failed);
            continue;
        }
        // The cache numbers chapters from 1, and the address must be the same text that Complete
        // stores under. A suspect entry counts as done and is not fetched again, but it stays out
        // of kept_.
        if (const std::optional<std::string_view> text =
                cache_.Read(static_cast<int32_t>(i + 1), p.pageAddress, stored, &p.suspect)) {
            SetState(i, ChapterState::Done);
            ++counts_.fromCache;
            if (!p.suspect.empty()) {
                ++counts_.suspect;
            } else {
                kept_.Keep(FromUtf8(*text), chapters_[i].title);
            }
            continue;
        }
        p.host = HostSlot(*address);
        hosts_[p.host].ready.insert(i);
    }
    // Set before the hosts are pumped, so that the Notify below can report the end even when
    // nothing had to be fetched.
    finishOwed_ = true;
    for (std::size_t h = 0; h < hosts_.size(); ++h) {
        Pump(h);
    }
    Notify();
}

void BookDownload::Cancel() {
    if (cancelled_) {
        return;
    }
    // Set first, because the pacing callback and PageDone both test it. With finishOwed_ cleared,
    // Notify no longer reports an end for this run.
    cancelled_ = true;
    finishOwed_ = false;
    for (std::size_t i = 0; i < progress_.size(); ++i) {
        Progress& p = progress_[i];
        // Only a request still under way is reported as abandoned. Once PageDone has run, transfer
        // is 0 and the pacing has had its answer, so only the wake is left to withdraw.
        if (p.transfer != 0) {
            engine_.Cancel(p.transfer);
            p.transfer = 0;
            engine_.Pacing().Abandoned(hosts_[p.host].line);
        }
        if (p.wake != 0) {
            engine_.CancelWake(p.wake);
            p.wake = 0;
        }
        if (p.state == ChapterState::Fetching) {
            SetState(i, ChapterState::Waiting);
        }
        p.text.clear();
        p.text.shrink_to_fit();
    }
    for (Host& host : hosts_) {
        host.ready.clear();
    }
    if (changed_) {
        changed_();
    }
}

void BookDownload::RetryFailed() {
    if (cancelled_) {
        return;
    }
    std::vector<std::size_t> touched;
    for (std::size_t i = 0; i < progress_.size(); ++i) {
        Progress& p = progress_[i];
        // A failed chapter with a pageAddress has been through HostSlot in Start, so p.host below
        // names a real slot.
        if (p.state != ChapterState::Failed || p.pageAddress.empty()) {
            continue; // an address that is no web address fails again for the same reason
        }
        p.attempts = 0;
        p.reason.clear();
        p.pages = 0;
        p.text.clear();
        p.trail.reset();
        // The failure may have come on a later page; the chapter starts over from its first one,
        // with text, page count and trail cleared to match.
        p.pageAddress = ToUtf8(chapters_[i].address);
        SetState(i, ChapterState::Waiting);
        hosts_[p.host].ready.insert(i);
        touched.push_back(p.host);
    }
    finishOwed_ = true;
    for (const std::size_t h : touched) {
        Pump(h);
    }
    Notify();
}

// Only announces that the host has something to ask for; the pacing calls StartPage when the
// host's turn comes.
void BookDownload::Pump(std::size_t h) { engine_.Pacing().Wants(hosts_[h].line); }

void BookDownload::StartPage(std::size_t index) {
    Progress& p = progress_[index];
    SetState(index, ChapterState::Fetching);
    try {
        p.transfer = engine_.Start(p.pageAddress, [this, index](TransferResult& result) { PageDone(index, result); });
    } catch (const Failure& failure) {
        // No answer will come for this turn, so it is handed back. The failure is permanent and
        // brings no retry.
        engine_.Pacing().Abandoned(hosts_[p.host].line);
        PageFailed(index, failure.description(), true);
    }
}

void BookDownload::PageDone(std::size_t index, TransferResult& result) {
    Progress& p = progress_[index];
    // An answer that arrives after Cancel has zeroed the transfer is dropped, uncounted.
    if (cancelled_ || p.transfer == 0) {
        return;
    }
    p.transfer = 0;
    counts_.bytes += result.body.size();
    // The host's pace takes a refusal with its Retry-After; the chapter waits at least as long.
    const bool refused = result.code == CURLE_OK && (result.status == 429 || result.status == 503);
    const milliseconds waitAsked =
        refused ? RetryAfterDelay(result.retryAfter, std::time(nullptr)).value_or(std::chrono::seconds(0))
                : milliseconds(0);
    // The connection is free at once, and its next request goes out on the engine's next turn, before
    // this page is read and kept: keeping a chapter (its text indexed for the shelf search) takes
    // longer than anything else a page needs, and the site would wait for it on every page.
    engine_.Pacing().Answered(hosts_[p.host].line, p.pageAddress, result.code == CURLE_OK ? result.status : 0,
                              waitAsked);
    p.wake = engine_.After(milliseconds(0), [this, index, page = std::move(result), waitAsked]() mutable {
        // Cleared before PageArrived, which may store the number of a new wake through PageFailed;
        // clearing it afterwards would lose that number, and Cancel could not withdraw the wake.
        progress_[index].wake = 0;
        PageArrived(index, page, waitAsked);
        Pump(progress_[index].host); // a next page, or the chapter once more, waits for its turn
        Notify();
    });
}

void BookDownload::PageArrived(std::size_t index, TransferResult& result, milliseconds waitAsked) {
    Progress& p = progress_[index];
    const std::size_t h = p.host;
    if (result.code != CURLE_OK) {
        PageFailed(index, result.failure, false);
    } else if (result.status == 429 || result.status == 503) {
        PageFailed(index, "网站暂时拒绝下载（HTTP " + std::to_string(result.status) + "，请求过于频繁或服务器繁忙）",
                   false, waitAsked);
    } else if (result.status >= 400) {
        PageFailed(index, "网站返回错误 HTTP " + std::to_string(result.status), !Retriable(result.status));
    } else {
        // A charset declared for the site wins over the page's own: ChooseCharset then sees an
        // empty body and a made-up content type carrying only that name.
        const std::string& declared = hosts_[h].charset;
        const Charset charset = declared.empty() ? ChooseCharset(result.body, result.contentType)
                                                 : ChooseCharset({}, "text/html; charset=" + declared);
        const std::u16string page = result.body.empty() ? std::u16string() : DecodeBody(result.body, charset);
        std::string().swap(result.body); // the page text is all that is kept of it
        const std::u16string pageAddress = FromUtf8(p.pageAddress);
        // Taken from the first page only; Complete judges the whole chapter with it.
        if (p.pages == 0) {
            p.pageTitle = Module1::PageTitle(page);
        }
        const std::u16string host = HostOf(pageAddress);
        Module1::ChapterPagePart part = rule_(page, host, chapters_[index].title, p.pages + 1);
        const bool blank = Module1::IsBlankText(part.text);
        // A blank page that links to a next one is not a failure, as the text may follow there.
        // One without a link fails the chapter even if earlier pages had text, but may be tried
        // again.
        if (blank && !part.nextPageAddress) {
            // Page after page that its layout no longer reads: the site has likely changed, and says so.
            const std::u16string changed =
                part.layoutMiss ? layoutMisses_.Missed(host, *part.layoutMiss) : std::u16string();
            PageFailed(index, changed.empty() ? "网页中没有找到章节正文" : ToUtf8(changed), false);
        } else {
            layoutMisses_.Read(host, Module1::PagePart::Chapter);
            if (!p.text.empty()) {
                p.text.push_back(u'\n');
            }
            p.text.append(part.text);
            ++p.pages;
            if (part.nextPageAddress) {
                // Made at the first link to a next page, so single-page chapters carry no trail.
                // The page limit given by that page holds for the whole chapter.
                if (!p.trail) {
                    p.trail = std::make_unique<PageTrail>(
                        chapters_[index].address, part.pageCap,
                        [this](std::u16string_view address) { return listed_.contains(std::u16string(address)); });
                }
                // The trail is told where a redirect ended, if libcurl reported it, rather than
                // the address that was asked for.
                p.trail->Arrived(result.effectiveAddress.empty() ? pageAddress : FromUtf8(result.effectiveAddress));
                if (const std::optional<std::u16string> next = p.trail->Next(*part.nextPageAddress)) {
                    p.pageAddress = ToUtf8(*next);
                    p.attempts = 0; // each page has its own retries
                    // The chapter stays in state Fetching while it waits for its host's turn, and
                    // the text gathered so far is kept.
                    hosts_[h].ready.insert(index);
                } else if (p.trail->Ended() == PageTrail::End::Capped) {
                    PageFailed(index, "章节超过网站版式允许的 " + std::to_string(part.pageCap) + " 页", true);
                } else {
                    // The trail gave no further address for a reason other than the page limit, so
                    // the chapter ends with the pages it has.
                    Complete(index);
                }
            } else {
                Complete(index);
            }
        }
    }
}

void BookDownload::PageFailed(std::size_t index, std::string reason, bool permanent, milliseconds atLeast) {
    Progress& p = progress_[index];
    ++p.attempts;
    // With retries at 3, attempts 1 to 3 lead to another try and the fourth failure is final.
    if (permanent || p.attempts > options_.retries) {
        p.reason = std::move(reason);
        if (p.attempts > 1) {
            p.reason += "（已尝试 " + std::to_string(p.attempts) + " 次）";
        }
        if (p.pages > 0) {
            p.reason += "；本章第 " + std::to_string(p.pages + 1) + " 页";
        }
        p.text.clear();
        p.text.shrink_to_fit();
        SetState(index, ChapterState::Failed);
        return;
    }
    // Text, page count and pageAddress are left alone, so a failure on page 3 asks for page 3
    // again, not for the whole chapter.
    SetState(index, ChapterState::Waiting);
    // With a base of 1000 ms the waits are 1000, 2000, 4000 and so on up to backoffMaxMs. The
    // limit of 20 keeps the shift within 64 bits however many retries are allowed.
    const int shift = std::min(p.attempts - 1, 20);
    const long long backoff =
        std::min<long long>(static_cast<long long>(options_.backoffBaseMs) << shift, options_.backoffMaxMs);
    // Jitter keeps many chapters that failed together from coming back together.
    std::uniform_real_distribution<double> jitter(0.5, 1.5);
    // Jitter is applied after the maximum, so a wait can reach one and a half times backoffMaxMs.
    // The time the site asked for is a floor that jitter cannot shorten.
    const milliseconds wait = std::max(atLeast, milliseconds(static_cast<long long>(backoff * jitter(random_))));
    p.wake = engine_.After(wait, [this, index] {
        Progress& again = progress_[index];
        again.wake = 0;
        // The chapter only rejoins the queue, so a retry still keeps to the host's pace.
        hosts_[again.host].ready.insert(index);
        Pump(again.host);
        Notify();
    });
}

void BookDownload::Complete(std::size_t index) {
    Progress& p = progress_[index];
    const std::u16string paragraphs = Module1::ChapterParagraphs(p.text);
    std::u16string().swap(p.text); // an assignment would keep the storage, and 10,000 chapters add up
    const Module1::ChapterVerdict verdict =
        Module1::JudgeChapter(paragraphs, chapters_[index].title, p.pageTitle,
                              options_.blockPhrases ? *options_.blockPhrases : noPhrases_, kept_);
    if (verdict.Suspect() && !p.fetchedAgain) {
        // A block page or a placeholder is often gone a moment later: once more, behind the host's gap.
        p.fetchedAgain = true;
        p.pages = 0;
        p.trail.reset();
        p.pageAddress = ToUtf8(chapters_[index].address);
        SetState(index, ChapterState::Waiting);
        // No Pump is needed here, because the wake set in PageDone pumps this host once
        // PageArrived returns.
        hosts_[p.host].ready.insert(index);
        return;
    }
    p.suspect = ToUtf8(verdict.reason);
    try {
        cache_.Store(static_cast<int32_t>(index + 1), ToUtf8(chapters_[index].address), ToUtf8(paragraphs), p.suspect);
    } catch (const Failure& failure) {
        // Nothing more can be kept, so nothing more is fetched; what is stored stays stored.
        cacheFailure_ = failure.description();
        p.suspect.clear();
        SetState(index, ChapterState::Waiting);
        Cancel();
        // Cancel has cleared finishOwed_, so Notify will not report this end and it has to be done
        // here.
        if (finished_) {
            finished_();
        }
        return;
    }
    SetState(index, ChapterState::Done);
    ++counts_.fetchedChapters;
    if (verdict.Suspect()) {
        ++counts_.suspect;
    } else {
        // Only chapters without suspicion join kept_, which JudgeChapter is given for each later
        // chapter, so a block page never becomes something to compare with.
        kept_.Keep(paragraphs, chapters_[index].title);
    }
}

void BookDownload::Notify() {
    if (changed_) {
        changed_();
    }
    if (finishOwed_ && !Running()) {
        // Cleared before the call, because finished_ may start a retry that sets it again;
        // clearing it afterwards would lose the end of that new round.
        finishOwed_ = false;
        if (finished_) {
            finished_();
        }
    }
}

} // namespace MIYXMLHTTP
