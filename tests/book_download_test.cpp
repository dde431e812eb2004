#include "shelf/store.h"
#include "sites/layout_chapter.h"
#include "sites/layout_file.h"
#include "sites/site_layouts.h"
#include "tests/book_site.h"
#include "tests/next_chapter_site.h"
#include "tests/sample/sample_pages.h"
#include "window/download/book_download_job.h"
#include "window/download/book_downloads.h"
#include "window/widgets/pressable_label.h"

#include "tests/support/window_harness.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

namespace {

// The download started last: a window's downloads hold each job they started, oldest first.
BookDownloadJob* NewestJob(BookDownloads& downloads) {
    const QList<BookDownloadJob*> jobs =
        downloads.findChildren<BookDownloadJob*>(QString(), Qt::FindDirectChildrenOnly);
    return jobs.isEmpty() ? nullptr : jobs.last();
}

using namespace std::chrono_literals;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test layout's rule for chapters over several pages: the page's "下一页" link.
Module1::ChapterPagePart NextLinkRule(std::u16string_view page, std::u16string_view address, std::u16string_view title,
                                      int32_t pageNumber) {
    Module1::ChapterPagePart part = Module1::SinglePageChapter(page, address, title, pageNumber);
    constexpr std::u16string_view Marker = u"<a id=\"next-page\" href=\"";
    if (const std::size_t at = page.find(Marker); at != std::u16string_view::npos) {
        const std::size_t start = at + Marker.size();
        part.nextPageAddress = std::u16string(page.substr(start, page.find(u'"', start) - start));
    }
    return part;
}

// Counts the requests a site's handler serves at once, and the most at any time.
struct AtOnce {
    std::atomic<int> now{0};
    std::atomic<int> most{0};

    // Keeps the request for `serving` while it is counted.
    void Serve(std::chrono::milliseconds serving) {
        const int at = ++now;
        int seen = most.load();
        while (at > seen && !most.compare_exchange_weak(seen, at)) {
        }
        std::this_thread::sleep_for(serving);
        --now;
    }
};

// A reader window on a loopback book site, with the save dialog and the messages replaced.
class BookDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        QDir(folder_.path()).mkpath(QStringLiteral("cache"));
        QDir(folder_.path()).mkpath(QStringLiteral("books"));
    }

    // A host that refuses is slowed to 20 ms gaps, not to a second's.
    static ReaderSettings QuickSettings() {
        ReaderSettings settings = WindowHarness::TestSettings();
        settings.fetch.pacing.slowedGapMs = 20;
        return settings;
    }

    // Starts the site, opens its index in the window and prepares the downloads.
    // beforeReader runs once the site is up, before the reader starts.
    void OpenBook(const std::string& bookTitle = "测试小说", ReaderSettings settings = QuickSettings(),
                  const std::string& indexPath = "/book/index.html", const std::function<void()>& beforeReader = {}) {
        site_.server.Serve("/book/index.html", site_.IndexPage(bookTitle), "text/html; charset=utf-8");
        site_.server.Start();
        if (beforeReader) {
            beforeReader();
        }
        form_ = &harness_.Start(std::move(settings));
        form_->Text2->setText(Q(site_.server.Url(indexPath)));
        form_->Command2->click();
        ASSERT_TRUE(form_->ListedBook().complete);
        ASSERT_EQ(form_->List1->count(), static_cast<int>(site_.chapters.size()));
        BookDownloads& downloads = Downloads();
        downloads.options.limits = {4, 0, 0};
        downloads.options.backoffBaseMs = 20;
        downloads.pageRule = NextLinkRule;
        downloads.chooseFile = [this](QWidget*, const BookFileChoice& proposal) -> std::optional<BookFileChoice> {
            proposals_.append(proposal.title);
            BookFileChoice choice = proposal;
            choice.path = target_;
            choice.format = format_;
            return choice;
        };
        downloads.showMessage = [this](QWidget*, const QString& text) { messages_.append(text); };
    }

    BookDownloads& Downloads() { return BookDownloads::Of(*form_); }
    BookDownloadJob* Job() { return NewestJob(Downloads()); }
    // A failed save keeps what was downloaded: every chapter of the site is in the cache.
    void ExpectEveryChapterCached() {
        for (std::size_t i = 0; i < site_.chapters.size(); ++i) {
            EXPECT_TRUE(Job()->Cache().Has(static_cast<int32_t>(i + 1), Url(site_.chapters[i].href)));
        }
    }
    DownloadProgressWindow* Progress() { return Job()->ProgressWindow(); }

    // As a reader does it: a right-click on the chapter list, then the menu entry.
    void DownloadByContextMenu() {
        QWidget* viewport = form_->List1->viewport();
        const QPoint inWindow = viewport->mapTo(form_, QPoint(10, 10));
        QTest::mouseClick(form_->windowHandle(), Qt::RightButton, {}, inWindow);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* action = menu->actions().first();
        ASSERT_EQ(action->text(), QStringLiteral("下载全书…"));
        EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S)) << "the menu shows the key beside the entry";
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    void DownloadByCtrlS() {
        // Back in the reader's window, which an open progress window may have taken the focus from.
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form_; }));
        QTest::keyClick(form_, Qt::Key_S, Qt::ControlModifier);
    }

    bool WaitUntilDone(int timeoutMs = 20000) {
        return QTest::qWaitFor([this] { return Job() != nullptr && !Job()->Download().Running(); }, timeoutMs);
    }

    bool WaitForWritten(int timeoutMs = 20000) {
        return QTest::qWaitFor([this] { return Job() != nullptr && Job()->Written(); }, timeoutMs);
    }

    std::string Url(const std::string& path) { return site_.server.Url(path); }

    // Each path was asked for once, and no two of them started closer than `least`.
    void ExpectStartsApart(const std::vector<std::string>& paths, std::chrono::milliseconds least) {
        std::vector<std::chrono::steady_clock::time_point> starts;
        for (const std::string& path : paths) {
            const auto times = site_.Times(path);
            EXPECT_EQ(times.size(), 1u) << path;
            if (!times.empty()) {
                starts.push_back(times.front());
            }
        }
        std::sort(starts.begin(), starts.end());
        for (std::size_t i = 1; i < starts.size(); ++i) {
            EXPECT_GE(starts[i] - starts[i - 1], least) << "requests " << i << " and " << i + 1 << " came too close";
        }
    }

    QTemporaryDir folder_;
    BookSite site_;
    WindowHarness harness_;
    Form1* form_ = nullptr;
    QString target_ = folder_.path() + QStringLiteral("/books/测试小说.txt");
    BookFormat format_ = BookFormat::TxtUtf8;
    QStringList proposals_;
    QStringList messages_;
};

// Every fault the issue lists, in one book: order, retries, the missing chapters and their gap lines.
class FaultyBook : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        const auto add = [this](const std::string& title, const std::string& href, std::vector<std::string> text) {
            if (!text.empty()) {
                text.push_back(BookSite::Prose);
            }
            site_.chapters.push_back({title, href, std::move(text)});
        };
        add("第一章 开端", "/c/1.html", {"　　山风穿过竹林。", "  ", "他握紧了长剑。  "});
        add("第二章 两次失败", "/c/2.html", {"第二章的正文。"});
        add("第三章 请稍后", "/c/3.html", {"第三章的正文。"});
        add("第四章 总是出错", "/c/4.html", {"第四章永远不会到达。"});
        add("第五章 半途而断", "/c/5.html", {"第五章的前半段。", "第五章的后半段。"});
        add("第六章 同名", "/c/6.html", {"同名的第一章。"});
        add("第六章 同名", "/c/7.html", {"同名的第二章。"});
        add("第八章 第二页出错", "/c/8.html", {"第八章第一页。"});
        add("第九章 两页", "/c/9.html", {"第九章第一页。"});
        add("第十章 不是网址", "ftp://127.0.0.1/10.txt", {});
        for (const auto& [path, page, failures, status, retryAfter] :
             std::vector<std::tuple<std::string, std::string, int, int, std::string>>{
                 {"/c/1.html", BookSite::ChapterPage("第一章 开端", site_.chapters[0].paragraphs), 0, 0, ""},
                 {"/c/2.html", BookSite::ChapterPage("第二章 两次失败", site_.chapters[1].paragraphs), 2, 500, ""},
                 {"/c/3.html", BookSite::ChapterPage("第三章 请稍后", site_.chapters[2].paragraphs), 1, 429, "1"},
                 {"/c/4.html", "", 1000, 500, ""},
                 {"/c/6.html", BookSite::ChapterPage("第六章 同名", site_.chapters[5].paragraphs), 0, 0, ""},
                 {"/c/7.html", BookSite::ChapterPage("第六章 同名", site_.chapters[6].paragraphs), 0, 0, ""},
                 {"/c/8.html",
                  BookSite::ChapterPage("第八章 第二页出错", {"第八章第一页。", BookSite::Prose}, "/c/8-2.html"), 0, 0,
                  ""},
                 {"/c/8-2.html", "", 1000, 500, ""},
                 {"/c/9.html", BookSite::ChapterPage("第九章 两页", {"第九章第一页。", BookSite::Prose}, "9-2.html"), 0,
                  0, ""},
                 {"/c/9-2.html", BookSite::ChapterPage("第九章 两页", {"第九章第二页。"}), 0, 0, ""},
             }) {
            site_.ServeChapter(path, page, failures, status, retryAfter);
        }
        site_.ServeCutChapter("/c/5.html", BookSite::ChapterPage("第五章 半途而断", site_.chapters[4].paragraphs));
        OpenBook();
    }
};

