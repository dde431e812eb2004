/*
 * Opens a small site through a layout and checks what the window says when pages stop matching it.
 * SetUp serves an index of five chapters: 1 to 3 lack the layout's start marker, 4 reads well, and
 * 5 has the marker but holds a block message. It then opens that index, so each test begins with
 * five rows in List1. The tests click chapters or reopen an index, and look at the reported
 * failures, the text pane and the chapters passed to chapterRead.
 */
#include "sites/layout_file.h"
#include "sites/site_layouts.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

const std::string Prose =
    "夜色渐深，山风穿过竹林，他握紧了手中的长剑，远处传来钟声。少年抬头望向星空，雨落在青石板上，"
    "客栈里灯火通明，掌柜拨着算盘，谁也没有再开口。火光映红了半边天，江面上起了雾，马蹄声由远及近，"
    "城门早已关上，老者捋着胡须笑道：“不急。”一切才刚刚开始。";

// A site the reader knows from a layout file: its index and chapters, of which some are a block page and
// some written in a markup the layout no longer knows.
class TrustedSite : public testing::Test {
protected:
    void SetUp() override {
        std::string index = "<html><head><meta charset=\"utf-8\"><title>信任之书</title></head><body><ul>";
        for (int n = 1; n <= 5; ++n) {
            index += "<li><a href=\"/t/" + std::to_string(n) + ".html\">第" + std::to_string(n) + "章</a></li>";
        }
        server_.Serve("/t/index.html", index + "</ul></body></html>", "text/html; charset=utf-8");
        // The site moved its text into another element: the layout's start marker is gone.
        for (int n = 1; n <= 3; ++n) {
            // The layout looks for <div id="content">, which does not occur within <div
            // id="chaptercontent">, so these three pages count as misses.
            server_.Serve("/t/" + std::to_string(n) + ".html",
                          "<html><body><div id=\"chaptercontent\">" + Prose + "</div></body></html>",
                          "text/html; charset=utf-8");
        }
        // An index the site rewrote: its list is an <ol> now.
        server_.Serve("/t/rewritten.html",
                      "<html><body><ol><li><a href=\"/t/4.html\">第4章</a></li></ol></body></html>",
                      "text/html; charset=utf-8");
        server_.Serve("/t/4.html", "<html><body><div id=\"content\">" + Prose + "</div></body></html>",
                      "text/html; charset=utf-8");
        // This page does carry the layout's marker, so its text is extracted like any chapter's;
        // only the wording gives it away.
        server_.Serve("/t/5.html",
                      "<html><head><title>第5章</title></head><body><div id=\"content\">对不起，您访问太频繁了，"
                      "请稍后再试！</div></body></html>",
                      "text/html; charset=utf-8");
        server_.Start();

        const Sites::LayoutFileResult read = Sites::ReadLayoutFile(u"trusted.json", R"({"hosts": ["127.0.0.1"],
                "index": {"listStart": "<ul>", "entryOpen": "<li>", "entryClose": "</li>", "addressOpen": "href=\"",
                          "addressClose": "\"", "titleOpen": ">", "titleClose": "</a>"},
                "chapter": {"start": "<div id=\"content\">", "end": "</div>"}})");
        // Has to hold before the layout is dereferenced on the next line.
        ASSERT_TRUE(read.faults.empty());
        harness_.layouts.push_back(*read.layout);
        form_ = &harness_.Start();
        form_->Text2->setText(Q(server_.Url("/t/index.html")));
        QTest::mouseClick(form_->Command2, Qt::LeftButton);
        ASSERT_EQ(form_->List1->count(), 5);
        // Set after the index is open; from here on read_ gathers the chapters in the order they
        // are read.
        form_->chapterRead = [this](const Form1::ReadChapter& chapter) { read_.push_back(chapter); };
    }

    void ClickChapter(int row) {
        const QModelIndex index = form_->List1->model()->index(row, 0);
        // Scrolling first brings the row into the viewport, without which the click could land
        // outside it.
        form_->List1->scrollTo(index);
        QTest::mouseClick(form_->List1->viewport(), Qt::LeftButton, {}, form_->List1->visualRect(index).center());
    }

    LoopbackServer server_;
    WindowHarness harness_;
    Form1* form_ = nullptr;
    std::vector<Form1::ReadChapter> read_;
};

