#include "tests/sample/sample_pages.h"

#include <iconv.h>

#include <cstdint>
#include <stdexcept>

namespace SamplePages {

namespace {

const char* const Phrases[] = {"夜色渐深，",         "山风穿过竹林，",   "他握紧了手中的长剑，", "远处传来钟声，",
                               "少年抬头望向星空，", "雨落在青石板上，", "客栈里灯火通明，",     "一切才刚刚开始。"};

std::string TitleElement(const std::string& bookTitle) {
    return bookTitle.empty() ? std::string() : "<title>" + bookTitle + "</title>";
}

} // namespace

std::string ChapterTitle(int chapter) {
    return "第" + std::to_string(chapter) + "章 风起云涌之" + std::to_string(chapter);
}

std::string Paragraph(int chapter, int paragraph) {
    // Drawn by a hash of where it stands, so that no two chapters of a book have the same text, as no two
    // of a real book do.
    std::uint32_t state =
        static_cast<std::uint32_t>(chapter) * 2654435761u ^ static_cast<std::uint32_t>(paragraph) * 40503u;
    std::string text;
    for (int i = 0; i < 14; ++i) { // long enough to wrap in the reading pane
        state = state * 1664525u + 1013904223u;
        text += Phrases[(state >> 16) % 8];
    }
    return text;
}

std::string TableIndexPage(int entries, const std::string& chapterPrefix, const std::string& bookTitle) {
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" +
                       TitleElement(bookTitle) +
                       "<script type=\"text/javascript\" src=\"/js/jquery-1.4.2.min.js\"></script></head>\n"
                       "<body><div class=\"chapter\"><table cellpadding=\"0\" cellspacing=\"0\">\n";
    for (int n = 1; n <= entries; ++n) {
        if (n % 4 == 1) {
            page += "<tr>";
        }
        page += " <td class=\"chapterBean\"><a href=\"" + chapterPrefix + std::to_string(n) + ".html\" title=\"" +
                ChapterTitle(n) + " 字数：3000\">" + ChapterTitle(n) + "</a></td>";
        if (n % 4 == 0 || n == entries) {
            page += "</tr>\n";
        }
    }
    return page + "</table></div></body></html>\n";
}

std::string TitledCellIndexPage(int entries) {
    std::string page = "<html><head><meta charset=\"utf-8\">"
                       "<script type=\"text/javascript\" src=\"/js/jquery-1.4.2.min.js\"></script></head>\n"
                       "<body><table>\n";
    for (int n = 1; n <= entries; ++n) {
        const std::string number = std::to_string(n);
        page += " <td class=\"c\"><a href=\"c" + number + ".html\" title=\"t\">第" + number + "章 风起云涌</a></td>";
        if (n % 4 == 0) {
            page += "\n";
        }
    }
    return page + "</table></body></html>\n";
}

std::string ListIndexPage(int entries, const std::string& chapterPrefix, const std::string& charset,
                          const std::string& bookTitle) {
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">" +
                       TitleElement(bookTitle) +
                       "<script type=\"text/javascript\" src=\"/js/Flashget_base64.js\"></script></head>\n"
                       "<body><div class=\"book_chapter chapter_newwidth\">\n<ul>\n";
    for (int n = 1; n <= entries; ++n) {
        page += "<li><a href=\"" + chapterPrefix + std::to_string(n) + ".html\" target=\"_blank\">" + ChapterTitle(n) +
                "</a></li>\n";
    }
    return page + "</ul>\n</div></body></html>\n";
}

std::string BookConChapterPage(int chapter, int paragraphs, const std::string& watermark) {
    std::string page = "<html><head><meta charset=\"utf-8\"></head><body><div class=\"wrap book_reader\">\n"
                       "<div class=\"title\">" +
                       ChapterTitle(chapter) + "</div>\n<div class=\"book_con\">";
    for (int p = 1; p <= paragraphs; ++p) {
        page += "<p>" + Paragraph(chapter, p) + "</p>";
        if (p % 3 == 0 && p < paragraphs) { // the site puts them between paragraphs
            page += "<p><span class=\"watermark\">" + watermark + "</span></p>";
        }
    }
    return page + "</div>\n<div class=\"addition\">作者的话：谢谢阅读。</div>\n</div></body></html>\n";
}

std::string ContentChapterPage(int chapter, int paragraphs, const std::string& charset) {
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
                       "\"></head><body><h1>" + ChapterTitle(chapter) +
                       "</h1>\n<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\">";
    for (int p = 1; p <= paragraphs; ++p) {
        page += "<p>" + Paragraph(chapter, p) + "</p>";
    }
    return page + "</div>\n</body></html>\n";
}

std::string DlIndexPage(int page) {
    // Half the chapters on each page, the next page linked by a relative address.
    const int first = page == 1 ? 1 : DlSiteChapters / 2 + 1;
    const int last = page == 1 ? DlSiteChapters / 2 : DlSiteChapters;
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>示例书</title></head>\n"
                       "<body><div class=\"info\"><h1>示例书</h1></div>\n<div id=\"list\"><dl>\n"
                       "<dt>《示例书》正文卷</dt>\n";
    for (int n = first; n <= last; ++n) {
        html += "<dd><a href=\"" + std::to_string(n) + ".html\">" + ChapterTitle(n) + "</a></dd>\n";
    }
    html += "</dl></div>\n<div class=\"listpage\">";
    if (page == 1) {
        html += "<a id=\"pager_next\" href=\"index_2.html\">下一页</a>";
    } else {
        html += "<a id=\"pager_prev\" href=\"index.html\">上一页</a>";
    }
    return html + "</div>\n</body></html>\n";
}

std::string DlChapterPage(int chapter, int page) {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + ChapterTitle(chapter) +
                       "</title></head>\n<body><div class=\"bookname\"><h1>" + ChapterTitle(chapter) + "（" +
                       std::to_string(page) + "/2）</h1></div>\n<div id=\"content\">";
    for (int p = 1; p <= 4; ++p) {
        html += "&nbsp;&nbsp;&nbsp;&nbsp;" + Paragraph(chapter, (page - 1) * 4 + p) + "<br /><br />";
        if (page == 1 && p == 2) {
            html += std::string(DlSiteAdvert) + "<br /><br />";
        }
    }
    html += "</div>\n<div class=\"bottem\">";
    if (page == 1) {
        html += "<a id=\"pager_next\" href=\"" + std::to_string(chapter) + "_2.html\">下一页</a>";
    } else if (chapter < DlSiteChapters) {
        html += "<a id=\"next_chapter\" href=\"" + std::to_string(chapter + 1) + ".html\">下一章</a>";
    }
    return html + "</div>\n</body></html>\n";
}

std::string DlSitePage(const std::string& path) {
    const std::string root = DlSiteRoot;
    if (path.compare(0, root.size(), root) != 0) {
        return {};
    }
    const std::string name = path.substr(root.size());
    if (name == "index.html" || name == "index_2.html") {
        return GbkBytes(DlIndexPage(name == "index.html" ? 1 : 2));
    }
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits > 4) {
        return {};
    }
    const int chapter = std::stoi(name.substr(0, digits));
    const std::string rest = name.substr(digits);
    if (chapter < 1 || chapter > DlSiteChapters || (rest != ".html" && rest != "_2.html")) {
        return {};
    }
    return GbkBytes(DlChapterPage(chapter, rest == ".html" ? 1 : 2));
}

namespace {

std::string Converted(const std::string& bytes, const char* to, const char* from, bool strict) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error(std::string("no converter to ") + to);
    }
    std::string out(bytes.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* toBytes = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &toBytes, &outLeft);
    iconv_close(converter);
    if (strict && (result == static_cast<std::size_t>(-1) || inLeft > 0)) {
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

std::string GbkBytes(const std::string& utf8) { return Converted(utf8, "GBK", "UTF-8", false); }

std::string Utf8FromGb18030(const std::string& gb18030) { return Converted(gb18030, "UTF-8", "GB18030", true); }

} // namespace SamplePages
