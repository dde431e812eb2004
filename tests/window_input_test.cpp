// What the reader's own clicks and keys do: real events on the real controls.
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace SamplePages;

// A left click on the row as the reader sees it.
void ClickRow(QAbstractItemView* list, int row) {
    const QRect place = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(place.isValid()) << "row " << row << " is not on screen";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
}

class Choosing : public testing::Test {
protected:
    void SetUp() override {
        server_.Serve("/index/three.html", TableIndexPage(3, "/c/"));
        for (int chapter = 1; chapter <= 3; ++chapter) {
            server_.Serve("/c/" + std::to_string(chapter) + ".html", BookConChapterPage(chapter, 2, "水印"));
        }
        server_.Serve("/showchapter/91736.html", TableIndexPage(2, "/c/"));
        server_.Serve("/showchapter/230648.html", TableIndexPage(3, "/c/"));
        server_.Serve("/index/one-held.html", TableIndexPage(1, "/held/"));
        heldChapter_ = &server_.ServeHeld("/held/1.html", BookConChapterPage(1, 2, "水印"));
        server_.Start();
        ReaderSettings settings = WindowHarness::TestSettings();
        settings.Set(Setting::FirstSiteHost, QStringLiteral("127.0.0.1:%1").arg(server_.Port()));
        form_ = &harness_.Start(settings);
    }

    LoopbackServer server_;
    Latch* heldChapter_ = nullptr;
    WindowHarness harness_;
    Form1* form_ = nullptr;
};

TEST_F(Choosing, AClickOnTheSelectedChapterOpensItAgainAndEveryOtherChoiceOnce) {
    form_->Text2->setText(Q(server_.Url("/index/three.html")));
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 3);
    QCoreApplication::processEvents(); // the rows are laid out and on screen

    ClickRow(form_->List1, 0);
    EXPECT_EQ(server_.RequestsFor("/c/1.html"), 1) << "a click that selects opens the chapter once";
    ClickRow(form_->List1, 0);
    EXPECT_EQ(server_.RequestsFor("/c/1.html"), 2) << "a click on the selected chapter opens it again";
    QTest::keyClick(form_->List1, Qt::Key_Down);
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 1) << "a key that moves the selection opens the chapter once";
    ClickRow(form_->List1, 1);
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 2);
    QTest::mouseDClick(form_->List1->viewport(), Qt::LeftButton, {},
                       form_->List1->visualRect(form_->List1->model()->index(2, 0)).center());
    EXPECT_EQ(server_.RequestsFor("/c/3.html"), 1) << "a double click is one choice";
    EXPECT_EQ(server_.RequestsFor("/c/1.html"), 2);
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(ChapterTitle(3))));
    EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(u'\n').toStdString();
}

TEST_F(Choosing, ARightClickOpensNeitherAChapterNorANovel) {
    form_->Text2->setText(Q(server_.Url("/index/three.html")));
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 3);
    QCoreApplication::processEvents();
    const QPoint row = form_->List1->visualRect(form_->List1->model()->index(1, 0)).center();
    QTest::mouseClick(form_->List1->viewport(), Qt::RightButton, {}, row);
    QTest::mouseDClick(form_->List1->viewport(), Qt::RightButton, {}, row);
    EXPECT_EQ(form_->List1->SelectedRow(), -1);
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 0) << "the right button is for the list's menu";

    form_->Label6_Click();
    const QPoint novel = form_->List3->visualRect(form_->List3->model()->index(0, 0)).center();
    QTest::mouseClick(form_->List3->viewport(), Qt::RightButton, {}, novel);
    EXPECT_TRUE(form_->List3->selectedItems().isEmpty());
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 0);
    form_->Label7_Click();
    ClickRow(form_->List1, 1); // the left button still opens
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 1);
}

TEST_F(Choosing, AClickReleasedWhileItsChapterLoadsIsOneChoice) {
    form_->Text2->setText(Q(server_.Url("/index/one-held.html")));
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 1);
    QCoreApplication::processEvents();
    const QPoint row = form_->List1->visualRect(form_->List1->model()->index(0, 0)).center();
    // The press selects the chapter and its page is held back; the button comes up meanwhile.
    WhileHeld(form_, *heldChapter_, [&] {
        QTest::mouseRelease(form_->List1->viewport(), Qt::LeftButton, {}, row);
        return true;
    });
    QTest::mousePress(form_->List1->viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(server_.RequestsFor("/held/1.html"), 1);
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(ChapterTitle(1))));
}

TEST_F(Choosing, AClickOnTheSelectedNovelOpensItsIndexAgain) {
    ClickRow(form_->List3, 0);
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 1);
    EXPECT_EQ(form_->List1->count(), 2);

    form_->Text2->setText(Q(server_.Url("/index/three.html"))); // the reader typed another address,
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 3);
    QTest::mouseClick(form_->Label6, Qt::LeftButton); // went back to the novel list
    ClickRow(form_->List3, 0);                        // and picks the same novel again
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 2);
    EXPECT_EQ(form_->List1->count(), 2);
    EXPECT_EQ(form_->Text2->text(), Q(server_.Url("/showchapter/91736.html")));

    QTest::mouseClick(form_->Label6, Qt::LeftButton);
    QTest::keyClick(form_->List3, Qt::Key_Down);
    EXPECT_EQ(server_.RequestsFor("/showchapter/230648.html"), 1);
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 2);
    EXPECT_EQ(form_->List1->count(), 3);
}

TEST(Keys, TabFromTheReadingPaneWalksTheTabOrderAndNeverTypesATab) {
    WindowHarness harness;
    Form1& form = harness.Start();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(QApplication::focusWidget(), form.Text4);
    const QString text = form.Text4->toPlainText();
    const QWidget* stops[] = {form.List1, form.List3, form.TextA, form.Text2, form.Command2, form.Text5};
    for (const QWidget* next : stops) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << "Tab went to " << QApplication::focusWidget()->objectName().toStdString() << ", not to "
            << next->objectName().toStdString();
    }
    EXPECT_EQ(form.Text4->toPlainText(), text);
    EXPECT_TRUE(harness.failures.isEmpty()) << "moving through the lists opened nothing";
    QTest::keyClick(form.Text4, Qt::Key_Tab); // also with the caret inside the text
    EXPECT_EQ(form.Text4->toPlainText(), text);
}

} // namespace
