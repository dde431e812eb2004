/*
 * Assembles the two built-in layouts from the signatures, markers and rules of the parsing code.
 * One static array owns both, and the named accessors are fixed positions in it, so reordering the
 * array changes what they return as well as the order of trial.
 */
#include "sites/page_layout.h"

#include "parsing/chapter_text.h"

namespace Sites {

namespace {

// The values are positional, so their order must match the fields of IndexRules.
Module1::IndexRules Owned(const Module1::MarkerSet& m) {
    return {std::u16string(m.listStart),   std::u16string(m.entryOpen),    std::u16string(m.entryClose),
            std::u16string(m.addressOpen), std::u16string(m.addressClose), std::u16string(m.titleOpen),
            std::u16string(m.titleClose)};
}

PageLayout MakeTableLayout() {
    PageLayout layout;
    layout.name = u"表格目录";
    layout.builtIn = true;
    layout.indexSignatures = {std::u16string(Module1::TableLayoutSignature)};
    layout.chapterSignatures = {std::u16string(Module1::BookConChapterSignature)};
    layout.index = Owned(Module1::TableLayoutMarkers);
    layout.chapter = Module1::BookConChapterRules();
    return layout;
}

PageLayout MakeListLayout() {
    PageLayout layout;
    layout.name = u"列表目录";
    layout.builtIn = true;
    layout.indexSignatures = {std::u16string(Module1::ListLayoutSignature)};
    layout.chapterSignatures = {std::u16string(Module1::ChapterContentSignature)};
    layout.index = Owned(Module1::ListLayoutMarkers);
    layout.chapter = Module1::ChapterContentRules();
    return layout;
}

} // namespace

const PageLayout& TableLayout() { return BuiltInLayouts()[0]; }
const PageLayout& ListLayout() { return BuiltInLayouts()[1]; }

std::span<const PageLayout> BuiltInLayouts() {
    // Built on the first call and kept until the program exits, so spans and references handed out
    // stay valid.
    static const PageLayout layouts[] = {MakeTableLayout(), MakeListLayout()};
    return layouts;
}

} // namespace Sites
