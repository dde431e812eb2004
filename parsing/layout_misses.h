#pragma once

#include "parsing/chapter_index.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Module1 {

enum class PagePart { Index, Chapter };

// A page that a site's layout claimed (by its host or a signature) but read nothing from.
struct LayoutMiss {
    PagePart part = PagePart::Chapter;
    std::u16string layoutSource;                // "内置" for a built-in, otherwise the layout file's name
    std::vector<std::u16string> missingMarkers; // those of its markers the page lacks, in the order they are sought
};

// How many pages in a row of each host its layout could not read, so that a site that changed its markup
// is said to have changed, rather than every page failing alike. A page the layout read starts the count anew.
class LayoutMisses {
public:
    static constexpr int InARow = 3;

    // Counts the miss; from the third in a row on, the sentence that says the site may have changed
    // (naming the markers not found and the layout), otherwise empty.
    std::u16string Missed(std::u16string_view host, const LayoutMiss& miss);
    void Read(std::u16string_view host, PagePart part);

private:
    std::map<std::pair<std::u16string, PagePart>, int> inARow_;
};

// The index markers the page lacks: the list start, or behind it the first marker of an entry not found.
std::vector<std::u16string> MissingIndexMarkers(std::u16string_view page, const MarkerSet& markers);
// The chapter markers the page lacks: the start, or the end behind it.
std::vector<std::u16string> MissingChapterMarkers(std::u16string_view page, std::u16string_view start,
                                                  std::u16string_view end);

} // namespace Module1