TEST_F(FaultyBook, missingChaptersAreReportedRetriedAndWrittenAsGapLines) {
    DownloadByContextMenu();
    ASSERT_NE(Job(), nullptr);
    EXPECT_EQ(proposals_, QStringList{QStringLiteral("测试小说")}) << "the index page's <title> is the book's title";
    ASSERT_TRUE(WaitUntilDone());

    // Retries: twice failed then fetched; a 429 waited out; a 500 tried 1 + 3 times; a cut body retried too.
    EXPECT_EQ(site_.Hits("/c/6.html"), 1);
    EXPECT_EQ(site_.Hits("/c/7.html"), 1);
    EXPECT_EQ(site_.Hits("/c/2.html"), 3);
    const auto asked = site_.Times("/c/3.html");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GE(asked[1] - asked[0], 1s) << "Retry-After: 1 was not honoured";
    EXPECT_EQ(site_.Hits("/c/4.html"), 4);
    EXPECT_EQ(site_.Hits("/c/5.html"), 4);
    EXPECT_EQ(site_.Hits("/c/8.html"), 1) << "a failing second page is retried without the first";
    EXPECT_EQ(site_.Hits("/c/8-2.html"), 4);
    EXPECT_EQ(site_.Hits("/c/9-2.html"), 1);

    // The progress window lists every missing chapter with its reason, and the slowed host.
    DownloadProgressWindow* progress = Progress();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->isModal());
    QStringList rows;
    for (int i = 0; i < progress->missingList->count(); ++i) {
        rows.append(progress->missingList->item(i)->text());
    }
    ASSERT_EQ(rows.size(), 4) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("第 4 章 第四章 总是出错"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QStringLiteral("HTTP 500"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains(QStringLiteral("连接中断"))) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].contains(QStringLiteral("第 2 页"))) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].contains(QStringLiteral("http://"))) << rows[3].toStdString();
    EXPECT_TRUE(progress->hostsLabel->text().contains(Q("127.0.0.1:" + std::to_string(site_.server.Port()))));
    EXPECT_TRUE(progress->countsLabel->text().contains(QStringLiteral("失败 4 章")))
        << progress->countsLabel->text().toStdString();
    EXPECT_TRUE(messages_.isEmpty()) << "nothing is written before the reader chooses";
    EXPECT_FALSE(QFile::exists(target_));

    // Retrying fetches only the failed chapters again, each with its retries.
    const std::vector<std::string> paths = {"/c/2.html", "/c/3.html", "/c/4.html",   "/c/5.html", "/c/6.html",
                                            "/c/7.html", "/c/8.html", "/c/8-2.html", "/c/9.html", "/c/9-2.html"};
    std::map<std::string, int> before;
    for (const std::string& path : paths) {
        before[path] = site_.Hits(path);
    }
    ASSERT_TRUE(progress->retryButton->isEnabled());
    QTest::mouseClick(progress->retryButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntilDone());
    // A chapter that failed on its second page starts again from its first.
    const std::map<std::string, int> again = {{"/c/4.html", 4}, {"/c/5.html", 4}, {"/c/8.html", 1}, {"/c/8-2.html", 4}};
    for (const std::string& path : paths) {
        const auto expected = again.find(path);
        EXPECT_EQ(site_.Hits(path) - before[path], expected != again.end() ? expected->second : 0) << path;
    }

    // Writing with the gaps marked.
    ASSERT_TRUE(progress->writeButton->isEnabled());
    QTest::mouseClick(progress->writeButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForWritten());
    const std::string gap4 = "【本章未能下载：第四章 总是出错 " + Url("/c/4.html") + "】";
    const std::string gap5 = "【本章未能下载：第五章 半途而断 " + Url("/c/5.html") + "】";
    const std::string gap8 = "【本章未能下载：第八章 第二页出错 " + Url("/c/8.html") + "】";
    const std::string gap10 = "【本章未能下载：第十章 不是网址 ftp://127.0.0.1/10.txt】";
    const std::string prose = std::string("　　") + BookSite::Prose + "\n";
    EXPECT_EQ(ReadAll(target_), "测试小说\n\n"
                                "第一章 开端\n\n　　山风穿过竹林。\n　　他握紧了长剑。\n" +
                                    prose + "\n第二章 两次失败\n\n　　第二章的正文。\n" + prose +
                                    "\n第三章 请稍后\n\n　　第三章的正文。\n" + prose + "\n第四章 总是出错\n\n" + gap4 +
                                    "\n\n第五章 半途而断\n\n" + gap5 + "\n\n第六章 同名\n\n　　同名的第一章。\n" +
                                    prose + "\n第六章 同名\n\n　　同名的第二章。\n" + prose +
                                    "\n第八章 第二页出错\n\n" + gap8 + "\n\n第九章 两页\n\n　　第九章第一页。\n" +
                                    prose + "　　第九章第二页。\n\n" + "第十章 不是网址\n\n" + gap10 + "\n");
    ASSERT_EQ(messages_.size(), 1);
    const QString& closing = messages_.first();
    EXPECT_TRUE(closing.contains(target_));
    EXPECT_TRUE(closing.contains(QStringLiteral("4 章未能下载"))) << closing.toStdString();
    for (const char* missing : {"第 4 章 第四章 总是出错", "第 5 章 第五章 半途而断", "第 8 章 第八章 第二页出错",
                                "第 10 章 第十章 不是网址"}) {
        EXPECT_TRUE(closing.contains(QString::fromUtf8(missing))) << missing;
    }
    EXPECT_TRUE(closing.contains(QStringLiteral("HTTP 500"))) << "each missing chapter's reason is listed";
}

// A book that downloads slowly, one chapter at a time, so that it can be stopped in the middle.
class SlowBook : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        for (int n = 1; n <= 12; ++n) {
            const std::string title = "第" + std::to_string(n) + "章 慢慢来";
            const std::string path = "/slow/" + std::to_string(n) + ".html";
            site_.chapters.push_back({title, path, {"第" + std::to_string(n) + "章的正文。", BookSite::Prose}});
            const std::string page = BookSite::ChapterPage(title, site_.chapters.back().paragraphs);
            site_.server.server.Get(path, [this, path, page](const httplib::Request&, httplib::Response& response) {
                site_.Count(path);
                std::this_thread::sleep_for(40ms);
                response.set_content(page, "text/html; charset=utf-8");
            });
        }
        // The same chapters under a second index: another book to the reader.
        site_.server.Serve("/book/second.html", site_.IndexPage("第二本慢书"), "text/html; charset=utf-8");
        OpenBook("慢书");
        Downloads().options.limits = {1, 0, 0};
    }
};

