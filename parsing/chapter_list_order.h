#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Module1 {

// The chapters of a listed index that a book keeps and downloads: each address once, where the main
// list has it. The window's chapter list still shows every entry.
struct MergedChapterList {
    std::vector<std::size_t> kept; // positions (from 0) in the listed order
    std::size_t merged = 0;        // entries left out because their address was already listed
    std::size_t latestBlock = 0;   // of those, the entries of a "latest chapters" block at the top
};

// A block at the top whose addresses all come again later (a site's "latest chapters") is left out;
// otherwise the first occurrence of an address stands.
MergedChapterList MergeDoubledAddresses(std::span<const std::u16string> addresses);

// The number in a title such as "第12章" or "第一百零三章", or nothing.
std::optional<int64_t> ChapterNumber(std::u16string_view title);

// Whether the numbered titles of a list fall all the way through (newest first): at least three of
// them, each below the one before. Nothing is reordered on this; it is said.
bool RunsBackwards(std::span<const std::u16string> titles);

} // namespace Module1
