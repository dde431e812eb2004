#include "sites/site_layouts.h"
#include "tests/next_chapter_site.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"
#include "window/site_layouts.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace SamplePages;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The reader with the layout files that ship with it, and the sample site's third site, served as the
// sample site serves it.
class ThirdSite : public testing::Test {
protected:
    void SetUp() override {
        // The site is GBK, as its layout says: so are the pages added here.
        const auto serve = [this](const std::string& path, const std::string& utf8, int status = 200) {
            server_.Serve(path, GbkBytes(utf8), "text/html", status);
        };
        // A chapter whose second page is not there, and one whose second page cannot be reached.
        serve("/book/dl/missing.html",
              "<div id=\"content\">上半章<br /></div><a id=\"pager_next\" href=\"missing_2.html\">下一页</a>");
        serve("/book/dl/missing_2.html", "<html>404 页面不存在</html>", 404);
        serve("/book/dl/unreachable.html",
              "<div id=\"content\">上半章<br /></div>"
              "<a id=\"pager_next\" href=\"http://127.0.0.1:1/book/dl/2_2.html\">下一页</a>");
        serve("/book/dl/broken.html", "<div id=\"list\"><dl><dd><a href=\"missing.html\">缺页的一章</a></dd>"
                                      "<dd><a href=\"unreachable.html\">连不上的一章</a></dd>"
                                      "<dd><a href=\"slow.html\">慢的一章</a></dd>"
                                      "<dd><a href=\"1.html\">第一章</a></dd></dl></div>");
        // Second pages held back, so that a newer open can come while they load.
        serve("/book/dl/slow.html",
              "<div id=\"list\"><dl><dd><a href=\"s1.html\">慢目录</a></dd></dl></div>"
              "<div id=\"content\">慢章上半</div><a id=\"pager_next\" href=\"slow_2.html\">下一页</a>");
        heldSecondPage_ =
            &server_.ServeHeld("/book/dl/slow_2.html",
                               GbkBytes("<div id=\"list\"><dl><dd><a href=\"s2.html\">慢目录二</a></dd></dl></div>"
                                        "<div id=\"content\">慢章下半</div>"),
                               "text/html");
        server_.server.Get(R"(/book/dl/.*)", [](const httplib::Request& request, httplib::Response& response) {
            const std::string page = DlSitePage(request.path);
            response.status = page.empty() ? 404 : 200;
            response.set_content(page, "text/html");
        });
        // One of the sample's own sites, in UTF-8, on the same server.
        server_.Serve("/showchapter/table.html", TableIndexPage(3, "/c/"), "text/html");
        server_.Start();

        const Sites::SiteLayouts site = Sites::ReadSiteLayouts(READER_LAYOUTS_DIR);
        ASSERT_TRUE(site.faults.empty());
        harness_.layouts = site.layouts;
        form_ = &harness_.Start();
    }

    // The third site is reached by the host its layout file names; the same server answers as 127.0.0.1
    // for the sample's other sites.
    std::string SiteUrl(const std::string& path) const {
        std::string url = server_.Url(path);
        return url.replace(url.find("127.0.0.1"), 9, "localhost");
    }

    // As a reader does it: type the address, click 阅读.
    void ReadAddress(const std::string& address) {
        form_->Text2->clear();
        QTest::keyClicks(form_->Text2, Q(address));
        QTest::mouseClick(form_->Command2, Qt::LeftButton);
    }
    void Read(const std::string& path) { ReadAddress(SiteUrl(path)); }

    void ClickChapter(int row) {
        const QModelIndex index = form_->List1->model()->index(row, 0);
        form_->List1->scrollTo(index);
        QTest::mouseClick(form_->List1->viewport(), Qt::LeftButton, {}, form_->List1->visualRect(index).center());
    }

    long Fetched(const std::string& path) {
        const auto paths = server_.Paths();
        return std::count(paths.begin(), paths.end(), path);
    }

    LoopbackServer server_;
    Latch* heldSecondPage_ = nullptr;
    WindowHarness harness_;
    Form1* form_ = nullptr;
};

