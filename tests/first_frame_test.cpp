#include "window/first_frame.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The step waits for the first paint, runs once after it, and not for the paints that follow.
TEST(FirstFrame, StepRunsOnceAfterTheFirstPaint) {
    QWidget window;
    QObject context;
    int runs = 0;
    AfterFirstFrame(window, context, [&runs] { ++runs; });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

// A step whose context is gone by the first paint does not run.
TEST(FirstFrame, StepOfAContextGoneDoesNotRun) {
    QWidget window;
    bool ran = false;
    {
        QObject context;
        AfterFirstFrame(window, context, [&ran] { ran = true; });
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
