/*
 * Gives a scroll bar a proxy style that keeps each fill below the raster engine's sharing
 * threshold. A bar taller than one band is drawn several times, each time into a strip that shows
 * only its own rows, and the strips are copied to the real painter.
 */
#include "window/widgets/banded_scroll_bars.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComplex>

#include <algorithm>

namespace {

// The raster engine shares a fill out once it spans 96 device rows.
constexpr double UnsharedRows = 95;

// The application's style, with a tall scroll bar drawn one band of rows at a time.
class BandedScrollBarStyle : public QProxyStyle {
public:
    // The bar is made the owner because QWidget::setStyle takes no ownership.
    explicit BandedScrollBarStyle(QObject* owner) { setParent(owner); }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        // The threshold counts device rows, so the band shrinks as the ratio grows: 95 rows at
        // 1.0, 63 at 1.5, 47 at 2.0.
        const int band = std::max(1, static_cast<int>(UnsharedRows / std::max(1.0, ratio)));
        const QRect area = option->rect;
        if (control != CC_ScrollBar || area.height() <= band) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        for (int top = area.top(); top <= area.bottom(); top += band) {
            // The last band takes what is left: 200 rows at ratio 1.0 go as 95, 95 and 10.
            const int rows = std::min(band, area.bottom() + 1 - top);
            QImage strip(QSize(area.width(), rows) * ratio, QImage::Format_ARGB32_Premultiplied);
            strip.setDevicePixelRatio(ratio);
            strip.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the strip is copied.
                QPainter stripPainter(&strip);
                stripPainter.setRenderHints(painter->renderHints());
                stripPainter.translate(-area.left(), -top);
                QProxyStyle::drawComplexControl(control, option, &stripPainter, widget);
            }
            painter->drawImage(QPoint(area.left(), top), strip);
        }
    }
};

} // namespace

void PaintScrollBarInBands(QAbstractScrollArea& area) {
    QScrollBar* bar = area.verticalScrollBar();
    bar->setStyle(new BandedScrollBarStyle(bar));
}
