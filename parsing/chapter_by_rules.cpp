#include "parsing/chapter_by_rules.h"

#include "parsing/markup_cleanup.h"
#include "parsing/text_between.h"
#include "parsing/text_primitives.h"

namespace Module1 {

namespace {

constexpr std::u16string_view LineBreak = u"\r\n";

std::u16string TitleLinesFor(std::u16string_view chapterTitle) {
    std::u16string lines;
    lines.append(LineBreak).append(chapterTitle).append(LineBreak);
    return lines;
}

// The first watermark span at or behind the body's start through the end of the first close behind
// it; empty when there is none.
std::u16string_view WatermarkText(std::u16string_view page, const ChapterRules& rules) {
    if (!rules.watermark) {
        return {};
    }
    const Position body = Find(1, page, rules.start);
    const Position watermark = body > 0 ? Find(body, page, rules.watermark->open) : 0;
    if (watermark == 0) {
        return {};
    }
    const Position end = Find(watermark, page, rules.watermark->close);
    const Position length = AddPositions(SubtractPositions(end, watermark), Length(rules.watermark->close));
    return length > 0 ? CutView(page, watermark, length) : std::u16string_view();
}

bool HoldsAny(std::u16string_view line, const std::vector<std::u16string>& texts) {
    for (const std::u16string& text : texts) {
        if (line.find(text) != std::u16string_view::npos) {
            return true;
        }
    }
    return false;
}

// A view into the page: the cleanup's first step that changes it makes the copy.
std::u16string_view Body(std::u16string_view page, const ChapterRules& rules) {
    if (rules.endFromPageStart) {
        return TextBetweenView(page, rules.start, rules.end);
    }
    const Position start = Find(1, page, rules.start);
    if (start == 0) {
        return {};
    }
    const Position from = AddPositions(start, Length(rules.start));
    const Position end = Find(from, page, rules.end);
    return end > from ? CutView(page, from, end - from) : std::u16string_view();
}

// Lines holding any of the texts go, each with its line end.
std::u16string WithoutLines(std::u16string_view text, const std::vector<std::u16string>& texts) {
    std::u16string kept;
    kept.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = text.find(u'\n');
        const std::size_t next = end == std::u16string_view::npos ? text.size() : end + 1;
        const std::u16string_view line = text.substr(0, next);
        if (!HoldsAny(line, texts)) {
            kept.append(line);
        }
        text.remove_prefix(next);
    }
    return kept;
}

// The watermark, then the replacements, in order, each over what the one before left. The text is
// copied by the first step that changes it, and by each that changes it again.
std::u16string Replaced(std::u16string_view text, std::u16string_view watermark, const ChapterRules& rules) {
    std::optional<std::u16string> part;
    const auto current = [&] { return part ? std::u16string_view(*part) : text; };
    const auto literal = [&](std::u16string_view from, std::u16string_view to) {
        if (std::optional<std::u16string> replaced = ReplacedIfFound(current(), from, to)) {
            part = std::move(replaced);
        }
    };
    if (!watermark.empty()) {
        // The whole watermark goes first: once its own tags are replaced it no longer occurs.
        literal(watermark, LineBreak);
    }
    for (const Replacement& step : rules.replacements) {
        if (step.pattern) {
            part = step.pattern->ReplaceAll(current(), step.to);
        } else if (!step.from.empty()) {
            literal(step.from, step.to);
        }
    }
    return part ? std::move(*part) : std::u16string(text);
}

// The layout's own steps, then what every body gets: its line-break tags turned into line breaks (where
// the rules say so), the other tags removed and its references decoded, then the lines the layout
// removes (so that they are matched as the reader would read them).
std::u16string CleanBody(std::u16string_view body, std::u16string_view watermark, const ChapterRules& rules) {
    std::u16string text = Replaced(body, watermark, rules);
    if (rules.markupBreaksLines) {
        RemoveBodyMarkup(text);
    } else {
        RemoveMarkup(text);
    }
    if (!rules.removeLinesContaining.empty()) {
        text = WithoutLines(text, rules.removeLinesContaining);
    }
    return text;
}

} // namespace

std::u16string ChapterPageText(std::u16string_view page, std::u16string_view chapterTitle, const ChapterRules& rules) {
    const std::u16string_view watermark = WatermarkText(page, rules);
    std::u16string lines = TitleLinesFor(chapterTitle);
    // The title comes from the chapter list, where it already is text: replacements may run over it,
    // each part on its own, but it is not cleaned again, which would turn a title "&lt;" into "<".
    if (rules.titleLines == TitleLines::ReplacedToo) {
        lines = Replaced(lines, watermark, rules);
    }
    return lines.append(CleanBody(Body(page, rules), watermark, rules));
}

std::u16string ChapterContinuationText(std::u16string_view page, const ChapterRules& rules) {
    return CleanBody(Body(page, rules), WatermarkText(page, rules), rules);
}

} // namespace Module1
