#pragma once

#include "tests/support/loopback_server.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A small novel site for whole-book downloads: a list-layout index with a <title> and chapters whose
// pages can be made to fail, wait, be cut off or go on over a second page. Every chapter request is
// counted and timed.
class BookSite {
public:
    struct Chapter {
        std::string title;
        std::string href;                    // as the index writes it
        std::vector<std::string> paragraphs; // as the page writes them
    };

    LoopbackServer server;
    std::vector<Chapter> chapters;

    // A paragraph of the length a real chapter has at least: a chapter of a few words is suspect, and a
    // download fetches it a second time and keeps it marked.
    static constexpr char Prose[] = "夜色渐深，山风穿过竹林，他握紧了手中的长剑，远处传来钟声。少年抬头望向星空，"
                                    "雨落在青石板上，客栈里灯火通明，掌柜拨着算盘，谁也没有再开口。火光映红了半边天，"
                                    "江面上起了雾，马蹄声由远及近，城门早已关上，一切才刚刚开始。";

    // A chapter page in the content layout; a next page, when given, is linked the way the test layout
    // rule reads it.
    static std::string ChapterPage(const std::string& title, const std::vector<std::string>& paragraphs,
                                   const std::string& next = {}) {
        std::string page = "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title +
                           "</h1>\n<div id=\"chapterContent\" class=\"content\" itemprop=\"acticleBody\"><p>";
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            page += (i > 0 ? "</p><p>" : "") + paragraphs[i];
        }
        page += "</p></div>\n";
        if (!next.empty()) {
            page += "<a id=\"next-page\" href=\"" + next + "\">下一页</a>\n";
        }
        return page + "</body></html>\n";
    }

    std::string IndexPage(const std::string& bookTitle) const {
        std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                           "<title>" +
                           bookTitle +
                           "</title><script type=\"text/javascript\" src=\"/js/Flashget_base64.js\"></script></head>\n"
                           "<body><div class=\"book_chapter chapter_newwidth\">\n<ul>\n";
        for (const Chapter& chapter : chapters) {
            page += "<li><a href=\"" + chapter.href + "\" target=\"_blank\">" + chapter.title + "</a></li>\n";
        }
        return page + "</ul>\n</div></body></html>\n";
    }

    // Serves a chapter's page; status, when set, answers the first `failures` requests with it.
    void ServeChapter(const std::string& path, std::string page, int failures = 0, int status = 500,
                      std::string retryAfter = {}) {
        server.server.Get(path,
                          [this, path, page = std::move(page), failures, status,
                           retryAfter = std::move(retryAfter)](const httplib::Request&, httplib::Response& response) {
                              const int hit = Count(path);
                              if (hit <= failures) {
                                  response.status = status;
                                  if (!retryAfter.empty()) {
                                      response.set_header("Retry-After", retryAfter);
                                  }
                                  response.set_content("<html>稍后再试</html>", "text/html; charset=utf-8");
                                  return;
                              }
                              response.set_content(page, "text/html; charset=utf-8");
                          });
    }

    // Answers every request with the start of the page and then closes the connection.
    void ServeCutChapter(const std::string& path, std::string page) {
        server.server.Get(path,
                          [this, path, page = std::move(page)](const httplib::Request&, httplib::Response& response) {
                              Count(path);
                              response.set_content_provider(page.size() + 5000, "text/html; charset=utf-8",
                                                            [page](size_t offset, size_t, httplib::DataSink& sink) {
                                                                if (offset > 0) {
                                                                    return false;
                                                                }
                                                                sink.write(page.data(), page.size() / 2);
                                                                return true;
                                                            });
                          });
    }

    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(times_[path].size());
    }
    std::vector<std::chrono::steady_clock::time_point> Times(const std::string& path) {
        std::lock_guard lock(mutex_);
        return times_[path];
    }
    int TotalHits() {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [path, times] : times_) {
            total += static_cast<int>(times.size());
        }
        return total;
    }

    int Count(const std::string& path) {
        std::lock_guard lock(mutex_);
        times_[path].push_back(std::chrono::steady_clock::now());
        return static_cast<int>(times_[path].size());
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::chrono::steady_clock::time_point>> times_;
};
