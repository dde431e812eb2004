#include "tests/support/window_harness.h"
#include "window/widgets/twips.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pointer events as the window system delivers them to the drag strip.
void Move(Form1& form, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(QEvent::MouseMove, at, form.Label10->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(form.Label10, &event);
}

int Px(float twips) { return TwipsToPixels(twips); }

class WindowDrag : public testing::Test {
protected:
    void SetUp() override {
        form_ = &harness_.Start();
        form_->move(100, 100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->pos() == QPoint(100, 100); }));
    }
    WindowHarness harness_;
    Form1* form_ = nullptr;
};

TEST_F(WindowDrag, DragAfterAMoveWithoutButtonFollowsThePointer) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QPoint grip(Px(600), Px(300));
    Move(*form_, grip, Qt::NoButton);
    Move(*form_, grip + QPoint(Px(300), Px(150)), Qt::LeftButton);
    const QPoint moved(100 + Px(300), 100 + Px(150));
    // Qt Test's QTRY macros only print under GoogleTest: the wait is asserted so that it can fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->pos() == moved; })) << form_->pos().x() << ',' << form_->pos().y();
}

TEST_F(WindowDrag, FirstDragWithAnchorAtOriginPutsStripCornerUnderThePointer) {
    const QPoint pointer(Px(900), Px(450));
    Move(*form_, pointer, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->pos() == QPoint(100, 100) + pointer; }))
        << form_->pos().x() << ',' << form_->pos().y();
}

TEST_F(WindowDrag, RightOrSeveralButtonsMoveNothing) {
    Move(*form_, QPoint(Px(600), Px(300)), Qt::NoButton);
    Move(*form_, QPoint(Px(900), Px(600)), Qt::RightButton);
    Move(*form_, QPoint(Px(900), Px(600)), Qt::LeftButton | Qt::RightButton);
    QTest::qWait(100); // a move that should not happen has no condition to wait for
    EXPECT_EQ(form_->pos(), QPoint(100, 100));
    EXPECT_EQ(form_->DragAnchor.x, 600);
    EXPECT_EQ(form_->DragAnchor.y, 300);
}

} // namespace
