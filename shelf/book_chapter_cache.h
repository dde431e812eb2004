#pragma once

#include "retrieval/chapter_cache.h"
#include "shelf/store.h"

#include <optional>
#include <string>

namespace Shelf {

// A book's chapters in the store, as the whole-book download keeps them and the book writers read them.
// The book is found by its index address, and made in the store when its first chapter is kept.
class BookChapterCache : public MIYXMLHTTP::ChapterCache {
public:
    BookChapterCache(Shelf::Store& store, std::string indexAddressUtf8)
        : store_(store), indexAddress_(std::move(indexAddressUtf8)) {}

    void Prepare() const override;
    // A chapter the store cannot read is one it does not hold: it is fetched again.
    bool Has(int32_t position, std::string_view addressUtf8) const override;
    std::optional<std::string_view> Read(int32_t position, std::string_view addressUtf8, std::string& buffer,
                                         std::string* suspect = nullptr) const override;
    void Store(int32_t position, std::string_view addressUtf8, std::string_view paragraphsUtf8,
               std::string_view suspect = {}) const override;
    void Empty() const override;

private:
    std::optional<BookId> Known() const;
    BookId Made() const;

    Shelf::Store& store_;
    std::string indexAddress_;
    mutable std::optional<BookId> book_;
};

} // namespace Shelf
