#include "window/widgets/banded_scroll_bars.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A pane whose scroll bar is painted in bands shows the very pixels of one painted at once: with the
// handle at the top, across a band's edge and at the bottom, in a bar of several bands and a remainder.
TEST(BandedScrollBars, PaintTheSamePixelsAsTheStyleAtOnce) {
    QPlainTextEdit banded, plain;
    PaintScrollBarInBands(banded);
    QString lines;
    for (int line = 0; line < 300; ++line) {
        lines += QStringLiteral("第%1行\n").arg(line);
    }
    for (QPlainTextEdit* pane : {&banded, &plain}) {
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane->setPlainText(lines);
        pane->resize(300, 433);
        pane->show(); // the scroll bar takes its height as the pane is first shown
    }
    for (const double place : {0.0, 0.37, 1.0}) {
        for (QPlainTextEdit* pane : {&banded, &plain}) {
            QScrollBar* bar = pane->verticalScrollBar();
            bar->setValue(bar->minimum() + static_cast<int>(place * (bar->maximum() - bar->minimum())));
        }
        ASSERT_GT(banded.verticalScrollBar()->height(), 2 * 95);
        EXPECT_EQ(banded.verticalScrollBar()->grab().toImage(), plain.verticalScrollBar()->grab().toImage())
            << "handle at " << place;
    }
}

} // namespace
