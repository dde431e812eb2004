#include "shelf/store_opening.h"
#include "sites/page_layout.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"
#include "window/shelf/reading_place.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace SamplePages;

// A reader's window that keeps its shelf in a folder of the test's, so that a second window is the
// same reader started again.
class KeptReading : public testing::Test {
protected:
    void SetUp() override {
        server_.Serve("/book/index.html", TableIndexPage(3, "/c/"));
        for (int n = 1; n <= 3; ++n) {
            server_.Serve("/c/" + std::to_string(n) + ".html", BookConChapterPage(n, 80, "水印"));
        }
        server_.Start();
    }

    Form1& StartWindow() {
        harness_ = std::make_unique<WindowHarness>();
        harness_->shelfFile = shelfFolder_.filePath(QStringLiteral("shelf.sqlite3")).toStdString();
        Form1& form = harness_->Start();
        form.Text2->setText(Q(server_.Url("/book/index.html")));
        form.Command2->click();
        EXPECT_EQ(form.List1->count(), 3);
        return form;
    }

    void ClickChapter(Form1& form, int row) {
        const QRect rect = form.List1->visualRect(form.List1->model()->index(row, 0));
        QTest::mouseClick(form.List1->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::optional<Shelf::ReadingPosition> KeptPosition() {
        auto store = std::move(Shelf::OpenStore(harness_->shelfFile).store);
        const std::vector<Shelf::ShelfBook> books = store->Books();
        EXPECT_EQ(books.size(), 1u);
        if (books.size() != 1) {
            return std::nullopt;
        }
        EXPECT_EQ(books[0].record.indexAddress, server_.Url("/book/index.html"));
        EXPECT_EQ(books[0].record.layout, QString::fromStdU16String(Sites::BuiltInLayouts()[0].name).toStdString())
            << "the layout that read the index";
        EXPECT_EQ(books[0].chapters, 3);
        return books[0].position;
    }

    LoopbackServer server_;
    QTemporaryDir shelfFolder_;
    std::unique_ptr<WindowHarness> harness_;
};

TEST_F(KeptReading, theChapterReadAndThePlaceInItAreKeptAndTheKeptTextReadsWhenTheSiteIsDown) {
    {
        Form1& form = StartWindow();
        ClickChapter(form, 1);
        ASSERT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(2, 1))));
        form.Text4->setFocus();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(form.Text4, Qt::Key_PageDown);
        }
        ASSERT_GT(form.Text4->verticalScrollBar()->value(), 0) << "the pane did not scroll";
        QTest::mouseClick(form.Label11, Qt::LeftButton); // the exit button
        ASSERT_EQ(harness_->programEnds, 1);
        const std::optional<Shelf::ReadingPosition> kept = KeptPosition();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->chapterAddress, server_.Url("/c/2.html"));
        EXPECT_EQ(kept->chapterPosition, 2);
        EXPECT_EQ(kept->firstCharacter,
                  PlaceOf(form.Text4->toPlainText(), form.Text4->cursorForPosition(QPoint(0, 0)).position()))
            << "counted in characters other than white space";
        EXPECT_GT(kept->firstCharacter, 0);
        EXPECT_TRUE(harness_->shelfMessages.isEmpty()) << harness_->shelfMessages.join(QLatin1Char('\n')).toStdString();
    }

    // Started again, the book's list shows the chapter last read, and opens nothing by itself.
    Form1& form = StartWindow();
    EXPECT_EQ(form.List1->SelectedRow(), 1);
    EXPECT_TRUE(form.List1->viewport()->rect().intersects(form.List1->visualRect(form.List1->model()->index(1, 0))));
    EXPECT_FALSE(form.Text4->toPlainText().contains(Q(Paragraph(2, 1))));

    // With the site gone, a click still tries it, says it failed, then shows the kept text.
    ClickChapter(form, 0);
    ASSERT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(1, 1))));
    server_.Stop();
    ClickChapter(form, 1);
    ASSERT_EQ(harness_->failures.size(), 1);
    const QString shown = form.Text4->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("【以下是 "))) << shown.left(80).toStdString();
    EXPECT_TRUE(shown.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("保存的副本")))
        << shown.left(200).toStdString();
    EXPECT_TRUE(shown.contains(Q(Paragraph(2, 80))));
    // Paragraphs set out anew keep the kept copy in the pane, not the chapter shown before it.
    for (QAction* action : form.actions()) {
        if (action->text() == QStringLiteral("整理段落")) {
            action->trigger();
        }
    }
    EXPECT_TRUE(form.Text4->toPlainText().contains(QStringLiteral("保存的副本")));
    // A chapter never read has no kept copy: only the failure.
    ClickChapter(form, 2);
    EXPECT_EQ(harness_->failures.size(), 2);
    EXPECT_FALSE(form.Text4->toPlainText().contains(Q(Paragraph(3, 1))));
}

} // namespace
