/*
 * Keeps one book's chapters in the store under the id that belongs to its index address. Has, Read
 * and Empty look the id up without creating a book, while Prepare and Store create it when needed;
 * both ways share book_. A Failure while looking or reading counts as a miss, but one while
 * preparing, storing or emptying is rethrown as CacheUnwritable.
 */
#include "shelf/book_chapter_cache.h"

#include "parsing/failure.h"
#include "retrieval/failure_numbers.h"

namespace Shelf {

namespace {

[[noreturn]] void CannotKeep(const Failure& failure) {
    throw Failure(FailureNumber::CacheUnwritable, "无法保存下载的章节。\n" + failure.description());
}

} // namespace

std::optional<BookId> BookChapterCache::Known() const {
    // A miss is not remembered, so a book made later is still found.
    if (!book_) {
        book_ = store_.FindBook(indexAddress_);
    }
    return book_;
}

BookId BookChapterCache::Made() const {
    if (!book_) {
        book_ = store_.BookFor(indexAddress_);
    }
    return *book_;
}

void BookChapterCache::Prepare() const {
    try {
        Made();
    } catch (const Failure& failure) {
        CannotKeep(failure);
    }
}

bool BookChapterCache::Has(int32_t position, std::string_view addressUtf8) const {
    try {
        const std::optional<BookId> book = Known();
        return book && store_.HasChapterText(*book, position, addressUtf8);
    } catch (const Failure&) {
        return false;
    }
}

std::optional<std::string_view> BookChapterCache::Read(int32_t position, std::string_view addressUtf8,
                                                       std::string& buffer, std::string* suspect) const {
    if (suspect != nullptr) {
        // Cleared first, so that a miss leaves no reason from an earlier chapter.
        suspect->clear();
    }
    try {
        const std::optional<BookId> book = Known();
        if (book && store_.ReadChapterText(*book, position, addressUtf8, buffer, suspect)) {
            // The view points into the caller's buffer and holds only until that changes.
            return std::string_view(buffer);
        }
    } catch (const Failure&) {
    }
    return std::nullopt;
}

void BookChapterCache::Store(int32_t position, std::string_view addressUtf8, std::string_view paragraphsUtf8,
                             std::string_view suspect) const {
    try {
        store_.KeepChapterText(Made(), position, addressUtf8, paragraphsUtf8, !suspect.empty(), suspect);
    } catch (const Failure& failure) {
        CannotKeep(failure);
    }
}

void BookChapterCache::Empty() const {
    try {
        // Known, not Made: emptying a book that was never stored must not create it.
        if (const std::optional<BookId> book = Known()) {
            store_.RemoveChapterTexts(*book);
        }
    } catch (const Failure& failure) {
        CannotKeep(failure);
    }
}

} // namespace Shelf
