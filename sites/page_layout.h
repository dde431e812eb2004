#pragma once

#include "parsing/page_rules.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Sites {

// How politely a whole-book download treats a layout's hosts; what is not given is the reader's default.
struct DownloadLimits {
    std::optional<int32_t> connections;               // transfers at once to one host
    std::optional<std::pair<int32_t, int32_t>> gapMs; // the least and most gap between two requests' starts
};

// How the pages of one site are read, and how the site is treated. A layout applies to a page whose
// address has one of its hosts, or that holds one of its signatures.
struct PageLayout {
    std::u16string name; // the built-in's name, or the file a reader's layout came from
    bool builtIn = false;
    std::vector<std::u16string> hosts;
    std::vector<std::u16string> indexSignatures;
    std::vector<std::u16string> chapterSignatures;
    std::optional<Module1::IndexRules> index;
    std::optional<Module1::ChapterRules> chapter;
    std::optional<Module1::AddressMarkers> indexNextPage;
    std::optional<Module1::AddressMarkers> chapterNextPage;
    int32_t indexPageCap = 1000;
    int32_t chapterPageCap = 50;
    std::string charset; // a charset label that overrides detection for the layout's hosts; empty: detect
    DownloadLimits download;
};

// The table-layout index with the book_con chapter page, and the list-layout index with the
// chapterContent chapter page: the reader's two sites, as data.
const PageLayout& TableLayout();
const PageLayout& ListLayout();
// Both, in the order they are tried.
std::span<const PageLayout> BuiltInLayouts();

} // namespace Sites