// Answers the message box that opens shows, as a reader does: a click on the button of that caption.
// Returns the box's text, or nothing when no box came.
std::optional<QString> AnswerTheBox(const QString& button, const std::function<void()>& opens) {
    std::optional<QString> text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || text) {
            return;
        }
        text = box->text();
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == button) {
                QTest::mouseClick(candidate, Qt::LeftButton);
            }
        }
    });
    poll.start(10);
    opens();
    return text;
}

// While books download, the address band says so and brings their windows back, and quitting asks first.
TEST_F(SlowBook, quittingAsksWhileBooksDownloadAndTheBandLineShowsTheirWindows) {
    Downloads().options.limits = {1, 1000, 1000}; // a chapter a second: still downloading throughout
    PressableLabel* line = Downloads().RunningLine();
    EXPECT_FALSE(line->isVisible());
    DownloadByCtrlS();
    ASSERT_NE(Job(), nullptr);
    BookDownloadJob* first = Job();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible(); }));
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("下载中 "))) << line->text().toStdString();
    EXPECT_TRUE(line->toolTip().contains(QStringLiteral("《慢书》"))) << line->toolTip().toStdString();

    // Closed, the progress window comes back with a click on the line.
    QTest::mouseClick(first->ProgressWindow()->closeButton, Qt::LeftButton);
    EXPECT_FALSE(first->ProgressWindow()->isVisible());
    EXPECT_TRUE(line->isVisible());
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_TRUE(first->ProgressWindow()->isVisible());

    // A second book.
    form_->Text2->setText(Q(Url("/book/second.html")));
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_TRUE(form_->ListedBook().complete);
    DownloadByCtrlS();
    ASSERT_NE(Job(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == QStringLiteral("2 本书下载中"); }))
        << line->text().toStdString();

    const QString question = QStringLiteral("有 2 本书正在下载，退出吗？已下载的章节会保留，下次可继续。");
    EXPECT_EQ(AnswerTheBox(QStringLiteral("继续下载"), [&] { QTest::mouseClick(form_->Label11, Qt::LeftButton); }),
              question);
    EXPECT_EQ(harness_.programEnds, 0);
    EXPECT_TRUE(first->Download().Running());
    // The window system's close asks too.
    EXPECT_EQ(AnswerTheBox(QStringLiteral("继续下载"), [&] { form_->close(); }), question);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(AnswerTheBox(QStringLiteral("退出"), [&] { QTest::mouseClick(form_->Label11, Qt::LeftButton); }),
              question);
    EXPECT_EQ(harness_.programEnds, 1);

    // With nothing downloading, the exit label and its key end the program at once.
    QTest::mouseClick(first->ProgressWindow()->cancelButton, Qt::LeftButton);
    QTest::mouseClick(Progress()->cancelButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line->isVisible(); }));
    EXPECT_EQ(AnswerTheBox(QStringLiteral("退出"), [&] { QTest::mouseClick(form_->Label11, Qt::LeftButton); }),
              std::nullopt);
    EXPECT_EQ(harness_.programEnds, 2);
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form_; }));
    EXPECT_EQ(AnswerTheBox(QStringLiteral("退出"), [&] { QTest::keyClick(form_, Qt::Key_Q, Qt::ControlModifier); }),
              std::nullopt);
    EXPECT_EQ(harness_.programEnds, 3);
}

TEST_F(SlowBook, resumeAfterCancelFetchesOnlyWhatWasMissing) {
    DownloadByCtrlS();
    ASSERT_NE(Job(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Job()->Download().Counts().done >= 4; }, 10000));
    QTest::mouseClick(Progress()->cancelButton, Qt::LeftButton);
    const MIYXMLHTTP::BookDownload& first = Job()->Download();
    EXPECT_FALSE(first.Running());
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < first.Chapters().size(); ++i) {
        if (first.State(i) == MIYXMLHTTP::ChapterState::Done) {
            stored.push_back("/slow/" + std::to_string(i + 1) + ".html");
        }
    }
    ASSERT_GE(stored.size(), 4u);
    ASSERT_LT(stored.size(), 12u);
    EXPECT_TRUE(Progress()->statusLabel->text().contains(QStringLiteral("缓存")));
    EXPECT_TRUE(Progress()->countsLabel->text().contains(QStringLiteral("未下载 %1 章").arg(12 - stored.size())))
        << Progress()->countsLabel->text().toStdString();
    EXPECT_FALSE(QFile::exists(target_)) << "a cancelled download writes no book of itself";

    // What was fetched can be written out all the same, a gap line for each chapter that was not.
    ASSERT_TRUE(Progress()->writeButton->isEnabled());
    EXPECT_EQ(Progress()->writeButton->text(), QStringLiteral("缺章照写"));
    QTest::mouseClick(Progress()->writeButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForWritten());
    const std::string partial = ReadAll(target_);
    for (int n = 1; n <= 12; ++n) {
        const std::string path = "/slow/" + std::to_string(n) + ".html";
        const bool kept = std::find(stored.begin(), stored.end(), path) != stored.end();
        const std::string expected = kept ? "第" + std::to_string(n) + "章的正文。"
                                          : "【本章未能下载：第" + std::to_string(n) + "章 慢慢来 " + Url(path) + "】";
        EXPECT_NE(partial.find(expected), std::string::npos) << expected;
    }
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("下载已取消，这一章还没有下载"))) << messages_[0].toStdString();

    BookDownloadJob* const cancelled = Job();
    DownloadByCtrlS();
    ASSERT_NE(Job(), cancelled);
    // The cancelled download's window stays, but its 清空缓存 leaves alone what the running one reads.
    ASSERT_TRUE(Job()->Busy());
    QTest::mouseClick(cancelled->ProgressWindow()->emptyCacheButton, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 2);
    EXPECT_TRUE(messages_[1].contains(QStringLiteral("正在下载"))) << messages_[1].toStdString();
    ASSERT_TRUE(WaitForWritten());
    EXPECT_EQ(Job()->Download().Counts().fromCache, static_cast<int32_t>(stored.size()));
    for (const std::string& path : stored) {
        EXPECT_EQ(site_.Hits(path), 1) << path << " was fetched again";
    }
    for (int n = 1; n <= 12; ++n) {
        EXPECT_GE(site_.Hits("/slow/" + std::to_string(n) + ".html"), 1);
    }
    const std::string book = ReadAll(target_);
    EXPECT_NE(book.find("第12章的正文。"), std::string::npos);
    EXPECT_LT(book.find("第1章的正文。"), book.find("第2章的正文。"));

    // Emptied from the progress window, the cache holds nothing of the book any more.
    QTest::mouseClick(Progress()->emptyCacheButton, Qt::LeftButton);
    for (std::size_t i = 0; i < site_.chapters.size(); ++i) {
        EXPECT_FALSE(Job()->Cache().Has(static_cast<int32_t>(i + 1), Url(site_.chapters[i].href)));
    }
}

// The chapters that an earlier reader kept in its cache folder, one file per list position, are taken
// over by the shelf when it first opens: the download goes on with only what is missing.
TEST_F(BookDownloadTest, chaptersOfTheOldCacheFolderAreTakenOverAndNotFetchedAgain) {
    for (int n = 1; n <= 3; ++n) {
        const std::string title = "第" + std::to_string(n) + "章";
        // Long enough to be taken for a real chapter.
        site_.chapters.push_back({title,
                                  "/old/" + std::to_string(n) + ".html",
                                  {title + std::string(40, 'x') + "的正文。" + std::string(80, 'y')}});
        site_.ServeChapter(site_.chapters.back().href, BookSite::ChapterPage(title, site_.chapters.back().paragraphs));
    }
    // As an earlier reader left them, before this one first starts.
    harness_.shelfFile = (folder_.path() + QStringLiteral("/shelf.sqlite3")).toStdString();
    std::filesystem::path folder;
    OpenBook("测试小说", QuickSettings(), "/book/index.html", [&] {
        folder = harness_.shelfFile.parent_path() / "old-cache" / Shelf::CacheFolderName(Url("/book/index.html"));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "1.txt", std::ios::binary) << Url("/old/1.html") << "\n旧缓存里的第一章。\n第二段。";
        std::ofstream(folder / "2.txt", std::ios::binary) << Url("/old/2.html") << "\n旧缓存里的第二章。";
        std::ofstream(folder / "3.txt.part", std::ios::binary) << Url("/old/3.html") << "\n写到一半";
    });

    DownloadByCtrlS();
    ASSERT_TRUE(WaitForWritten());
    EXPECT_EQ(Job()->Download().Counts().fromCache, 2);
    EXPECT_EQ(site_.Hits("/old/1.html"), 0);
    EXPECT_EQ(site_.Hits("/old/2.html"), 0);
    EXPECT_EQ(site_.Hits("/old/3.html"), 1) << "a chapter never finished is fetched";
    const std::string book = ReadAll(target_);
    EXPECT_NE(book.find("旧缓存里的第一章。\n　　第二段。"), std::string::npos) << book;
    EXPECT_NE(book.find("旧缓存里的第二章。"), std::string::npos) << book;
    EXPECT_NE(book.find(site_.chapters[2].paragraphs[0]), std::string::npos) << book;
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder goes once the shelf holds all of it";
}

