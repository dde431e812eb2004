#include "parsing/chapter_text.h"

#include "parsing/chapter_by_rules.h"
#include "parsing/signature_search.h"

namespace Module1 {

namespace {

constexpr std::u16string_view LineBreak = u"\r\n";

Replacement Literal(std::u16string_view from, std::u16string_view to) {
    return {std::u16string(from), std::u16string(to), nullptr};
}

} // namespace

const ChapterRules& BookConChapterRules() {
    static const ChapterRules rules = [] {
        ChapterRules chapter;
        chapter.start = u"<div class=\"book_con\">";
        chapter.end = u"<div class=\"addition\">";
        chapter.endFromPageStart = true;
        chapter.titleLines = TitleLines::ReplacedToo;
        chapter.watermark = WatermarkRule{u"<span class=\"watermark\">", u"</span></p><p>"};
        chapter.replacements = {Literal(u"</span>", LineBreak), Literal(u"</p>", LineBreak),
                                Literal(u"<p>", LineBreak)};
        chapter.markupBreaksLines = false;
        return chapter;
    }();
    return rules;
}

const ChapterRules& ChapterContentRules() {
    static const ChapterRules rules = [] {
        ChapterRules chapter;
        // The opening holds the attributes in this order and the first paragraph's <p>, so the body
        // starts with that paragraph's text.
        chapter.start = u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>";
        chapter.end = u"</p></div>";
        chapter.endFromPageStart = true;
        chapter.titleLines = TitleLines::AsGiven;
        chapter.replacements = {Literal(u"</p><p>", LineBreak)};
        chapter.markupBreaksLines = false;
        return chapter;
    }();
    return rules;
}

std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle) {
    // A page that holds both signatures is read as a chapterContent page, as the reader always has.
    if (HoldsSignature(page, ChapterContentSignature)) {
        return ChapterPageText(page, chapterTitle, ChapterContentRules());
    }
    if (HoldsSignature(page, BookConChapterSignature)) {
        return ChapterPageText(page, chapterTitle, BookConChapterRules());
    }
    return {};
}

} // namespace Module1
