#pragma once

#include "parsing/chapter_page_rule.h"
#include "parsing/chapter_verdict.h"
#include "parsing/layout_misses.h"
#include "retrieval/address.h"
#include "retrieval/chapter_cache.h"
#include "retrieval/download_options.h"
#include "retrieval/page_trail.h"
#include "retrieval/transfer_engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace MIYXMLHTTP {

// A chapter of the book as the chapter list names it; the address is absolute.
struct BookChapter {
    std::u16string title;
    std::u16string address;
};

enum class ChapterState { Waiting, Fetching, Done, Failed };

struct DownloadCounts {
    int32_t done = 0;
    int32_t waiting = 0;
    int32_t fetching = 0;
    int32_t failed = 0;
    int32_t fromCache = 0;       // of done: found in the cache when the download started
    std::uint64_t bytes = 0;     // received so far
    int32_t fetchedChapters = 0; // of done: fetched by this download
    int32_t suspect = 0;         // of done: kept marked, as their text may not be the chapter
};

// Fetches every chapter of a book that the cache does not hold yet, into the cache, politely: each host
// at the pace the engine keeps for it, shared with everything else fetching from that host (a few
// transfers at a time, a jittered gap, slowed down by refusals and back again after successes), and
// retries with exponential back-off. A chapter is done only once all its pages are, and is stored at once.
// A chapter whose text looks like no chapter (empty, short, a block page, another chapter's text) is
// fetched once more after the host's gap, and kept marked with the reason if it still does.
//
// The list downloaded holds each address once, where the main list has it (see MergeDoubledAddresses);
// the chapters' positions in the cache are those of that list.
class BookDownload {
public:
    using Changed = std::function<void()>;

    BookDownload(TransferEngine& engine, const ChapterCache& cache, std::vector<BookChapter> chapters,
                 DownloadOptions options, Module1::ChapterPageRule rule = Module1::SinglePageChapter);
    ~BookDownload();
    BookDownload(const BookDownload&) = delete;
    BookDownload& operator=(const BookDownload&) = delete;

    // changed runs after every step; finished once nothing is waiting or being fetched any more.
    void OnChanged(Changed changed) { changed_ = std::move(changed); }
    void OnFinished(Changed finished) { finished_ = std::move(finished); }

    // Marks what the cache holds as done and fetches the rest.
    void Start();
    // Stops every transfer; what is stored stays stored.
    void Cancel();
    // Fetches the failed chapters again, each with its retries anew.
    void RetryFailed();

    bool Running() const { return !cancelled_ && (counts_.waiting > 0 || counts_.fetching > 0); }
    bool Cancelled() const { return cancelled_; }
    const DownloadCounts& Counts() const { return counts_; }
    const std::vector<BookChapter>& Chapters() const { return chapters_; }
    // How many entries of the list given were left out as doubles, and how many of those formed a
    // "latest chapters" block at its top.
    std::size_t MergedDoubles() const { return mergedDoubles_; }
    std::size_t LatestBlock() const { return latestBlock_; }
    // Whether the list's 第N章 numbers fall all the way through; it is downloaded in its order all the same.
    bool RunsBackwards() const { return runsBackwards_; }
    // Why a done chapter may not be the chapter (UTF-8), empty for one that looks real.
    const std::string& Suspect(std::size_t index) const { return progress_[index].suspect; }
    ChapterState State(std::size_t index) const { return progress_[index].state; }
    // Why a failed chapter failed (UTF-8), empty for the others.
    const std::string& Reason(std::size_t index) const { return progress_[index].reason; }
    int32_t Attempts(std::size_t index) const { return progress_[index].attempts; }
    // The hosts of this book that are slowed down, or were since the download started, with their pace.
    struct SlowedHost {
        std::string name; // with its port
        const HostPace* pace;
    };
    std::vector<SlowedHost> SlowedHosts() const;
    // The cache failure that stopped the download, empty while there is none.
    const std::string& CacheFailure() const { return cacheFailure_; }

private:
    struct Progress {
        ChapterState state = ChapterState::Waiting;
        int32_t attempts = 0;
        std::size_t host = 0;
        std::string reason;
        std::string suspect;
        bool fetchedAgain = false; // a suspect chapter is fetched once more
        std::u16string pageTitle;  // of its first page, where a block page names itself
        std::string pageAddress;   // the page to fetch next (UTF-8)
        std::u16string text;       // the pages fetched so far, until the chapter is complete
        int32_t pages = 0;
        std::unique_ptr<PageTrail> trail; // once the chapter goes on over a second page
        TransferEngine::Id transfer = 0;
        TransferEngine::Id wake = 0; // the page's reading, or its next try
    };
    struct Host {
        std::string name;
        std::set<std::size_t> ready; // by list position: earlier chapters go first
        HostPacing::Id line = 0;     // this book's place in the host's pacing
        std::string charset;         // from the site's layout; empty: detected page by page
    };

    std::size_t HostSlot(const WebAddress& address);
    void SetState(std::size_t index, ChapterState state);
    void Pump(std::size_t host);
    void StartPage(std::size_t index);
    void PageDone(std::size_t index, TransferResult& result);
    void PageArrived(std::size_t index, TransferResult& result, std::chrono::milliseconds waitAsked);
    void PageFailed(std::size_t index, std::string reason, bool permanent,
                    std::chrono::milliseconds atLeast = std::chrono::milliseconds(0));
    void Complete(std::size_t index);
    void Notify();

    TransferEngine& engine_;
    const ChapterCache& cache_;
    std::vector<BookChapter> chapters_;
    std::size_t mergedDoubles_ = 0;
    std::size_t latestBlock_ = 0;
    bool runsBackwards_ = false;
    std::unordered_set<std::u16string> listed_; // the chapters' addresses without fragment: where a chapter ends
    DownloadOptions options_;
    Module1::BlockPhrases noPhrases_;
    Module1::KeptChapters kept_; // the chapters kept as good: their lengths and texts
    Module1::LayoutMisses layoutMisses_;
    Module1::ChapterPageRule rule_;
    std::vector<Progress> progress_;
    std::vector<Host> hosts_;
    TransferEngine::Clock::time_point started_{};
    DownloadCounts counts_;
    std::string cacheFailure_;
    bool cancelled_ = false;
    bool finishOwed_ = false; // finished runs once for each Start or RetryFailed
    std::minstd_rand random_{std::random_device{}()};
    Changed changed_;
    Changed finished_;
};

} // namespace MIYXMLHTTP
