#pragma once

#include <string>

// Pages of the two index layouts and the two chapter layouts, as the novel sites write them, made to
// any size. Bodies are UTF-8; GbkBytes turns one into the GBK a site may serve instead.
namespace SamplePages {

// Entries link to chapterPrefix + N + ".html", N from 1.
std::string TableIndexPage(int entries, const std::string& chapterPrefix);
// The densest table layout seen: short cells whose title attribute is a single letter, entries linking
// to "cN.html".
std::string TitledCellIndexPage(int entries);
std::string ListIndexPage(int entries, const std::string& chapterPrefix, const std::string& charset = "utf-8");
std::string BookConChapterPage(int chapter, int paragraphs, const std::string& watermark);
std::string ContentChapterPage(int chapter, int paragraphs, const std::string& charset = "utf-8");

std::string ChapterTitle(int chapter);
std::string Paragraph(int chapter, int paragraph);
std::string GbkBytes(const std::string& utf8);

} // namespace SamplePages