TEST_F(ThirdSite, TwoPageIndexFillsOneListAndTheCounterCountsOn) {
    Read("/book/dl/index.html");
    ASSERT_EQ(form_->List1->count(), DlSiteChapters);
    ASSERT_EQ(form_->List2->count(), DlSiteChapters);
    EXPECT_EQ(form_->List1->text(0), Q(ChapterTitle(1)))
        << "GBK pages that declare UTF-8 decode by the layout's charset";
    EXPECT_EQ(form_->List1->text(DlSiteChapters - 1), Q(ChapterTitle(DlSiteChapters)));
    EXPECT_EQ(form_->List2->text(0), QStringLiteral("1.html")) << "the first page's addresses stay as written";
    EXPECT_EQ(form_->List2->text(DlSiteChapters / 2), Q(SiteUrl("/book/dl/13.html")))
        << "a later page's addresses belong to that page";
    EXPECT_EQ(form_->Label13->text(), QString::number(DlSiteChapters));
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("共计：小说16本  文章%1条").arg(DlSiteChapters));
    EXPECT_EQ(Fetched("/book/dl/index_2.html"), 1);
    EXPECT_EQ(Fetched("/book/dl/index.html"), 1) << "page 2 links back to page 1, which is not fetched again";
    EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(QLatin1Char('\n')).toStdString();
}

// The layout file's charset is for its own host: the sample's UTF-8 table site beside it, on the same
// machine by another name, decodes as it declares.
TEST_F(ThirdSite, ItsCharsetLeavesTheSitesBesideItAlone) {
    ReadAddress(server_.Url("/showchapter/table.html"));
    ASSERT_EQ(form_->List1->count(), 3);
    EXPECT_EQ(form_->List1->text(0), Q(ChapterTitle(1)));
    EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ThirdSite, TwoPageChapterIsShownWholeWithoutItsAdvert) {
    Read("/book/dl/index.html");
    ClickChapter(DlSiteChapters / 2); // chapter 13, listed on the index's second page
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("本文章节内容标题：") + Q(ChapterTitle(13)));
    const QString text = form_->Text4->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n") + Q(ChapterTitle(13)) + QStringLiteral("\n")))
        << text.toStdString();
    for (int p = 1; p <= 8; ++p) {
        EXPECT_TRUE(text.contains(QStringLiteral("　　") + Q(Paragraph(13, p)))) << "paragraph " << p;
    }
    EXPECT_FALSE(text.contains(Q(DlSiteAdvert)));
    EXPECT_FALSE(text.contains(QStringLiteral("&nbsp;")));
    EXPECT_FALSE(text.contains(QStringLiteral("<br")));
    EXPECT_EQ(Fetched("/book/dl/13_2.html"), 1);
    EXPECT_EQ(Fetched("/book/dl/14.html"), 0) << "the next chapter's link is no next page";
    EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ThirdSite, AFailingSecondPageFailsTheWholeChapter) {
    Read("/book/dl/index.html");
    ClickChapter(0);
    const QString shown = form_->Text4->toPlainText();
    ASSERT_TRUE(shown.contains(Q(Paragraph(1, 1))));

    Read("/book/dl/broken.html");
    ASSERT_EQ(form_->List1->count(), 4);
    for (int row : {0, 1}) { // a second page that is not there, one that cannot be reached
        harness_.failures.clear();
        ClickChapter(row);
        ASSERT_EQ(harness_.failures.size(), 1) << row;
        EXPECT_TRUE(harness_.failures.front().contains(QStringLiteral("本章第 2 页")))
            << harness_.failures.front().toStdString();
        EXPECT_TRUE(harness_.failures.front().contains(QStringLiteral("整章没有显示")));
        const QString pane = form_->Text4->toPlainText();
        EXPECT_FALSE(pane.contains(QStringLiteral("上半章"))) << "never half a chapter";
        EXPECT_TRUE(pane.contains(QStringLiteral("未能打开这一章"))) << pane.toStdString();
    }
}

