/*
 * Checks the window's geometry against exact numbers in twips: after start-up, after a change of
 * height or width, after a repeated layout pass, and at a size too small for the contents. The
 * tests change the window, let Qt deliver the resize events, and then measure the controls. The
 * expected heights follow one sum: a pane is 2510 twips lower than the window, and a list or the
 * text 50 lower than its pane.
 */
#include "tests/support/window_harness.h"
#include "window/widgets/twips.h"

#include <gtest/gtest.h>

namespace {

// The width is passed on unchanged, so the rule that undoes width changes stays out of play.
void ResizeToTwips(Form1& form, float heightTwips) {
    form.resize(form.width(), TwipsToPixels(heightTwips));
    QCoreApplication::processEvents();
}

TEST(WindowLayout, WorkedExampleAfterStartUp) {
    WindowHarness harness;
    Form1& form = harness.Make();
    // Loading by hand, before show, lets the first layout pass be measured apart from the one that
    // showing brings.
    form.Form_Load();
    EXPECT_EQ(Twips(form.Text4).width, 11680) << "the load pass leaves 80 twips";
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(PixelsToTwips(form.width()), 15255);
    EXPECT_EQ(PixelsToTwips(form.height()), 11040);
    EXPECT_EQ(Twips(form.Frame2).left, 3495);
    EXPECT_EQ(Twips(form.Frame2).width, 11760);
    for (QWidget* pane :
         {static_cast<QWidget*>(form.Frame2), static_cast<QWidget*>(form.Frame5), static_cast<QWidget*>(form.Frame4)}) {
        EXPECT_EQ(Twips(pane).height, 8530) << pane->objectName().toStdString();
    }
    EXPECT_EQ(Twips(form.List1).height, 8480);
    EXPECT_EQ(Twips(form.List3).height, 8480);
    EXPECT_EQ(Twips(form.Text4).height, 8480);
    // The frame is 11760 wide: loading leaves 80 beside the text, and the pass after showing
    // leaves 100.
    EXPECT_EQ(Twips(form.Text4).width, 11660);
    EXPECT_EQ(Twips(form.Frame7).top, 10440);
    EXPECT_EQ(Twips(form.Frame7).top + Twips(form.Frame7).height, 11040) << "address band meets the bottom edge";
}

TEST(WindowLayout, HeightChangeMovesPanesAndListsButNotTheAddressBand) {
    WindowHarness harness;
    Form1& form = harness.Start();
    // 1500 twips more than the usual 11040, so the panes grow from 8530 to 10030 and the lists
    // from 8480 to 9980.
    ResizeToTwips(form, 12540);
    EXPECT_EQ(Twips(form.Frame2).height, 10030);
    EXPECT_EQ(Twips(form.Frame5).height, 10030);
    EXPECT_EQ(Twips(form.Frame4).height, 10030);
    EXPECT_EQ(Twips(form.List1).height, 9980);
    EXPECT_EQ(Twips(form.Text4).height, 9980);
    EXPECT_EQ(Twips(form.Frame7).top, 10440);
}

TEST(WindowLayout, WidthChangeIsUndone) {
    WindowHarness harness;
    Form1& form = harness.Start();
    form.resize(form.width() + 200, form.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(PixelsToTwips(form.width()), 15255);
}

TEST(WindowLayout, RepeatedPassAtSameSizeChangesNothing) {
    WindowHarness harness;
    Form1& form = harness.Start();
    const TwipsRect before = Twips(form.Text4);
    // Run by hand with no change of size, this would reveal a pass that works from its own last
    // result and shrinks the text each time.
    form.Form_Resize();
    const TwipsRect after = Twips(form.Text4);
    EXPECT_EQ(before.width, after.width);
    EXPECT_EQ(before.height, after.height);
}

TEST(WindowLayout, WindowTooSmallForItsBandsOrMinimizedNeverFails) {
    WindowHarness harness;
    Form1& form = harness.Start();
    // 2000 - 2510 would be -510, so the heights have to stop at 0.
    ResizeToTwips(form, 2000);
    EXPECT_EQ(Twips(form.Frame2).height, 0);
    EXPECT_EQ(Twips(form.List1).height, 0);
    EXPECT_EQ(Twips(form.Text4).height, 0);
    EXPECT_GE(form.Frame2->height(), 0);
    form.showMinimized();
    QCoreApplication::processEvents();
    form.Form_Resize();
    form.showNormal();
    // Back at the usual height the panes must return to 8530, which shows that nothing was lost
    // while they stood at 0.
    ResizeToTwips(form, 11040);
    EXPECT_EQ(Twips(form.Frame2).height, 8530);
    EXPECT_TRUE(harness.failures.isEmpty());
}

} // namespace
