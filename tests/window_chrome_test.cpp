/*
 * Checks the behaviour of the window's frameless surface with the mouse: switching panes, opening
 * the home page, ending the program and the drag strip's anchor. Each test starts its own harness,
 * drives the form, and reads the outcome from the form or from what the harness recorded. No
 * browser has to open for this, as the starts are collected in a list.
 */
#include "tests/support/window_harness.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

bool CatalogueInFront(const Form1& form) {
    const QObjectList& stack = form.children();
    return stack.indexOf(form.Frame5) > stack.indexOf(form.Frame4);
}

TEST(WindowChrome, TabsSwitchThePanesAndRepeatingOneChangesNothing) {
    WindowHarness harness;
    Form1& form = harness.Start();
    QTest::mouseClick(form.Label7, Qt::LeftButton);
    EXPECT_FALSE(CatalogueInFront(form));
    QTest::mouseClick(form.Label7, Qt::LeftButton);
    EXPECT_FALSE(CatalogueInFront(form));
    QTest::mouseClick(form.Label6, Qt::LeftButton);
    EXPECT_TRUE(CatalogueInFront(form));
    QTest::mouseClick(form.Label6, Qt::LeftButton);
    EXPECT_TRUE(CatalogueInFront(form));
}

TEST(WindowChrome, HelpLineStartsTheBrowserWithTheHomePageAlone) {
    WindowHarness harness;
    Form1& form = harness.Start();
    QTest::mouseClick(form.Label4, Qt::LeftButton);
    EXPECT_EQ(harness.browserStarts, QStringList{QStringLiteral("http://home.test/")});
    EXPECT_TRUE(harness.failures.isEmpty());
    EXPECT_TRUE(form.isVisible());
}

TEST(WindowChrome, BrowserThatCannotStartIsReportedAndTheWindowGoesOn) {
    WindowHarness harness;
    // Set before Start so that the window meets a browser start that fails from the beginning.
    harness.browserStarts_ = false;
    Form1& form = harness.Start();
    form.Label4_Click();
    ASSERT_EQ(harness.failures.size(), 1);
    EXPECT_TRUE(harness.failures[0].contains(QStringLiteral("浏览器")));
    EXPECT_TRUE(form.isVisible());
}

TEST(WindowChrome, ExitLabelEndsTheProgram) {
    WindowHarness harness;
    Form1& form = harness.Start();
    QTest::mouseClick(form.Label11, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(harness.programEnds, 1);
}

TEST(WindowChrome, ClicksReachTheControlLyingOnTop) {
    WindowHarness harness;
    Form1& form = harness.Start();
    const auto topAt = [&](QWidget* control) { return form.childAt(control->mapTo(&form, control->rect().center())); };
    EXPECT_EQ(topAt(form.Label11), form.Label11) << "the exit square, not the drag strip";
    EXPECT_EQ(topAt(form.Label4), form.Label4);
    // Label10 covers the banner Label5, so a press on the banner lands on the strip.
    EXPECT_EQ(topAt(form.Label5), form.Label10) << "the banner drags the window";
    EXPECT_EQ(topAt(form.Text2), form.Text2);
    EXPECT_EQ(topAt(form.Command2), form.Command2);
}

// 22.5 becomes 22 and 23.5 becomes 24; rounding halves up would give 23 for the first. Button
// values 2 and 3 must then change neither the position nor the anchor.
TEST(WindowChrome, AnchorRoundsHalvesToEvenAndIgnoresOtherButtons) {
    WindowHarness harness;
    Form1& form = harness.Start();
    form.Label10_MouseMove(0, 22.5f, 23.5f);
    EXPECT_EQ(form.DragAnchor.x, 22);
    EXPECT_EQ(form.DragAnchor.y, 24);
    const QPoint before = form.pos();
    form.Label10_MouseMove(2, 600, 600);
    form.Label10_MouseMove(3, 600, 600);
    EXPECT_EQ(form.pos(), before);
    EXPECT_EQ(form.DragAnchor.x, 22);
    EXPECT_EQ(form.DragAnchor.y, 24);
}

} // namespace
