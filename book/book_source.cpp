/*
 * Builds the UTF-8 lines that stand in a book around the chapters' text, each from its arguments
 * alone.
 */
#include "book/book_source.h"

#include "parsing/chapter_verdict.h"
#include "retrieval/utf.h"

std::string GapLine(const MIYXMLHTTP::BookChapter& chapter) {
    return "【本章未能下载：" + MIYXMLHTTP::ToUtf8(chapter.title) + " " + MIYXMLHTTP::ToUtf8(chapter.address) + "】";
}

std::string SuspectLineText(std::string_view reason) {
    return MIYXMLHTTP::ToUtf8(Module1::SuspectLine(MIYXMLHTTP::FromUtf8(reason)));
}

std::string HeadingText(const MIYXMLHTTP::BookChapter& chapter, std::size_t index) {
    std::string heading = MIYXMLHTTP::ToUtf8(chapter.title);
    // A title of nothing but spaces and tabs counts as missing too; index 0 then gives 第 1 章.
    if (heading.find_first_not_of(" \t") == std::string::npos) {
        heading = "第 " + std::to_string(index + 1) + " 章";
    }
    return heading;
}