// Reading and downloading share the reader's one engine: a chapter read while the book downloads gets
// its own page, and the download gets every one of its own.
TEST_F(SlowBook, aChapterReadDuringTheDownloadIsShownAndTheDownloadGoesOn) {
    DownloadByCtrlS();
    ASSERT_NE(Job(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Job()->Download().Counts().done >= 1; }, 10000));
    ASSERT_TRUE(Job()->Download().Running());
    form_->activateWindow();
    const QRect row = form_->List1->visualRect(form_->List1->model()->index(5, 0));
    QTest::mouseClick(form_->List1->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(form_->Text4->toPlainText().contains(QStringLiteral("第6章的正文。")))
        << form_->Text4->toPlainText().toStdString();
    EXPECT_TRUE(Job()->Download().Running()) << "the read went by faster than the download it should meet";
    ASSERT_TRUE(WaitUntilDone());
    EXPECT_EQ(Job()->Download().Counts().done, 12);
    EXPECT_EQ(site_.Hits("/slow/6.html"), 2) << "once read, once downloaded";
}

// A site that counts how many of its chapters are being served at once.
class BusySite : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        for (int n = 1; n <= 10; ++n) {
            const std::string title = "第" + std::to_string(n) + "章";
            const std::string path = "/busy/" + std::to_string(n) + ".html";
            site_.chapters.push_back({title, path, {title + "的正文。", BookSite::Prose}});
            const std::string page = BookSite::ChapterPage(title, site_.chapters.back().paragraphs);
            site_.server.server.Get(path, [this, path, page](const httplib::Request&, httplib::Response& response) {
                site_.Count(path);
                serving_.Serve(150ms);
                response.set_content(page, "text/html; charset=utf-8");
            });
        }
        OpenBook("忙碌的网站");
    }

    AtOnce serving_;
};

TEST_F(BusySite, connectionsPerHostAndPacingHold) {
    Downloads().options.limits = {2, 25, 35};
    DownloadByCtrlS();
    ASSERT_TRUE(WaitForWritten());
    EXPECT_EQ(serving_.most.load(), 2);
    std::vector<std::string> paths;
    for (int n = 1; n <= 10; ++n) {
        paths.push_back("/busy/" + std::to_string(n) + ".html");
    }
    ExpectStartsApart(paths, 20ms);
}

// Half of the book on localhost, whose layout file allows one connection and a long gap, half on
// 127.0.0.1, which has the reader's limits; the site counts how many chapters it serves at once to each host name.
class LayoutLimitedSite : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        for (int n = 1; n <= 8; ++n) {
            const std::string title = "第" + std::to_string(n) + "章";
            const std::string path = "/limited/" + std::to_string(n) + ".html";
            site_.chapters.push_back(
                {title, (n % 2 == 1 ? "http://localhost:{port}" : "") + path, {title + "的正文。", BookSite::Prose}});
            const std::string page = BookSite::ChapterPage(title, site_.chapters.back().paragraphs);
            site_.server.server.Get(
                path, [this, path, page](const httplib::Request& request, httplib::Response& response) {
                    site_.Count(path);
                    (request.get_header_value("Host").starts_with("localhost:") ? limited_ : other_).Serve(50ms);
                    response.set_content(page, "text/html; charset=utf-8");
                });
        }
        // The index names localhost with the port the server got.
        site_.server.server.Get("/limited/index.html", [this](const httplib::Request&, httplib::Response& response) {
            std::string page = site_.IndexPage("一半受限的网站");
            const std::string port = std::to_string(site_.server.Port());
            for (std::size_t at = page.find("{port}"); at != std::string::npos; at = page.find("{port}", at)) {
                page.replace(at, 6, port);
            }
            response.set_content(page, "text/html; charset=utf-8");
        });
        const Sites::LayoutFileResult read = Sites::ReadLayoutFile(
            u"limited.json",
            R"({"hosts": ["localhost"], "chapter": {"start": "<div id=\"chapterContent\"", "end": "</div>"},
                "download": {"connections": 1, "gapMs": [150, 160]}})");
        ASSERT_TRUE(read.faults.empty());
        harness_.layouts.push_back(*read.layout);
        OpenBook("一半受限的网站", QuickSettings(), "/limited/index.html");
    }

    AtOnce limited_;
    AtOnce other_;
};

TEST_F(LayoutLimitedSite, layoutsConnectionsAndGapHoldForItsHostAndTheDefaultForOthers) {
    DownloadByCtrlS();
    ASSERT_TRUE(WaitForWritten()) << messages_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(limited_.most.load(), 1);
    EXPECT_GE(other_.most.load(), 2);
    // The layout's gap (150-160 ms), far longer than a page takes (50 ms), parts every two requests to its
    // host. The server sees when a request arrives, not when it was started, and on a loaded machine
    // under the sanitizers that lag varied by 26 ms: the bound lies between the two times.
    ExpectStartsApart({"/limited/1.html", "/limited/3.html", "/limited/5.html", "/limited/7.html"}, 110ms);
}

// 150 chapters at a pace of 20-30 ms, on a host that slows to 200 ms gaps when it refuses: chapter 15
// answers 429 once, with Retry-After: 1, and chapter 40 answers 503 always, as a deleted chapter does.
class RefusingSite : public BookDownloadTest {
protected:
    static constexpr std::chrono::milliseconds SlowedGap{200};

    void SetUp() override {
        BookDownloadTest::SetUp();
        for (int n = 1; n <= 150; ++n) {
            const std::string title = "第" + std::to_string(n) + "章";
            const std::string path = "/r/" + std::to_string(n) + ".html";
            site_.chapters.push_back({title, path, {title + "的正文。", BookSite::Prose}});
            const std::string page = BookSite::ChapterPage(title, site_.chapters.back().paragraphs);
            site_.ServeChapter(path, page, n == 15 ? 1 : n == 40 ? 1000 : 0, n == 15 ? 429 : 503, n == 15 ? "1" : "");
        }
        ReaderSettings settings = WindowHarness::TestSettings();
        settings.fetch.pacing.slowedGapMs = static_cast<int>(SlowedGap.count());
        OpenBook("拒绝的网站", settings);
        Downloads().options.limits = {4, 20, 30};
    }

    // Every chapter request in the order the site saw them, with the gap before each.
    std::vector<std::pair<std::string, std::chrono::milliseconds>> RequestLog() {
        std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> arrivals;
        for (const BookSite::Chapter& chapter : site_.chapters) {
            for (const auto at : site_.Times(chapter.href)) {
                arrivals.emplace_back(at, chapter.href);
            }
        }
        std::sort(arrivals.begin(), arrivals.end());
        std::vector<std::pair<std::string, std::chrono::milliseconds>> log;
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            log.emplace_back(arrivals[i].second, i == 0 ? 0ms
                                                        : std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              arrivals[i].first - arrivals[i - 1].first));
        }
        return log;
    }
};

