/*
 * Converts between twips and pixels and places widgets by twips. SetTwips stores the exact
 * rectangle as a property on the widget and gives the widget rounded pixels; Twips reads that
 * property back, so repeated changes gather no rounding error.
 */
#include "window/widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {
const char* const TwipsProperty = "twips";
} // namespace

float TwipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
    // At 96 dots per inch this is 15 twips to a pixel, also the fallback without a screen or a
    // usable dpi.
    return static_cast<float>(1440.0 / (dpi > 0 ? dpi : 96.0));
}

float PixelsToTwips(double pixels) { return static_cast<float>(pixels) * TwipsPerPixel(); }

int TwipsToPixels(float twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }

TwipsRect Twips(const QWidget* widget) {
    const QVariant stored = widget->property(TwipsProperty);
    if (stored.isValid()) {
        const QRectF r = stored.toRectF();
        return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
                static_cast<float>(r.height())};
    }
    // Only a widget never placed through SetTwips gets here.
    const QRect g = widget->geometry();
    return {PixelsToTwips(g.x()), PixelsToTwips(g.y()), PixelsToTwips(g.width()), PixelsToTwips(g.height())};
}

void SetTwips(QWidget* widget, TwipsRect rect) {
    rect.width = std::max(rect.width, 0.0f);
    rect.height = std::max(rect.height, 0.0f);
    // Stored before setGeometry, so handlers it triggers already read the new rectangle.
    widget->setProperty(TwipsProperty, QRectF(rect.left, rect.top, rect.width, rect.height));
    // At 15 twips per pixel, panes spanning 0 to 22 and 22 to 44 cover pixels 0 to 1 and 1 to 3,
    // with no gap.
    const int left = TwipsToPixels(rect.left);
    const int top = TwipsToPixels(rect.top);
    // Edges are rounded, not sizes, so that panes that meet in twips meet in pixels too.
    widget->setGeometry(left, top, TwipsToPixels(rect.left + rect.width) - left,
                        TwipsToPixels(rect.top + rect.height) - top);
}

namespace {

// The other three parts are written back as read, and SetTwips applies its limit on negative
// sizes.
void SetTwipsPart(QWidget* widget, float TwipsRect::*part, float value) {
    TwipsRect r = Twips(widget);
    r.*part = value;
    SetTwips(widget, r);
}

} // namespace

void SetTwipsLeft(QWidget* widget, float left) { SetTwipsPart(widget, &TwipsRect::left, left); }

void SetTwipsTop(QWidget* widget, float top) { SetTwipsPart(widget, &TwipsRect::top, top); }

void SetTwipsWidth(QWidget* widget, float width) { SetTwipsPart(widget, &TwipsRect::width, width); }

void SetTwipsHeight(QWidget* widget, float height) { SetTwipsPart(widget, &TwipsRect::height, height); }
