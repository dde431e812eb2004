#include "tests/support/window_harness.h"
#include "window/widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// On a screen lower than the window the window takes the available height, keeps its width, and the
// layout passes shrink the panes so that the address band still meets the window's bottom edge.
TEST(SmallScreen, TheWindowTakesTheAvailableHeightAndTheBandsStayOnScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(room.height(), TwipsToPixels(11040)) << "the screen is lower than the window";
    WindowHarness harness;
    Form1& form = harness.Start();
    EXPECT_EQ(form.height(), room.height());
    EXPECT_EQ(form.width(), TwipsToPixels(15255));
    EXPECT_GE(form.y(), room.top());
    EXPECT_LE(form.y() + form.height(), room.bottom() + 1);
    EXPECT_EQ(form.Frame7->geometry().bottom(), form.height() - 1) << "the address band meets the bottom edge";
    EXPECT_EQ(form.Frame2->height(),
              form.height() - form.Frame6->height() - form.Frame1->height() - form.Frame7->height());
    EXPECT_EQ(form.List1->geometry().bottom() <= form.Frame4->height(), true);
    if (!qEnvironmentVariableIsEmpty("READER_SHOTS")) {
        form.grab().save(qEnvironmentVariable("READER_SHOTS") + QStringLiteral("/small-screen.png"));
    }
}

} // namespace