// How long this takes is the pacing bench's to measure; this checks what the site sees.
TEST_F(RefusingSite, eachRefusingAddressSlowsTheHostOnceAndItsGapsComeBack) {
    DownloadByCtrlS();
    ASSERT_TRUE(WaitUntilDone(60000));
    const MIYXMLHTTP::BookDownload& download = Job()->Download();
    EXPECT_EQ(download.Counts().done, 149);
    ASSERT_EQ(download.Counts().failed, 1);
    EXPECT_EQ(download.State(39), MIYXMLHTTP::ChapterState::Failed);
    EXPECT_EQ(download.Attempts(39), 4) << "the deleted chapter is retried as every chapter is";

    const auto log = RequestLog();
    ASSERT_EQ(log.size(), 150u + 1 + 3);
    const auto at = [&log](const std::string& path) {
        return std::find_if(log.begin(), log.end(), [&path](const auto& entry) { return entry.first == path; }) -
               log.begin();
    };
    // Retry-After: 1 holds the whole host, not only its chapter: what arrives within the second after the
    // 429 was started before its answer came, and there are at most as many as connections but one.
    const std::size_t refused = static_cast<std::size_t>(at("/r/15.html"));
    std::size_t resumed = refused + 1;
    std::chrono::milliseconds since(0);
    while (resumed < log.size() && (since += log[resumed].second) < 950ms) {
        ++resumed;
    }
    EXPECT_LE(resumed - refused - 1, 3u) << "requests within the second after the 429";
    // Then the slowed pace, before three successes in a row earn a step back.
    ASSERT_LT(resumed + 2, log.size());
    for (std::size_t i = resumed + 1; i <= resumed + 2; ++i) {
        EXPECT_GE(log[i].second, SlowedGap - 30ms) << log[i].first;
    }
    // Back at the host's own pace: the last third of the book goes as the first did.
    std::vector<std::chrono::milliseconds> last;
    for (std::size_t i = log.size() - 50; i < log.size(); ++i) {
        last.push_back(log[i].second);
    }
    std::sort(last.begin(), last.end());
    EXPECT_LT(last[last.size() / 2], 60ms) << "the median gap of the last 50 requests";
    EXPECT_LT(last.back(), SlowedGap) << "the longest gap of the last 50 requests";

    const std::vector<MIYXMLHTTP::BookDownload::SlowedHost> slowed = download.SlowedHosts();
    ASSERT_EQ(slowed.size(), 1u);
    EXPECT_EQ(slowed[0].pace->Slowdowns(), 2) << "once for the 429, once for the first 503 and never for its retries";
    EXPECT_FALSE(slowed[0].pace->Slowed());
    const QString line = Progress()->hostsLabel->text();
    EXPECT_TRUE(line.startsWith(QStringLiteral("减速的网站：127.0.0.1:"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("HTTP 503"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("恢复正常"))) << line.toStdString();
}

// A book long enough that writing it gives the window its events several times.
class LongBook : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        for (int n = 1; n <= 300; ++n) {
            const std::string title = "第" + std::to_string(n) + "章";
            const std::string path = "/long/" + std::to_string(n) + ".html";
            site_.chapters.push_back({title, path, {title + "的正文。"}});
            site_.ServeChapter(path, BookSite::ChapterPage(title, site_.chapters.back().paragraphs));
        }
        OpenBook("长书");
    }
};

TEST_F(LongBook, cancelledWriteLeavesNothingAndTheExistingFileIntact) {
    for (const BookFormat format : {BookFormat::TxtUtf8, BookFormat::Epub}) {
        SCOPED_TRACE(format == BookFormat::Epub ? "EPUB" : "TXT");
        format_ = format;
        target_ = folder_.path() +
                  (format == BookFormat::Epub ? QStringLiteral("/books/长书.epub") : QStringLiteral("/books/长书.txt"));
        {
            QFile old(target_);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("旧的书");
        }
        messages_.clear();
        // Cancel is clicked as soon as the window shows that the book is being written.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            if (Job() != nullptr && Progress()->statusLabel->text() == QStringLiteral("正在保存……") &&
                Progress()->cancelButton->isEnabled()) {
                QTest::mouseClick(Progress()->cancelButton, Qt::LeftButton);
            }
        });
        watcher.start(0);
        DownloadByCtrlS();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages_.isEmpty(); }, 20000));
        watcher.stop();
        EXPECT_TRUE(messages_.first().contains(QStringLiteral("已取消保存"))) << messages_.first().toStdString();
        EXPECT_EQ(ReadAll(target_), "旧的书");
        EXPECT_EQ(QDir(folder_.path() + QStringLiteral("/books")).entryList(QDir::Files | QDir::Hidden).size(),
                  format == BookFormat::Epub ? 2 : 1)
            << "a temporary file was left behind";

        // Saving again writes the whole book over the old one, from the cache.
        const int fetched = site_.TotalHits();
        ASSERT_TRUE(Progress()->writeButton->isEnabled());
        QTest::mouseClick(Progress()->writeButton, Qt::LeftButton);
        ASSERT_TRUE(WaitForWritten());
        EXPECT_EQ(site_.TotalHits(), fetched);
        EXPECT_NE(ReadAll(target_), "旧的书");
    }
}

// Characters that break careless writers, in titles and text, and two chapters of one title.
class AwkwardBook : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        const std::vector<std::pair<std::string, std::vector<std::string>>> chapters = {
            {"第一章 甲&amp;乙", {"他说：“1 &lt; 2 &amp;&amp; 3 &gt; 2”。", "鱼&熊掌"}},
            {"第二章 同名", {"𠀋 是扩展区的字，€ 不在 GBK 里。"}},
            {"第二章 同名", {"第二个同名章节。"}},
            {"第四章", {"　　缩进的段落。", "", "", "下一段。", "控制\x01字符"}},
        };
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            const std::string path = "/a/" + std::to_string(i + 1) + ".html";
            std::vector<std::string> paragraphs = chapters[i].second;
            paragraphs.push_back(BookSite::Prose);
            site_.chapters.push_back({chapters[i].first, path, paragraphs});
            site_.ServeChapter(path, BookSite::ChapterPage(chapters[i].first, paragraphs));
        }
        OpenBook("怪字 & <书>");
    }

    void DownloadAs(BookFormat format, const QString& name) {
        format_ = format;
        target_ = folder_.path() + QStringLiteral("/books/") + name;
        DownloadByCtrlS();
        ASSERT_TRUE(WaitForWritten());
    }
};

TEST_F(AwkwardBook, epubPassesEpubcheck) {
    DownloadAs(BookFormat::Epub, QStringLiteral("怪字.epub"));
    const std::string epub = ReadAll(target_);
    ASSERT_GT(epub.size(), 58u);
    // The first entry is "mimetype", stored, so that the file is known without unpacking it.
    EXPECT_EQ(epub.substr(0, 4), std::string("PK\x03\x04", 4));
    EXPECT_EQ(epub[8], 0) << "mimetype is compressed";
    EXPECT_EQ(epub[9], 0);
    EXPECT_EQ(epub.substr(30, 8), "mimetype");
    EXPECT_EQ(epub.substr(38, 20), "application/epub+zip");

    const QString epubcheck = QStandardPaths::findExecutable(QStringLiteral("epubcheck"));
    if (epubcheck.isEmpty()) {
        GTEST_SKIP() << "epubcheck is not installed (reader.sh installs it)";
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // Debian installs the checker as a bare jar.
    const QString program = QFileInfo(epubcheck).canonicalFilePath();
    if (program.endsWith(QStringLiteral(".jar"))) {
        check.start(QStringLiteral("java"), {QStringLiteral("-jar"), program, target_});
    } else {
        check.start(epubcheck, {target_});
    }
    ASSERT_TRUE(check.waitForFinished(180000));
    const QString report = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("WARNING"))) << report.toStdString();
}

// With no Documents folder, the real save dialog opens in the home folder with the book's name, and the
// book is saved there under its absolute path.
TEST_F(AwkwardBook, theSaveDialogOpensInAFolderThereIsAndTheBookIsSavedThere) {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit()); // no user-dirs.dirs
    QString proposed;
    QString folder;
    QString name;
    Downloads().chooseFile = [&](QWidget* parent, const BookFileChoice& proposal) {
        proposed = proposal.path;
        return AskForBookFile(parent, proposal);
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* box = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (box == nullptr || !name.isNull()) {
            return;
        }
        folder = dialog->directory().absolutePath();
        name = box->text();
        QTest::keyClick(box, Qt::Key_Return); // 保存
    });
    poll.start(10);
    DownloadByCtrlS();
    poll.stop();
    qputenv("HOME", oldHome);
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);

    const QString expected = home.path() + QStringLiteral("/怪字 & _书_.txt");
    EXPECT_EQ(proposed, expected);
    EXPECT_EQ(folder, home.path());
    EXPECT_EQ(name, QStringLiteral("怪字 & _书_.txt"));
    ASSERT_TRUE(WaitForWritten()) << messages_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Job()->Choice().path, expected);
    EXPECT_TRUE(QFile::exists(expected));
}

