/*
 * Both reports start with an empty marker list and fill it only from rules the layout has, so a
 * layout without index or chapter rules still yields a report under its name.
 */
#include "sites/layout_miss.h"

namespace Sites {

std::u16string LayoutSource(const PageLayout& layout) { return layout.builtIn ? u"内置" : layout.name; }

Module1::LayoutMiss IndexMiss(std::u16string_view page, const PageLayout& layout) {
    Module1::LayoutMiss miss{Module1::PagePart::Index, LayoutSource(layout), {}};
    // The rules are optional, and dereferencing them unset would be undefined behaviour.
    if (layout.index) {
        miss.missingMarkers = Module1::MissingIndexMarkers(page, layout.index->Markers());
    }
    return miss;
}

Module1::LayoutMiss ChapterMiss(std::u16string_view page, const PageLayout& layout) {
    Module1::LayoutMiss miss{Module1::PagePart::Chapter, LayoutSource(layout), {}};
    if (layout.chapter) {
        miss.missingMarkers = Module1::MissingChapterMarkers(page, layout.chapter->start, layout.chapter->end);
    }
    return miss;
}

} // namespace Sites
