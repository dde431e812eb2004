// A small novel site on this machine, for trying the whole reader without the internet:
//   table layout, UTF-8:  http://127.0.0.1:8808/showchapter/table.html
//   list layout, GBK:     http://127.0.0.1:8808/showchapter/list.html
//   a site read through its layout file (layouts/sample-dl-list.json):
//                         http://localhost:8808/book/dl/index.html
#include "tests/sample/sample_pages.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 8808;
    constexpr int Chapters = 60;
    httplib::Server server;
    server.Get("/showchapter/table.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(SamplePages::TableIndexPage(Chapters, "/chapter/table/", "表格示例书"),
                             "text/html; charset=utf-8");
    });
    server.Get("/showchapter/list.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            SamplePages::GbkBytes(SamplePages::ListIndexPage(Chapters, "/chapter/list/", "gbk", "列表示例书")),
            "text/html");
    });
    server.Get(R"(/chapter/table/(\d+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
        const int chapter = std::atoi(request.matches[1].str().c_str());
        response.set_content(SamplePages::BookConChapterPage(chapter, 40, "本书由示例中文网首发"),
                             "text/html; charset=utf-8");
    });
    server.Get(R"(/chapter/list/(\d+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
        const int chapter = std::atoi(request.matches[1].str().c_str());
        response.set_content(SamplePages::GbkBytes(SamplePages::ContentChapterPage(chapter, 40, "gbk")), "text/html");
    });
    server.Get(R"(/book/dl/.*)", [](const httplib::Request& request, httplib::Response& response) {
        const std::string page = SamplePages::DlSitePage(request.path);
        if (page.empty()) {
            response.status = 404;
            return;
        }
        response.set_content(page, "text/html");
    });
    std::printf(
        "示例小说站已启动，在阅读器的地址栏输入：\n"
        "  http://127.0.0.1:%d/showchapter/table.html   (表格目录，UTF-8)\n"
        "  http://127.0.0.1:%d/showchapter/list.html    (列表目录，GBK)\n"
        "  http://localhost:%d/book/dl/index.html       (按规则文件读取，需先放好 layouts/sample-dl-list.json)\n"
        "按 Ctrl+C 停止。\n",
        port, port, port);
    std::fflush(stdout);
    if (!server.listen("127.0.0.1", port)) {
        std::fprintf(stderr, "无法在端口 %d 上启动示例小说站\n", port);
        return 1;
    }
    return 0;
}