TEST_F(AwkwardBook, gb18030TextDecodesToTheUtf8Text) {
    DownloadAs(BookFormat::TxtUtf8, QStringLiteral("怪字.txt"));
    const int fetched = site_.TotalHits();
    const std::string utf8 = ReadAll(target_);
    EXPECT_NE(utf8.find("第二章 同名\n\n　　𠀋 是扩展区的字"), std::string::npos);
    EXPECT_NE(utf8.find("第二章 同名\n\n　　第二个同名章节。"), std::string::npos);
    EXPECT_NE(utf8.find("第四章\n\n　　缩进的段落。\n　　下一段。\n"), std::string::npos) << utf8;

    DownloadAs(BookFormat::TxtGb18030, QStringLiteral("怪字-gb18030.txt"));
    EXPECT_EQ(site_.TotalHits(), fetched) << "the second file is written from the cache alone";
    const std::string gb18030 = ReadAll(target_);
    EXPECT_NE(gb18030, utf8);
    EXPECT_EQ(SamplePages::Utf8FromGb18030(gb18030), utf8);
}

// The folder was writable when the download began and is read-only by the time the book is written:
// the save fails there, the chapters stay in the cache, and 保存 asks for another place.
TEST_F(AwkwardBook, readOnlyTargetIsReportedAndSaveAsksForAnotherPlace) {
    for (const BookFormat format : {BookFormat::TxtUtf8, BookFormat::Epub}) {
        SCOPED_TRACE(format == BookFormat::Epub ? "epub" : "txt");
        const QString readOnly = folder_.path() + (format == BookFormat::Epub ? QStringLiteral("/read-only-epub")
                                                                              : QStringLiteral("/read-only"));
        QDir().mkpath(readOnly);
        const QString existing = readOnly + QStringLiteral("/怪字.txt");
        {
            QFile old(existing);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("旧的书");
        }
        // The superuser writes anywhere; for this thread's file access, the test is an ordinary user.
        const bool root = ::geteuid() == 0;
        if (root) {
            ::chmod(folder_.path().toLocal8Bit().constData(), 0777);
            ReaderShelf::Of(*form_).Store(); // opened, as the reader opened it, before the test gives up its rights
        }
        messages_.clear();
        proposals_.clear();
        format_ = format;
        target_ = existing;
        DownloadByCtrlS();
        ASSERT_NE(Job(), nullptr);
        ASSERT_TRUE(Job()->Download().Running()) << "the folder must turn read-only before the book is written";
        ::chmod(readOnly.toLocal8Bit().constData(), 0555);
        if (root) {
            ::setfsuid(65534);
            ::setfsgid(65534);
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages_.isEmpty(); }, 20000));
        if (root) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        EXPECT_TRUE(messages_.first().contains(QStringLiteral("只读"))) << messages_.first().toStdString();
        EXPECT_TRUE(messages_.first().contains(readOnly)) << "the message names the folder";
        EXPECT_EQ(ReadAll(existing), "旧的书") << "the existing file is untouched";
        EXPECT_EQ(QDir(readOnly).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
        ExpectEveryChapterCached();

        // 保存 offers the save dialog again, and the book goes where the reader now says.
        const int fetched = site_.TotalHits();
        target_ = folder_.path() + QStringLiteral("/books/怪字") + QString::number(static_cast<int>(format));
        ASSERT_TRUE(Progress()->writeButton->isEnabled());
        EXPECT_EQ(Progress()->writeButton->text(), QStringLiteral("保存"));
        QTest::mouseClick(Progress()->writeButton, Qt::LeftButton);
        ASSERT_TRUE(WaitForWritten());
        EXPECT_EQ(proposals_.size(), 2) << "保存 did not ask for another place";
        EXPECT_FALSE(ReadAll(target_).empty());
        EXPECT_EQ(site_.TotalHits(), fetched) << "written from the cache";
        ::chmod(readOnly.toLocal8Bit().constData(), 0755);
        // The next format's download fetches again, so that it is still running when its folder turns read-only.
        QTest::mouseClick(Progress()->emptyCacheButton, Qt::LeftButton);
    }
}

// A place whose folder cannot take a file is said as soon as it is chosen, before a chapter is fetched,
// and the save dialog is offered again, at that place.
TEST_F(AwkwardBook, anUnwritablePlaceIsSaidAtOnceAndTheDialogOfferedAgain) {
    const QString file = folder_.path() + QStringLiteral("/a-file");
    {
        QFile regular(file);
        ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    }
    const QString readOnly = folder_.path() + QStringLiteral("/read-only");
    QDir().mkpath(readOnly);
    ::chmod(readOnly.toLocal8Bit().constData(), 0555);
    const bool root = ::geteuid() == 0;
    if (root) {
        ::chmod(folder_.path().toLocal8Bit().constData(), 0777);
    }
    const struct {
        QString path;
        QString folder;
        const char* said;
    } places[] = {
        {folder_.path() + QStringLiteral("/没有的文件夹/怪字.txt"), folder_.path() + QStringLiteral("/没有的文件夹"),
         "文件夹不存在"},
        {file + QStringLiteral("/怪字.txt"), file, "文件夹不存在"}, // fails for the superuser too
        {readOnly + QStringLiteral("/怪字.txt"), readOnly, "只读"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.path.toStdString());
        messages_.clear();
        QStringList asked;
        int hitsWhenAskedAgain = -1;
        const QString good = folder_.path() + QStringLiteral("/books/怪字.txt");
        Downloads().chooseFile = [&](QWidget*, const BookFileChoice& proposal) -> std::optional<BookFileChoice> {
            asked.append(proposal.path);
            BookFileChoice choice = proposal;
            if (asked.size() == 1) {
                choice.path = place.path;
                if (root) { // the check is made as an ordinary user would make it
                    ::setfsuid(65534);
                    ::setfsgid(65534);
                }
            } else {
                if (root) {
                    ::setfsuid(0);
                    ::setfsgid(0);
                }
                hitsWhenAskedAgain = site_.TotalHits();
                choice.path = good;
            }
            return choice;
        };
        const int before = site_.TotalHits();
        DownloadByCtrlS();
        ASSERT_EQ(asked.size(), 2) << "the dialog was not offered again";
        EXPECT_EQ(asked[1], place.path) << "offered again at the place that failed";
        EXPECT_EQ(hitsWhenAskedAgain, before) << "chapters were fetched before the place was checked";
        ASSERT_FALSE(messages_.isEmpty());
        EXPECT_TRUE(messages_.first().contains(QString::fromUtf8(place.said))) << messages_.first().toStdString();
        EXPECT_TRUE(messages_.first().contains(place.folder)) << "the message names the folder";
        ASSERT_TRUE(WaitForWritten());
        EXPECT_EQ(Job()->Choice().path, good);
    }
    EXPECT_TRUE(QDir(readOnly).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A folder on a file system with no room left: a two-page tmpfs that holds an old book and a filler,
// mounted in a mount namespace of this thread's own, where the downloads write. Not mounted where the
// system allows neither.
class FullFolder {
public:
    FullFolder(const QString& path, const QString& oldBook) : path_(path.toStdString()) {
        QDir().mkpath(path);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=8k") != 0) {
            return;
        }
        mounted_ = true;
        std::ofstream(oldBook.toStdString(), std::ios::binary) << "旧的书";
        std::ofstream filler(path_ + "/filler", std::ios::binary);
        filler << std::string(4096, 'x'); // the second page: nothing more fits
        filler.close();
        full_ = std::ofstream(path_ + "/one-more", std::ios::binary).write("x", 1).flush().fail();
        std::remove((path_ + "/one-more").c_str());
    }
    ~FullFolder() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool Full() const { return mounted_ && full_; }

private:
    std::string path_;
    bool mounted_ = false;
    bool full_ = false;
};

TEST_F(AwkwardBook, fullDiskIsReportedAndTheOldBookAndTheCacheKept) {
    for (const BookFormat format : {BookFormat::TxtUtf8, BookFormat::Epub}) {
        SCOPED_TRACE(format == BookFormat::Epub ? "epub" : "txt");
        const QString folder =
            folder_.path() + (format == BookFormat::Epub ? QStringLiteral("/full-epub") : QStringLiteral("/full-txt"));
        const QString existing = folder + QStringLiteral("/怪字");
        const FullFolder full(folder, existing);
        if (!full.Full()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (it needs CAP_SYS_ADMIN)";
        }
        messages_.clear();
        format_ = format;
        target_ = existing;
        DownloadByCtrlS();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages_.isEmpty(); }, 20000));
        EXPECT_TRUE(messages_.first().contains(QStringLiteral("磁盘空间不足"))) << messages_.first().toStdString();
        EXPECT_TRUE(messages_.first().contains(folder)) << "the message names the folder";
        EXPECT_EQ(ReadAll(existing), "旧的书") << "the existing file is untouched";
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
        ExpectEveryChapterCached();
    }
}

