#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// Where a book's fetched chapters are kept, so that a download that stops for any reason goes on later
// with what is missing, and the book is written from them. A chapter is found by its position in the
// chapter list, never by its title, so that two chapters of one title stay two; and only under the
// address it was fetched from, so that a chapter list that has changed since (a chapter put in before
// it) does not hand an earlier chapter's text to this position. A chapter kept although it looked
// incomplete keeps why. The cache is a handle on chapters kept elsewhere, so keeping one does not
// change the handle.
class ChapterCache {
public:
    virtual ~ChapterCache() = default;

    // Checks that chapters can be kept; throws a Failure (CacheUnwritable) that says why when not.
    virtual void Prepare() const = 0;
    virtual bool Has(int32_t position, std::string_view addressUtf8) const = 0;
    // The chapter's paragraphs (UTF-8), read into buffer, whose storage is reused from chapter to chapter;
    // nothing when the chapter is not kept for this address. suspect, when given, receives why the
    // chapter may be incomplete, or is emptied.
    virtual std::optional<std::string_view> Read(int32_t position, std::string_view addressUtf8, std::string& buffer,
                                                 std::string* suspect = nullptr) const = 0;
    // Keeps a chapter at once and whole: a crash leaves the old one or the new one, never half of one.
    // suspect: why it may be incomplete, empty for a chapter that looks real. Throws a Failure
    // (CacheUnwritable) that says why when it cannot be kept.
    virtual void Store(int32_t position, std::string_view addressUtf8, std::string_view paragraphsUtf8,
                       std::string_view suspect = {}) const = 0;
    // Removes every kept chapter of this book. Throws a Failure (CacheUnwritable) when it cannot.
    virtual void Empty() const = 0;
};

} // namespace MIYXMLHTTP
