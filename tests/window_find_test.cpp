// Finding in the chapter shown: Ctrl+F, typing, Enter, Shift+Enter and Esc on the real controls.
#include "tests/support/window_harness.h"
#include "window/find_bar.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Chinese is typed through an input method, which hands the entry the text it composed.
void TypeThroughInputMethod(QWidget* entry, const QString& text) {
    // A commit string is finished text with no composition pending, so the entry takes it in one
    // step and no key events are involved.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(entry, &commit);
}

class FindingInTheChapter : public testing::Test {
protected:
    // Qt reports a focus widget just for an active window, so the fixture waits for activation
    // before the focus checks below; a fatal failure here makes gtest skip the test body.
    void SetUp() override {
        form_ = &harness_.Start();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_));
        // Three hits: plain, full-width and across a line break.
        form_->Text4->setPlainText(QStringLiteral("第一章\r\n少年ABC走来。\r\n他说：ａｂｃ！\r\n又是少年A\r\nBC。"));
        form_->Text4->setFocus();
        bar_ = form_->findChild<FindBar*>(QStringLiteral("FindBar"));
        ASSERT_NE(bar_, nullptr);
    }

    QString Selected() const { return form_->Text4->textCursor().selectedText(); }
    // The position tells apart hits that read the same, as the two 少年 in the second test do.
    int SelectedAt() const { return form_->Text4->textCursor().selectionStart(); }

    WindowHarness harness_;
    Form1* form_ = nullptr;
    FindBar* bar_ = nullptr;
};

TEST_F(FindingInTheChapter, keysOpenStepAndCloseTheBar) {
    ASSERT_FALSE(bar_->isVisible());
    QTest::keyClick(form_->Text4, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar_->isVisible()) << "Ctrl+F in the reading pane opens the bar";
    EXPECT_EQ(QApplication::focusWidget(), bar_->Entry());

    // Lower-case ASCII has to find the upper-case, the full-width and the broken hit alike, and
    // typing alone must select the first one, before Enter is pressed.
    QTest::keyClicks(bar_->Entry(), QStringLiteral("abc"));
    ASSERT_EQ(bar_->HitCount(), 3);
    EXPECT_EQ(form_->Text4->extraSelections().size(), 3) << "every hit is highlighted";
    EXPECT_EQ(Selected(), QStringLiteral("ABC"));
    const int first = SelectedAt();

    // Each key: where the selection goes and what it holds; a line break inside a hit reads as U+2029.
    const struct {
        Qt::KeyboardModifiers modifiers;
        QString selected;
    } steps[] = {
        {Qt::NoModifier, QStringLiteral("ａｂｃ")},
        {Qt::NoModifier, QStringLiteral("A") + QChar(0x2029) + QStringLiteral("BC")},
        {Qt::NoModifier, QStringLiteral("ABC")}, // past the last hit: the first again
        {Qt::ShiftModifier, QStringLiteral("A") + QChar(0x2029) + QStringLiteral("BC")},
        {Qt::ShiftModifier, QStringLiteral("ａｂｃ")},
    };
    // The steps build on each other. From hit 1 they go to 2, 3, round to 1, back round to 3, then
    // 2, so their order matters.
    for (const auto& step : steps) {
        QTest::keyClick(bar_->Entry(), Qt::Key_Return, step.modifiers);
        EXPECT_EQ(Selected(), step.selected);
    }
    // From hit 2 back to hit 1. Comparing the position proves it is the very hit the search began
    // on, not just one with the same letters.
    QTest::keyClick(bar_->Entry(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(SelectedAt(), first);

    QTest::keyClick(bar_->Entry(), Qt::Key_Escape);
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_TRUE(form_->Text4->extraSelections().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), form_->Text4) << "Esc hands the focus back to the pane";
}

TEST_F(FindingInTheChapter, buttonsStepAndANewChapterIsSearchedAgain) {
    QTest::keyClick(form_->Text4, Qt::Key_F, Qt::ControlModifier);
    TypeThroughInputMethod(bar_->Entry(), QStringLiteral("少年"));
    ASSERT_EQ(bar_->HitCount(), 2);
    const int first = SelectedAt();
    QTest::mouseClick(bar_->findChild<QPushButton*>(QStringLiteral("FindNext")), Qt::LeftButton);
    EXPECT_GT(SelectedAt(), first);
    QTest::mouseClick(bar_->findChild<QPushButton*>(QStringLiteral("FindPrevious")), Qt::LeftButton);
    EXPECT_EQ(SelectedAt(), first);

    // No key follows the new text, so the count of 3 can come just from the bar searching again on
    // its own, before setPlainText returns.
    form_->Text4->setPlainText(QStringLiteral("另一章：少年，少年，少年。"));
    EXPECT_EQ(bar_->HitCount(), 3) << "the open bar searches the chapter now shown";
    // Whether this text joins 少年 in the entry or replaces it, the chapter does not hold the
    // result, so the old highlights must go as well.
    TypeThroughInputMethod(bar_->Entry(), QStringLiteral("不在"));
    EXPECT_EQ(bar_->HitCount(), 0);
    EXPECT_TRUE(form_->Text4->extraSelections().isEmpty());
}

} // namespace
