#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// The chapters of one book fetched so far, one file each, so that a download that stops for any reason
// goes on later with what is missing. The book's folder is named after its index address; a chapter is
// found by its position in the chapter list, never by its title, so that two chapters of one title stay
// two. Each file begins with the address it was fetched from: a chapter list that has changed since
// (a chapter put in before it) does not hand an earlier chapter's text to this position. A chapter kept
// although it looked incomplete keeps why on the line after the address, behind a U+001F, which no
// paragraph holds.
class ChapterCache {
public:
    // root: the reader's cache folder; nothing is created until the first chapter is stored.
    ChapterCache(std::filesystem::path root, std::string_view indexAddressUtf8);

    const std::filesystem::path& Folder() const { return folder_; }

    // Creates the folder and checks that it takes files; throws a Failure that names it if it does not.
    void Prepare() const;
    bool Has(int32_t position, std::string_view addressUtf8) const;
    // The chapter's paragraphs (UTF-8), read into buffer, whose storage is reused from chapter to chapter;
    // nothing when the chapter is not stored for this address. suspect, when given, receives why the
    // chapter may be incomplete, or is emptied.
    std::optional<std::string_view> Read(int32_t position, std::string_view addressUtf8, std::string& buffer,
                                         std::string* suspect = nullptr) const;
    // Stores a chapter at once and whole: a crash leaves the old file or the new one, never half of one.
    // suspect: why it may be incomplete, empty for a chapter that looks real. Throws a Failure that names
    // the folder when it cannot be written.
    void Store(int32_t position, std::string_view addressUtf8, std::string_view paragraphsUtf8,
               std::string_view suspect = {}) const;
    // Removes every stored chapter of this book. Throws a Failure when the folder cannot be removed.
    void Empty() const;

private:
    std::filesystem::path ChapterFile(int32_t position) const;

    std::filesystem::path folder_;
};

} // namespace MIYXMLHTTP
