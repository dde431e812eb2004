#pragma once

#include <string>

// Pages of the two index layouts and the two chapter layouts, as the novel sites write them, made to
// any size. Bodies are UTF-8; GbkBytes turns one into the GBK a site may serve instead.
namespace SamplePages {

// Entries link to chapterPrefix + N + ".html", N from 1. A book title, when given, is the page's <title>.
std::string TableIndexPage(int entries, const std::string& chapterPrefix, const std::string& bookTitle = {});
// The densest table layout seen: short cells whose title attribute is a single letter, entries linking
// to "cN.html".
std::string TitledCellIndexPage(int entries);
std::string ListIndexPage(int entries, const std::string& chapterPrefix, const std::string& charset = "utf-8",
                          const std::string& bookTitle = {});
std::string BookConChapterPage(int chapter, int paragraphs, const std::string& watermark);
std::string ContentChapterPage(int chapter, int paragraphs, const std::string& charset = "utf-8");

// The third site, in a layout the reader knows only from its layout file (layouts/ at the root): a
// <div id="list"><dl><dd> index over two pages and chapters of two pages each, in GBK although they
// declare UTF-8. The page at a path under DlSiteRoot, or empty for a path it does not have.
inline constexpr char DlSiteRoot[] = "/book/dl/";
inline constexpr int DlSiteChapters = 24;
inline constexpr char DlSiteAdvert[] = "请记住本站域名：示例小说网，最快更新无错阅读！";
std::string DlSitePage(const std::string& path);
// Its pages as UTF-8, before they are turned into GBK.
std::string DlIndexPage(int page);
std::string DlChapterPage(int chapter, int page);

std::string ChapterTitle(int chapter);
std::string Paragraph(int chapter, int paragraph);
std::string GbkBytes(const std::string& utf8);
// The other way, from GB18030; empty when the bytes are not valid GB18030.
std::string Utf8FromGb18030(const std::string& gb18030);

} // namespace SamplePages