TEST_F(ThirdSite, ANewerIndexOpenWinsWhileALaterIndexPageLoads) {
    WhileHeld(form_, *heldSecondPage_, [this] {
        Read("/book/dl/index.html");
        return true;
    });
    Read("/book/dl/slow.html");
    EXPECT_EQ(form_->List1->count(), DlSiteChapters);
    EXPECT_EQ(form_->List1->text(0), Q(ChapterTitle(1))) << "nothing of the older index stays";
    EXPECT_EQ(form_->Label13->text(), QString::number(DlSiteChapters));
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("共计：小说16本  文章%1条").arg(DlSiteChapters));
    EXPECT_TRUE(harness_.failures.isEmpty());
}

TEST_F(ThirdSite, ANewerChapterOpenWinsWhileALaterChapterPageLoads) {
    Read("/book/dl/broken.html");
    ASSERT_EQ(form_->List1->count(), 4);
    WhileHeld(form_, *heldSecondPage_, [this] {
        ClickChapter(3);
        return true;
    });
    ClickChapter(2); // its second page is held back
    const QString text = form_->Text4->toPlainText();
    EXPECT_TRUE(text.contains(Q(Paragraph(1, 1)))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("慢章")));
    EXPECT_EQ(form_->Label3->text(), QStringLiteral("本文章节内容标题：第一章"));
    EXPECT_TRUE(harness_.failures.isEmpty());
}

// The window's side of layout files: where they go, and one message for every fault of a start-up.
// A chapter's "next page" that is another chapter of the list, the next one or any other, is the link to
// that chapter: the chapter ends there, complete. With these markers the reader once followed 下一章
// through the whole book up to the page cap.
TEST(NextChapterTrap, AChapterEndsWhereItsNextPageIsAnotherChapterOfTheList) {
    NextChapterSite site;
    WindowHarness harness;
    Form1& form = site.Open(harness);
    ASSERT_EQ(form.List1->count(), 3);
    // The title line, then each page's text on a line of its own.
    const auto text = [](const char* title, std::initializer_list<const char*> pages) {
        std::string shown = std::string("\n") + title;
        for (const char* page : pages) {
            shown += "\n" + NextChapterSite::Text(page);
        }
        return Q(shown);
    };
    const struct {
        int row;
        QString text;
        const char* fetchedOnce; // this read's pages; nothing else is fetched
    } reads[] = {
        {0, text("第一章", {"第一章上半", "第一章下半"}),
         "/trap/1.html /trap/1_2.html"},                     // its last page links the next chapter
        {1, text("第二章", {"第二章全文"}), "/trap/2.html"}, // by an address written otherwise
        {2, text("第三章", {"第三章全文"}), "/trap/3.html"}, // back to the first chapter
    };
    std::size_t before = site.server.Paths().size();
    for (const auto& read : reads) {
        const QModelIndex row = form.List1->model()->index(read.row, 0);
        QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, {}, form.List1->visualRect(row).center());
        EXPECT_EQ(form.Text4->toPlainText(), read.text) << "row " << read.row;
        const std::vector<std::string> paths = site.server.Paths();
        std::string fetched;
        for (std::size_t i = before; i < paths.size(); ++i) {
            fetched += (fetched.empty() ? "" : " ") + paths[i];
        }
        EXPECT_EQ(fetched, read.fetchedOnce) << "row " << read.row;
        before = paths.size();
    }
    EXPECT_TRUE(harness.failures.isEmpty()) << harness.failures.join(QLatin1Char('\n')).toStdString();
}

TEST(LayoutFaults, AreShownInOneMessageNamingTheFolderAndNothingIsShownWithoutThem) {
    const std::vector<std::u16string> faults{u"a.json 第 3 行：甲", u"b.json：index.entryOpen：乙"};
    QStringList shown;
    const auto show = [&](QWidget*, const QString& text) { shown.append(text); };
    ReportLayoutFaults(faults, show, nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("a.json 第 3 行：甲\nb.json：index.entryOpen：乙")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QDir::toNativeSeparators(SiteLayoutsFolder()))) << shown[0].toStdString();
    ReportLayoutFaults({}, show, nullptr);
    EXPECT_EQ(shown.size(), 1);
}

TEST(LayoutFaults, TheFolderIsBesideReaderIni) {
    EXPECT_TRUE(SiteLayoutsFolder().endsWith(QStringLiteral("/mozhou/layouts"))) << SiteLayoutsFolder().toStdString();
}

} // namespace
