#include "chapter_text.h"

#include "markup_cleanup.h"
#include "text_between.h"
#include "text_primitives.h"

namespace Module1 {

namespace {

constexpr std::u16string_view LineBreak = u"\r\n";

constexpr std::u16string_view BookConDetection = u"<div class=\"wrap book_reader\">";
constexpr std::u16string_view BookConOpening = u"<div class=\"book_con\">";
constexpr std::u16string_view BookConClosing = u"<div class=\"addition\">";
constexpr std::u16string_view WatermarkOpening = u"<span class=\"watermark\">";
constexpr std::u16string_view WatermarkClosing = u"</span></p><p>";

constexpr std::u16string_view ContentDetection = u"itemprop=\"acticleBody\"";
constexpr std::u16string_view ContentOpening =
    u"<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>";
constexpr std::u16string_view ContentClosing = u"</p></div>";
constexpr std::u16string_view ParagraphBreak = u"</p><p>";

std::u16string TitleLines(std::u16string_view chapterTitle) {
    std::u16string lines;
    lines.append(LineBreak).append(chapterTitle).append(LineBreak);
    return lines;
}

std::u16string BookConText(std::u16string_view page, std::u16string_view chapterTitle) {
    const Position bodyAt = Find(1, page, BookConOpening);
    const Position watermark = bodyAt > 0 ? Find(bodyAt, page, WatermarkOpening) : 0;
    std::u16string_view watermarkText;
    if (watermark > 0) {
        const Position end = Find(watermark, page, WatermarkClosing);
        const Position length = AddPositions(SubtractPositions(end, watermark), Length(WatermarkClosing));
        if (length > 0) {
            watermarkText = CutView(page, watermark, length);
        }
    }
    std::u16string lines = TitleLines(chapterTitle);
    std::u16string body = TextBetween(page, BookConOpening, BookConClosing);
    // The replacements run over the title lines too, but each part on its own: only the body is cleaned
    // of markup afterwards. The title comes from the chapter list, where it already is text, and
    // cleaning it again would turn a title that reads "&lt;" into "<" or drop one that reads "<b>".
    for (std::u16string* part : {&lines, &body}) {
        // The whole watermark goes first: once "</span>" is replaced it no longer occurs. Only it
        // needs a watermark to have been found; the paragraph tags become line breaks in any case.
        if (!watermarkText.empty()) {
            *part = ReplaceAll(*part, watermarkText, LineBreak);
        }
        *part = ReplaceAll(*part, u"</span>", LineBreak);
        *part = ReplaceAll(*part, u"</p>", LineBreak);
        *part = ReplaceAll(*part, u"<p>", LineBreak);
    }
    RemoveMarkup(body);
    return lines.append(body);
}

std::u16string ChapterContentText(std::u16string_view page, std::u16string_view chapterTitle) {
    std::u16string body = ReplaceAll(TextBetween(page, ContentOpening, ContentClosing), ParagraphBreak, LineBreak);
    RemoveMarkup(body);
    return TitleLines(chapterTitle).append(body);
}

} // namespace

std::u16string ExtractChapterText(std::u16string_view page, std::u16string_view chapterTitle) {
    std::u16string result;
    if (Find(1, page, BookConDetection) > 0) {
        result = BookConText(page, chapterTitle);
    }
    // A page of both layouts ends with the chapterContent result.
    if (Find(1, page, ContentDetection) > 0) {
        result = ChapterContentText(page, chapterTitle);
    }
    return result;
}

} // namespace Module1