TEST_F(TrustedSite, threePagesInARowWithoutTheMarkersSayTheSiteChanged) {
    const QString changed = QStringLiteral("网站 127.0.0.1 的网页格式可能已经改变：最近 3 个网页都找不到章节正文的标记 "
                                           "“<div id=\"content\">”（站点规则：trusted.json）");
    ClickChapter(0);
    ClickChapter(1);
    // Other failures may be reported for the first two pages, so only the wording about a changed
    // format is ruled out.
    for (const QString& failure : harness_.failures) {
        EXPECT_FALSE(failure.contains(QStringLiteral("网页格式可能已经改变"))) << "two pages are no pattern yet";
    }
    ClickChapter(2);
    ASSERT_FALSE(harness_.failures.isEmpty());
    EXPECT_TRUE(harness_.failures.last().contains(changed)) << harness_.failures.last().toStdString();

    // A page the layout reads starts the count anew.
    const qsizetype failures = harness_.failures.size();
    ClickChapter(3);
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(Prose)));
    // Chapter 4 ended the run, so this miss is the first of a new one; had the count gone on, it
    // would be the fourth and could report the change again.
    ClickChapter(0);
    for (qsizetype i = failures; i < harness_.failures.size(); ++i) {
        EXPECT_FALSE(harness_.failures[i].contains(QStringLiteral("网页格式可能已经改变")));
    }
}

TEST_F(TrustedSite, blockPageIsShownWithTheReasonOnTopAndKeptMarked) {
    // Row 3 is chapter 4, an ordinary page read first for comparison: its suspect text stays
    // empty, while chapter 5's gives the reason. Positions count from 1, so rows 3 and 4 arrive as
    // 4 and 5.
    ClickChapter(3);
    ClickChapter(4);
    const QString line = QStringLiteral("【本章内容可能不完整：网页像是网站的拦截页或占位页（含有“访问太频繁”）】");
    EXPECT_TRUE(form_->Text4->toPlainText().startsWith(line + QStringLiteral("\n")))
        << form_->Text4->toPlainText().toStdString();
    EXPECT_TRUE(form_->Text4->toPlainText().contains(QStringLiteral("请稍后再试")));
    ASSERT_EQ(read_.size(), 2u);
    EXPECT_EQ(read_[0].suspect, u"");
    EXPECT_EQ(read_[0].position, 4);
    EXPECT_EQ(read_[1].position, 5);
    EXPECT_EQ(read_[1].address, Q(server_.Url("/t/5.html")));
    EXPECT_EQ(read_[1].suspect, u"网页像是网站的拦截页或占位页（含有“访问太频繁”）");
    // A suspect page is still shown and passed on; it is not reported as a failure.
    EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TrustedSite, threeIndexPagesWithoutTheListSayTheSiteChanged) {
    // The same address is opened three times: the run counts opens that miss the marker, not
    // different pages. The good index opened in SetUp is not part of it.
    for (int open = 1; open <= 3; ++open) {
        form_->Text2->setText(Q(server_.Url("/t/rewritten.html")));
        QTest::mouseClick(form_->Command2, Qt::LeftButton);
        // The five entries from SetUp must be gone as well, not left standing under an index that
        // did not read.
        EXPECT_EQ(form_->List1->count(), 0);
    }
    ASSERT_EQ(harness_.failures.size(), 1) << "the first two are a page that did not read, no pattern yet";
    EXPECT_TRUE(harness_.failures[0].contains(
        QStringLiteral("网站 127.0.0.1 的网页格式可能已经改变：最近 3 个网页都找不到章节目录的标记 “<ul>”"
                       "（站点规则：trusted.json）")))
        << harness_.failures[0].toStdString();
}

} // namespace