TEST_F(AwkwardBook, unwritableCacheIsReportedBeforeAnythingIsFetched) {
    ReaderShelf::Of(*form_).Store();
    // Another program holds the shelf file's write lock for longer than the store waits for it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(harness_.shelfFile.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    DownloadByCtrlS();
    sqlite3_close_v2(other);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.first().contains(QStringLiteral("无法保存下载的章节"))) << messages_.first().toStdString();
    EXPECT_TRUE(messages_.first().contains(Q(harness_.shelfFile.string()))) << "the message names the file";
    EXPECT_EQ(site_.TotalHits(), 0);
    EXPECT_EQ(Job(), nullptr);
}

// A book whose site lists its newest two chapters above a list that runs newest first, and whose pages are
// not all chapters: a block page every time, a block page once, and one chapter's text under another title.
class DoubtfulBook : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        const std::vector<std::string> last = {"终章的正文。", BookSite::Prose};
        const std::vector<std::string> first = {"第一章的正文。", BookSite::Prose};
        const std::vector<std::string> third = {"第三章的正文。", BookSite::Prose};
        const std::vector<std::string> blocked = {"对不起，您访问太频繁了，请稍后再试！"};
        site_.chapters = {{"第5章 终", "/d/5.html", last},    {"第4章 重", "/d/4.html", last},
                          {"第5章 终", "/d/5.html", last},    {"第4章 重", "/d/4.html", last},
                          {"第3章 再来", "/d/3.html", third}, {"第2章 拦截", "/d/2.html", blocked},
                          {"第1章 始", "/d/1.html", first}};
        site_.ServeChapter("/d/5.html", BookSite::ChapterPage("第5章 终", last));
        site_.ServeChapter("/d/4.html", BookSite::ChapterPage("第4章 重", last));
        site_.ServeChapter("/d/2.html", BookSite::ChapterPage("第2章 拦截", blocked));
        site_.ServeChapter("/d/1.html", BookSite::ChapterPage("第1章 始", first));
        site_.server.server.Get(
            "/d/3.html", [this, third, blocked](const httplib::Request&, httplib::Response& response) {
                const bool firstTime = site_.Count("/d/3.html") == 1;
                response.set_content(BookSite::ChapterPage("第3章 再来", firstTime ? blocked : third),
                                     "text/html; charset=utf-8");
            });
        OpenBook("可疑的书");
        Downloads().options.limits = {1, 0, 0}; // one chapter after another, so that which one doubles is known
    }
};

TEST_F(DoubtfulBook, suspectChaptersAreFetchedAgainKeptMarkedAndDoublesMerged) {
    DownloadByCtrlS();
    ASSERT_TRUE(WaitForWritten()) << messages_.join(QLatin1Char('\n')).toStdString();
    const MIYXMLHTTP::BookDownload& download = Job()->Download();
    ASSERT_EQ(download.Chapters().size(), 5u) << "the latest-chapters block is left out";
    EXPECT_EQ(download.Chapters().front().title, u"第5章 终");
    EXPECT_EQ(download.MergedDoubles(), 2u);
    EXPECT_TRUE(download.RunsBackwards());
    for (const auto& [path, hits] : std::vector<std::pair<std::string, int>>{
             {"/d/5.html", 1}, {"/d/4.html", 2}, {"/d/3.html", 2}, {"/d/2.html", 2}, {"/d/1.html", 1}}) {
        EXPECT_EQ(site_.Hits(path), hits) << path;
    }

    const std::string same = "正文与“第5章 终”完全相同";
    const std::string block = "网页像是网站的拦截页或占位页（含有“访问太频繁”）";
    std::string suspect;
    std::string buffer;
    ASSERT_TRUE(Job()->Cache().Read(4, Url("/d/2.html"), buffer, &suspect));
    EXPECT_EQ(suspect, block) << "the cache keeps the mark";
    ASSERT_TRUE(Job()->Cache().Read(3, Url("/d/3.html"), buffer, &suspect));
    EXPECT_EQ(suspect, "") << "fetched again, the chapter was real";

    const std::string prose = std::string("　　") + BookSite::Prose + "\n";
    EXPECT_EQ(ReadAll(target_),
              "可疑的书\n\n第5章 终\n\n　　终章的正文。\n" + prose + "\n第4章 重\n\n【本章内容可能不完整：" + same +
                  "】\n　　终章的正文。\n" + prose + "\n第3章 再来\n\n　　第三章的正文。\n" + prose +
                  "\n第2章 拦截\n\n【本章内容可能不完整：" + block +
                  "】\n　　对不起，您访问太频繁了，请稍后再试！\n\n第1章 始\n\n　　第一章的正文。\n" + prose);

    // The report: the progress window's list and note, and the closing message.
    DownloadProgressWindow* progress = Progress();
    ASSERT_EQ(progress->suspectList->count(), 2);
    EXPECT_EQ(progress->suspectList->item(0)->text(),
              QStringLiteral("第 2 章 第4章 重（%1）：").arg(Q(Url("/d/4.html"))) + Q(same));
    EXPECT_TRUE(progress->suspectList->item(1)->text().startsWith(QStringLiteral("第 4 章 第2章 拦截")));
    EXPECT_TRUE(progress->listLabel->text().contains(QStringLiteral("2 个重复的章节地址")))
        << progress->listLabel->text().toStdString();
    EXPECT_TRUE(progress->listLabel->text().contains(QStringLiteral("倒序")));
    EXPECT_TRUE(progress->statusLabel->text().contains(QStringLiteral("2 章的内容可能不完整")))
        << progress->statusLabel->text().toStdString();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("2 章的内容可能不完整"))) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(Q(block)));
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("2 个重复的章节地址，已合并")));
}

// A site whose chapters the layout file claims by host, but whose pages no longer hold its start marker.
class ChangedSite : public BookDownloadTest {
protected:
    void SetUp() override {
        BookDownloadTest::SetUp();
        for (int n = 1; n <= 3; ++n) {
            const std::string title = "第" + std::to_string(n) + "章";
            const std::string path = "/changed/" + std::to_string(n) + ".html";
            site_.chapters.push_back({title, path, {}});
            site_.ServeChapter(path,
                               "<html><body><div id=\"text\">" + std::string(BookSite::Prose) + "</div></body></html>");
        }
        const Sites::LayoutFileResult read = Sites::ReadLayoutFile(
            u"changed.json",
            R"({"hosts": ["127.0.0.1"], "chapter": {"start": "<div id=\"content\">", "end": "</div>"}})");
        ASSERT_TRUE(read.faults.empty());
        harness_.layouts.push_back(*read.layout);
        OpenBook("改版的网站", WindowHarness::TestSettings());
        Downloads().pageRule = Sites::LayoutChapterPages(form_->Layouts());
        Downloads().options.retries = 1;
    }
};

