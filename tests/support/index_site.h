#pragma once

#include "tests/support/loopback_server.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Books whose index the test changes between checks, on a loopback server: book B's index is
// /B/index.html, its further pages /B/index_K.html, each linking the next with the "pager_next" link
// of IndexSiteLayout, and its chapters /B/N.html. Every page carries an ETag of the book's version and
// answers a request that sends it back with 304.
class IndexSite {
public:
    explicit IndexSite(LoopbackServer& server) : server_(server) {
        // An answer's head and body go out as separate writes; with Nagle's rule the body waited for the
        // client's delayed ACK of the head (40 ms on Linux), which a real site's server does not make it do.
        server.server.set_tcp_nodelay(true);
        server.server.Get(
            R"(/(\d+)/index(?:_(\d+))?\.html)", [this](const httplib::Request& request, httplib::Response& response) {
                Index(std::stoi(request.matches[1]),
                      request.matches[2].length() == 0 ? 1 : std::stoi(request.matches[2]), request, response);
            });
        server.server.Get(R"(/(\d+)/(\d+)\.html)",
                          [this](const httplib::Request& request, httplib::Response& response) {
                              Chapter(std::stoi(request.matches[1]), std::stoi(request.matches[2]), response);
                          });
    }

    // The chapters each index page of the book lists, by number; a new version of its pages.
    void SetPages(int book, std::vector<std::vector<int>> pages) {
        std::lock_guard lock(mutex_);
        Book& b = books_[book];
        b.pages = std::move(pages);
        b.broken = false;
        ++b.version;
    }
    // One page of chapters 1..count.
    void SetChapters(int book, int count) {
        std::vector<int> page;
        for (int n = 1; n <= count; ++n) {
            page.push_back(n);
        }
        SetPages(book, {page});
    }
    // The next `times` answers (every one for -1) to the book's index pages are this status.
    void SetAnswer(int book, int status, std::string retryAfter = {}, int times = -1) {
        std::lock_guard lock(mutex_);
        books_[book].answer = {status, std::move(retryAfter), times};
    }
    // A type the server does not compress: its own brotli at the highest quality takes longer than a
    // far site's delay, which a bench wants alone.
    void Uncompressed() { contentType_ = "application/octet-stream; charset=utf-8"; }
    // Each index page answers only after this long: a site farther away than loopback.
    void SetDelay(std::chrono::milliseconds delay) { delay_ = delay; }
    void SetChapterText(int book, int chapter, std::string html) {
        std::lock_guard lock(mutex_);
        books_[book].chapterHtml[chapter] = std::move(html);
    }
    // Index pages that are no index at all.
    void Break(int book) {
        std::lock_guard lock(mutex_);
        books_[book].broken = true;
        ++books_[book].version;
    }

    std::string IndexPath(int book, int page = 1) const {
        return "/" + std::to_string(book) + (page == 1 ? "/index.html" : "/index_" + std::to_string(page) + ".html");
    }
    std::string IndexAddress(int book, int page = 1) const { return server_.Url(IndexPath(book, page)); }
    std::string ChapterAddress(int book, int chapter) const {
        return server_.Url("/" + std::to_string(book) + "/" + std::to_string(chapter) + ".html");
    }
    static std::string ChapterTitle(int chapter) { return "第" + std::to_string(chapter) + "章"; }
    // The most index requests the site has answered at once.
    int MostAtOnce() const { return mostAtOnce_.load(); }
    std::string ETag(int book) {
        std::lock_guard lock(mutex_);
        return Tag(books_[book]);
    }

private:
    struct Answer {
        int status = 200;
        std::string retryAfter;
        int times = 0;
    };
    struct Book {
        std::vector<std::vector<int>> pages;
        int version = 0;
        bool broken = false;
        Answer answer;
        std::map<int, std::string> chapterHtml;
    };

    static std::string Tag(const Book& book) { return "\"v" + std::to_string(book.version) + "\""; }

    void Index(int number, int page, const httplib::Request& request, httplib::Response& response) {
        const int now = ++atOnce_;
        int seen = mostAtOnce_.load();
        while (now > seen && !mostAtOnce_.compare_exchange_weak(seen, now)) {
        }
        if (delay_.count() > 0) {
            std::this_thread::sleep_for(delay_);
        }
        --atOnce_;
        std::lock_guard lock(mutex_);
        Book& book = books_[number];
        if (book.answer.times != 0) {
            if (book.answer.times > 0) {
                --book.answer.times;
            }
            response.status = book.answer.status;
            if (!book.answer.retryAfter.empty()) {
                response.set_header("Retry-After", book.answer.retryAfter);
            }
            response.set_content("<html><body>稍后再试</body></html>", "text/html; charset=utf-8");
            return;
        }
        if (page < 1 || page > static_cast<int>(book.pages.size())) {
            response.status = 404;
            return;
        }
        const std::string tag = Tag(book);
        response.set_header("ETag", tag);
        if (request.get_header_value("If-None-Match") == tag) {
            response.status = 304;
            return;
        }
        std::string html = "<html><head><title>书</title></head><body>";
        if (!book.broken) {
            html += "<div id=\"list\"><dl>\n";
            for (const int n : book.pages[static_cast<std::size_t>(page - 1)]) {
                html += "<dd><a href=\"" + std::to_string(n) + ".html\">" + ChapterTitle(n) + "</a></dd>\n";
            }
            html += "</dl></div>";
            if (page < static_cast<int>(book.pages.size())) {
                html += "<a id=\"pager_next\" href=\"index_" + std::to_string(page + 1) + ".html\">下一页</a>";
            }
        } else {
            html += "<p>网站维护中</p>";
        }
        response.set_content(html + "</body></html>", contentType_);
    }

    void Chapter(int number, int chapter, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        const Book& book = books_[number];
        const auto found = book.chapterHtml.find(chapter);
        if (found == book.chapterHtml.end()) {
            response.status = 404;
            return;
        }
        response.set_content(found->second, "text/html; charset=utf-8");
    }

    LoopbackServer& server_;
    std::mutex mutex_;
    std::map<int, Book> books_;
    std::chrono::milliseconds delay_{0};
    std::string contentType_ = "text/html; charset=utf-8";
    std::atomic<int> atOnce_{0};
    std::atomic<int> mostAtOnce_{0};
};

// The layout that reads IndexSite's pages.
inline constexpr char IndexSiteLayout[] = R"({
    "signatures": ["<div id=\"list\"><dl>", "<div id=\"content\">"],
    "index": {
        "listStart": "<div id=\"list\">", "entryOpen": "<dd>", "entryClose": "</dd>",
        "addressOpen": "href=\"", "addressClose": "\"", "titleOpen": ">", "titleClose": "</a>"
    },
    "indexNextPage": { "open": "<a id=\"pager_next\" href=\"", "close": "\"" },
    "chapter": { "start": "<div id=\"content\">", "end": "</div>" }
})";
