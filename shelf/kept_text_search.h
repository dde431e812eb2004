#pragma once

#include "shelf/store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Shelf {

class Statement;

// One hit in a kept chapter text.
struct KeptTextHit {
    BookId book = 0;
    std::string bookTitle; // UTF-8, as the other texts of the store
    int32_t position = 0;  // the chapter's place in its book's list, from 1
    std::string chapterTitle;
    std::string chapterAddress;
    // Where the hit lies in the chapter's text as UTF-16 units, end exclusive, and which of the
    // chapter's hits it is, from 0: the pane, which shows a line break as one character, finds it by that.
    std::size_t start = 0;
    std::size_t end = 0;
    int ordinal = 0;
    // A few characters either side, line breaks shown as spaces, and where the hit lies in it.
    std::u16string context;
    std::size_t contextStart = 0;
    std::size_t contextEnd = 0;
};

// A search of the kept chapter texts, of one book or of all, whose results come a few chapters at a
// time in the order of the shelf (the most recently read book first) and of each book's list, so that
// the window shows them as they come. Queries of three characters or more go through the full-text
// index; shorter ones, which trigrams cannot serve, read every kept text. Every hit is confirmed by
// the same folding that the find bar uses, and the query is always literal text.
class KeptTextSearch {
public:
    KeptTextSearch(Store& store, std::u16string_view query, std::optional<BookId> book = std::nullopt);
    ~KeptTextSearch();
    KeptTextSearch(const KeptTextSearch&) = delete;
    KeptTextSearch& operator=(const KeptTextSearch&) = delete;

    // Reads up to `chapters` more candidate chapters and appends their hits; false once none are left.
    bool Continue(std::vector<KeptTextHit>& hits, int chapters);

    bool UsesIndex() const { return usesIndex_; }
    // The index was found damaged and was begun anew; until it is rebuilt, every kept text is read.
    bool IndexWasDamaged() const { return indexDamaged_; }
    std::int64_t Hits() const { return hits_; }
    std::int64_t ChaptersWithHits() const { return chaptersWithHits_; }

private:
    void Prepare();
    bool SearchNext(std::vector<KeptTextHit>& hits);

    Store& store_;
    std::optional<BookId> book_;
    std::u16string query_;
    bool indexDamaged_ = false;
    std::set<std::int64_t> searched_; // text ids, so that a search begun again after damage repeats none
    bool usesIndex_ = false;
    std::unique_ptr<Statement> candidates_;
    std::unique_ptr<Statement> text_;
    std::string match_; // bound to candidates_ while it runs
    bool done_ = false;
    std::int64_t hits_ = 0;
    std::int64_t chaptersWithHits_ = 0;
};

} // namespace Shelf
