#include "shelf/kept_text_search.h"

#include "parsing/failure.h"
#include "parsing/folded_text.h"
#include "retrieval/utf.h"
#include "shelf/database.h"
#include "shelf/search_index.h"

#include <unicode/utf16.h>

namespace Shelf {

namespace {

constexpr std::size_t ContextUnits = 18; // either side of a hit

// The index keeps no positions, so it is asked for texts that hold every one of a run of trigrams
// that covers the query; the hits are then found in each text. Each trigram is a double-quoted string,
// in which only a doubled quote is special, so an operator, a bracket or a star is searched as itself.
std::string TrigramsOf(std::u16string_view folded) {
    std::vector<std::size_t> starts; // where each code point begins
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (!(U16_IS_TRAIL(folded[i]) && i > 0 && U16_IS_LEAD(folded[i - 1]))) {
            starts.push_back(i);
        }
    }
    starts.push_back(folded.size());
    const std::size_t points = starts.size() - 1;
    std::string match;
    for (std::size_t at = 0;; at = std::min(at + 3, points - 3)) {
        const std::string trigram = MIYXMLHTTP::ToUtf8(folded.substr(starts[at], starts[at + 3] - starts[at]));
        match += match.empty() ? "\"" : " AND \"";
        for (const char c : trigram) {
            match += c;
            if (c == '"') {
                match += '"';
            }
        }
        match += '"';
        if (at + 3 >= points) {
            break;
        }
    }
    return match;
}

std::size_t CodePoints(std::u16string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(U16_IS_TRAIL(text[i]) && i > 0 && U16_IS_LEAD(text[i - 1]))) {
            ++n;
        }
    }
    return n;
}

// Candidates in the shelf's order, then the list's. With the index: the texts it finds, and those
// kept before it existed that it does not hold yet; not the texts set aside because their book's list
// no longer holds their chapter. The texts themselves are read one by one as they
// are searched, so that the sort never carries them.
constexpr const char* Candidates = R"sql(
SELECT t.book_id, b.title, t.position, coalesce(c.title, ''), t.address, t.id
FROM chapter_text t JOIN book b ON b.id = t.book_id
LEFT JOIN chapter c ON c.book_id = t.book_id AND c.position = t.position AND c.address = t.address
WHERE (?1 IS NULL OR t.book_id = ?1) AND t.position > 0 AND (?2 IS NULL OR t.id IN (
        SELECT rowid FROM chapter_search WHERE chapter_search MATCH ?2)
    OR t.id >= (SELECT indexed_below FROM search_state) AND t.id < (SELECT pending_below FROM search_state))
ORDER BY b.last_read IS NULL, b.last_read DESC, b.id DESC, t.position)sql";

} // namespace

KeptTextSearch::KeptTextSearch(Store& store, std::u16string_view query, std::optional<BookId> book)
    : store_(store), book_(book), query_(query) {
    const std::u16string folded = Module1::FoldForSearch(query);
    done_ = folded.empty();
    usesIndex_ = CodePoints(folded) >= 3;
    if (usesIndex_) {
        match_ = TrigramsOf(folded);
    }
    text_ = std::make_unique<Statement>(store.Connection(), "SELECT text FROM chapter_text WHERE id = ?");
    Prepare();
}

void KeptTextSearch::Prepare() {
    candidates_ = std::make_unique<Statement>(store_.Connection(), Candidates);
    if (book_) {
        candidates_->Bind(1, *book_);
    }
    if (usesIndex_) {
        candidates_->Bind(2, match_);
    }
}

KeptTextSearch::~KeptTextSearch() = default;

bool KeptTextSearch::Continue(std::vector<KeptTextHit>& hits, int chapters) {
    for (int read = 0; !done_ && read < chapters; ++read) {
        try {
            if (!SearchNext(hits)) {
                done_ = true;
                candidates_->Reset();
            }
        } catch (const Failure&) {
            if (indexDamaged_ || !IsIndexDamage(store_.Connection().LastFailureCode())) {
                throw;
            }
            // A new index, and the same search again over every text it does not hold yet: all of them.
            indexDamaged_ = true;
            candidates_.reset();
            SearchIndexing(store_).Restart();
            Prepare();
        }
    }
    return !done_;
}

bool KeptTextSearch::SearchNext(std::vector<KeptTextHit>& hits) {
    if (!candidates_->Step()) {
        return false;
    }
    if (!searched_.insert(candidates_->Int(5)).second) {
        return true;
    }
    text_->Bind(1, candidates_->Int(5));
    const std::u16string text = text_->Step() ? MIYXMLHTTP::FromUtf8(text_->Text(0)) : std::u16string();
    text_->Reset();
    const std::vector<Module1::FoldedText::Hit> found = Module1::FoldedText(text).FindAll(query_);
    if (found.empty()) {
        return true;
    }
    ++chaptersWithHits_;
    hits_ += static_cast<std::int64_t>(found.size());
    const std::string bookTitle(candidates_->Text(1));
    const std::string chapterTitle(candidates_->Text(3));
    const std::string address(candidates_->Text(4));
    for (const Module1::FoldedText::Hit& hit : found) {
        const int ordinal = static_cast<int>(&hit - found.data());
        KeptTextHit& h = hits.emplace_back();
        h.ordinal = ordinal;
        h.book = candidates_->Int(0);
        h.bookTitle = bookTitle;
        h.position = static_cast<int32_t>(candidates_->Int(2));
        h.chapterTitle = chapterTitle;
        h.chapterAddress = address;
        h.start = hit.start;
        h.end = hit.end;
        std::size_t from = hit.start > ContextUnits ? hit.start - ContextUnits : 0;
        std::size_t to = std::min(text.size(), hit.end + ContextUnits);
        // Never half a character at either edge.
        if (from > 0 && U16_IS_TRAIL(text[from]) && U16_IS_LEAD(text[from - 1])) {
            --from;
        }
        if (to < text.size() && U16_IS_LEAD(text[to - 1]) && U16_IS_TRAIL(text[to])) {
            ++to;
        }
        // A run of line breaks reads as one space.
        bool inBreak = false;
        for (std::size_t i = from; i < to; ++i) {
            if (i == hit.start) {
                h.contextStart = h.context.size();
            }
            if (i == hit.end) {
                h.contextEnd = h.context.size();
            }
            const bool lineBreak = text[i] == u'\r' || text[i] == u'\n';
            if (!lineBreak || !inBreak) {
                h.context.push_back(lineBreak ? u' ' : text[i]);
            }
            inBreak = lineBreak;
        }
        if (hit.end >= to) {
            h.contextEnd = h.context.size();
        }
    }
    return true;
}

} // namespace Shelf
