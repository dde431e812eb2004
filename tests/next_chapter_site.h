#pragma once

#include "sites/layout_file.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"

#include <string>

// A site whose chapter pages link their next page and the next chapter with the same markup, so that a
// layout's chapterNextPage markers (`close: "\""`) match both: 下一页 from a chapter's first page to its
// second, 下一章 from its last page to the next chapter, and from the last chapter back to the first.
struct NextChapterSite {
    LoopbackServer server;

    // A page's text, long enough to be taken for a real chapter's.
    static std::string Text(const std::string& name) {
        std::string text = name;
        for (int i = 0; i < 12; ++i) {
            text += "山风穿过竹林，他握紧了长剑。";
        }
        return text;
    }

    NextChapterSite() {
        static const auto page = [](const std::string& text, const std::string& next, const std::string& label) {
            return "<html><head><meta charset=\"utf-8\"></head><body><div id=\"content\">" + text +
                   "</div><a id=\"next\" href=\"" + next + "\">" + label + "</a></body></html>";
        };
        server.Serve("/trap/index.html",
                     "<html><head><meta charset=\"utf-8\"><title>连环书</title></head><body><div id=\"list\"><dl>"
                     "<dd><a href=\"1.html\">第一章</a></dd><dd><a href=\"2.html\">第二章</a></dd>"
                     "<dd><a href=\"/trap/3.html\">第三章</a></dd></dl></div></body></html>",
                     "text/html");
        server.Serve("/trap/1.html", page(Text("第一章上半"), "1_2.html", "下一页"), "text/html");
        server.Serve("/trap/1_2.html", page(Text("第一章下半"), "2.html", "下一章"), "text/html");
        server.Serve("/trap/2.html", page(Text("第二章全文"), "/trap/3.html#top", "下一章"), "text/html");
        // Back to the first chapter, by its absolute address.
        server.server.Get("/trap/3.html", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(page(Text("第三章全文"), server.Url("/trap/1.html"), "下一章"), "text/html");
        });
        server.Start();
    }

    // A reader window that knows the site by its layout, with the site's index listed.
    Form1& Open(WindowHarness& harness) {
        harness.layouts.push_back(Layout());
        Form1& form = harness.Start();
        form.Text2->setText(QString::fromStdString(server.Url("/trap/index.html")));
        form.Command2->click();
        return form;
    }

    // The layout a reader writes from the README with the obvious markers.
    static Sites::PageLayout Layout() {
        return *Sites::ReadLayoutFile(u"trap.json", R"({"signatures": ["<div id=\"list\">", "<div id=\"content\">"],
            "index": {"listStart": "<div id=\"list\">", "entryOpen": "<dd>", "entryClose": "</dd>",
                      "addressOpen": "href=\"", "addressClose": "\"", "titleOpen": ">", "titleClose": "</a>"},
            "chapter": {"start": "<div id=\"content\">", "end": "</div>"},
            "chapterNextPage": {"open": "<a id=\"next\" href=\"", "close": "\""}})")
                    .layout;
    }
};