TEST_F(ChangedSite, chaptersTheLayoutNoLongerReadsSayTheSiteChanged) {
    DownloadByCtrlS();
    ASSERT_TRUE(WaitUntilDone());
    const MIYXMLHTTP::BookDownload& download = Job()->Download();
    for (std::size_t i = 0; i < download.Chapters().size(); ++i) {
        ASSERT_EQ(download.State(i), MIYXMLHTTP::ChapterState::Failed);
        const std::string& reason = download.Reason(i);
        EXPECT_NE(reason.find("网站 127.0.0.1 的网页格式可能已经改变：最近 "), std::string::npos) << reason;
        EXPECT_NE(reason.find("个网页都找不到章节正文的标记 “<div id=\"content\">”（站点规则：changed.json）"),
                  std::string::npos)
            << reason;
    }
}

// Ctrl+S with no chapter list says why it does nothing; the book is named by the index page's <title>, or
// by the catalogue, for a pick from it and for its address typed in.
TEST(BookDownloadStart, catalogueTitleNamesTheBookAndNothingIsOfferedBeforeAList) {
    LoopbackServer server;
    server.Serve("/showchapter/91736.html", SamplePages::TableIndexPage(3, "/c/"), "text/html; charset=utf-8");
    server.Serve("/titled.html", SamplePages::TableIndexPage(3, "/c/", "有标题的书"), "text/html; charset=utf-8");
    server.Start();
    ReaderSettings settings = WindowHarness::TestSettings();
    settings.Set(Setting::FirstSiteHost, QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    WindowHarness harness;
    Form1& form = harness.Start(settings);
    QStringList proposals;
    QStringList messages;
    BookDownloads::Of(form).chooseFile = [&](QWidget*, const BookFileChoice& proposal) {
        proposals.append(proposal.title);
        return std::optional<BookFileChoice>();
    };
    BookDownloads::Of(form).showMessage = [&](QWidget*, const QString& text) { messages.append(text); };
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(proposals.isEmpty()) << "offered before a chapter list is filled";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("还没有可以下载的章节列表。请先打开一本小说的章节目录")))
        << messages[0].toStdString();
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, form.List1->viewport()->mapTo(&form, QPoint(5, 5)));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    form.List3->setCurrentRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ListedBook().complete; }));
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(NewestJob(BookDownloads::Of(form)), nullptr) << "a cancelled save dialog starts nothing";

    // The catalogue's address typed in, and a page of another site with a <title>.
    for (const std::string path : {"/showchapter/91736.html", "/titled.html"}) {
        form.Text2->setText(Q(server.Url(path)));
        QTest::mouseClick(form.Command2, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.ListedBook().complete; }));
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(proposals,
              (QStringList{QStringLiteral("异能禁区"), QStringLiteral("异能禁区"), QStringLiteral("有标题的书")}));
    EXPECT_EQ(messages.size(), 1);
}

// Saves the book the window lists as a reader does, by Ctrl+S and the file chosen, four transfers at
// once and no pacing; true once the book is written.
testing::AssertionResult SaveListedBook(Form1& form, const QString& target, const QString& proposedTitle) {
    BookDownloads& downloads = BookDownloads::Of(form);
    downloads.options.limits = {4, 0, 0};
    downloads.chooseFile = [&](QWidget*, const BookFileChoice& proposal) -> std::optional<BookFileChoice> {
        EXPECT_EQ(proposal.title, proposedTitle);
        BookFileChoice choice = proposal;
        choice.path = target;
        return choice;
    };
    QStringList messages;
    downloads.showMessage = [&](QWidget*, const QString& text) { messages.append(text); };
    form.activateWindow();
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; })) {
        return testing::AssertionFailure() << "the window never became active";
    }
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    if (!QTest::qWaitFor([&] { return NewestJob(downloads) != nullptr && NewestJob(downloads)->Written(); }, 20000)) {
        return testing::AssertionFailure() << messages.join(QLatin1Char('\n')).toStdString();
    }
    return testing::AssertionSuccess();
}

// The third site of the sample, read by the layout file that ships with the reader: its chapters go on
// over a second page, which the download follows through the layout's chapterNextPage.
TEST(ShippedLayoutBook, everyChapterIsDownloadedWithItsSecondPage) {
    LoopbackServer server;
    server.server.Get(R"(/book/dl/.*)", [](const httplib::Request& request, httplib::Response& response) {
        const std::string page = SamplePages::DlSitePage(request.path);
        response.status = page.empty() ? 404 : 200;
        response.set_content(page, "text/html");
    });
    server.Start();
    QTemporaryDir folder;
    const Sites::SiteLayouts site = Sites::ReadSiteLayouts(READER_LAYOUTS_DIR);
    ASSERT_TRUE(site.faults.empty());
    WindowHarness harness;
    harness.layouts = site.layouts;
    Form1& form = harness.Start();
    std::string index = server.Url("/book/dl/index.html");
    form.Text2->setText(Q(index.replace(index.find("127.0.0.1"), 9, "localhost"))); // the host its layout names
    form.Command2->click();
    ASSERT_EQ(form.List1->count(), SamplePages::DlSiteChapters);

    const QString target = folder.path() + QStringLiteral("/示例书.txt");
    ASSERT_TRUE(SaveListedBook(form, target, QStringLiteral("示例书")));

    const std::string book = ReadAll(target);
    for (const int chapter : {1, 13, SamplePages::DlSiteChapters}) {
        for (int p = 1; p <= 8; ++p) {
            EXPECT_NE(book.find("　　" + SamplePages::Paragraph(chapter, p) + "\n"), std::string::npos)
                << "chapter " << chapter << ", paragraph " << p;
        }
    }
    EXPECT_EQ(book.find(SamplePages::DlSiteAdvert), std::string::npos);
    EXPECT_EQ(book.find("下一页"), std::string::npos);
    EXPECT_EQ(server.RequestsFor("/book/dl/13_2.html"), 1);
}

// A download follows a chapter's next pages with the same follower as reading: the 下一章 link that the
// layout's markers also match ends the chapter, complete, and fetches no other chapter's page for it.
TEST(NextChapterTrap, aDownloadEndsEachChapterWhereItsNextPageIsAnotherChapter) {
    NextChapterSite site;
    QTemporaryDir folder;
    WindowHarness harness;
    Form1& form = site.Open(harness);
    ASSERT_EQ(form.List1->count(), 3);

    const QString target = folder.path() + QStringLiteral("/连环书.txt");
    ASSERT_TRUE(SaveListedBook(form, target, QStringLiteral("连环书")));
    EXPECT_EQ(NewestJob(BookDownloads::Of(form))->Download().Counts().failed, 0);
    const auto paragraph = [](const char* part) { return "　　" + NextChapterSite::Text(part) + "\n"; };
    EXPECT_EQ(ReadAll(target), "连环书\n\n第一章\n\n" + paragraph("第一章上半") + paragraph("第一章下半") +
                                   "\n第二章\n\n" + paragraph("第二章全文") + "\n第三章\n\n" + paragraph("第三章全文"));
    for (const char* path : {"/trap/1.html", "/trap/1_2.html", "/trap/2.html", "/trap/3.html"}) {
        EXPECT_EQ(site.server.RequestsFor(path), 1) << path;
    }
}

} // namespace

namespace {

// The progress window's long sentences show whole however narrow and short the window is made: the
// window keeps the room their wrapped lines take, and the status's tooltip holds it too.
TEST(ProgressWindow, aLongStatusShowsWholeInANarrowShortWindow) {
    DownloadProgressWindow progress(QStringLiteral("长书"), nullptr);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    const QString status = QStringLiteral("有 12 章多次重试后仍未能下载（见下表）。您可以点“重试失败章节”再试一次，"
                                          "或点“缺章照写”保存全书，缺少的章节处会写明“本章未能下载”。书没有保存："
                                          "这个文件夹是只读的，或者您没有在其中写入的权限。请换一个文件夹再保存。");
    progress.SetStatus(status);
    for (const QSize size : {QSize(560, 420), QSize(360, 260), QSize(300, 200)}) {
        SCOPED_TRACE(size.width());
        progress.resize(size);
        QLabel* label = progress.statusLabel;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return label->width() > 0 && label->height() >= label->heightForWidth(label->width()) &&
                   label->mapTo(&progress, QPoint(0, label->height())).y() <= progress.height();
        })) << label->width()
            << "x" << label->height() << " needs " << label->heightForWidth(label->width()) << " in a window "
            << progress.height() << " high";
    }
    EXPECT_EQ(progress.statusLabel->toolTip(), status);
}

} // namespace
