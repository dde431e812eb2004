/*
 * Counts the pages in a row that a host's layout could not read and, once there are enough, words
 * a message about it. Missed raises a count and Read clears it, both under the same key of host
 * and page part. The free functions work out which markers a page lacks, in the form that a
 * LayoutMiss carries.
 */
#include "parsing/layout_misses.h"

namespace Module1 {

namespace {

std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string LayoutMisses::Missed(std::u16string_view host, const LayoutMiss& miss) {
    // A new key starts at 0, so the first miss counts as 1. Index and chapter pages of one host
    // are counted apart.
    const int count = ++inARow_[{std::u16string(host), miss.part}];
    if (count < InARow) {
        return {};
    }
    std::u16string text = u"网站 ";
    text.append(host).append(u" 的网页格式可能已经改变：最近 ").append(Number(count)).append(u" 个网页都找不到");
    text.append(miss.part == PagePart::Index ? u"章节目录" : u"章节正文");
    if (miss.missingMarkers.empty()) {
        text.append(u"（标记都在，但其间没有内容）");
    } else {
        text.append(u"的标记");
        for (std::size_t i = 0; i < miss.missingMarkers.size(); ++i) {
            text.append(i == 0 ? u" “" : u"、“").append(miss.missingMarkers[i]).append(u"”");
        }
    }
    return text.append(u"（站点规则：").append(miss.layoutSource).append(u"）");
}

// The next miss finds no entry and counts from 1 again; erasing a key that is not there does
// nothing.
void LayoutMisses::Read(std::u16string_view host, PagePart part) { inARow_.erase({std::u16string(host), part}); }

std::vector<std::u16string> MissingIndexMarkers(std::u16string_view page, const MarkerSet& markers) {
    const std::size_t list = page.find(markers.listStart);
    if (list == std::u16string_view::npos) {
        return {std::u16string(markers.listStart)};
    }
    std::vector<std::u16string> missing;
    std::size_t from = list + markers.listStart.size();
    // An entry's markers in the order the scan seeks them, each behind the one before.
    for (const std::u16string_view marker : {markers.entryOpen, markers.addressOpen, markers.addressClose,
                                             markers.titleOpen, markers.titleClose, markers.entryClose}) {
        // A marker that stands only before this point counts as missing. The first one missing
        // ends the search, as the later ones then have no place to be sought from.
        const std::size_t at = page.find(marker, from);
        if (at == std::u16string_view::npos) {
            missing.emplace_back(marker);
            break;
        }
        from = at + marker.size();
    }
    return missing;
}

std::vector<std::u16string> MissingChapterMarkers(std::u16string_view page, std::u16string_view start,
                                                  std::u16string_view end) {
    const std::size_t body = page.find(start);
    if (body == std::u16string_view::npos) {
        return {std::u16string(start)};
    }
    // An end marker that stands only before the start does not count.
    if (page.find(end, body + start.size()) == std::u16string_view::npos) {
        return {std::u16string(end)};
    }
    return {};
}

} // namespace Module1
