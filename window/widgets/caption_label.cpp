/*
 * Sizes a label in twips and turns mouse events into signals. SetAutoSize, SetRightLimit and
 * SetCaption all end in FitCaption, which does nothing unless auto-sizing is on.
 */
#include "window/widgets/caption_label.h"

#include "window/widgets/twips.h"

#include <QMouseEvent>

#include <algorithm>

static_assert(Qt::LeftButton == 1 && Qt::RightButton == 2 && Qt::MiddleButton == 4,
              "buttons are reported as Qt numbers them");

CaptionLabel::CaptionLabel(QWidget* parent) : QLabel(parent) {}

void CaptionLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    FitCaption();
}

void CaptionLabel::SetRightLimit(float rightTwips) {
    // The label's present left becomes its own left, so call this while it stands there, not after
    // a fit has moved it.
    ownLeft_ = Twips(this).left;
    rightLimit_ = rightTwips;
    FitCaption();
}

void CaptionLabel::SetCaption(const QString& caption) {
    setText(caption);
    FitCaption();
}

void CaptionLabel::FitCaption() {
    if (!autoSize_) {
        return;
    }
    TwipsRect r = Twips(this);
    const QSize hint = sizeHint();
    r.width = PixelsToTwips(hint.width());
    r.height = PixelsToTwips(hint.height());
    // Starts from ownLeft_, so moves do not add up: with own left 1000 and limit 5000, width 4500
    // gives left 500, and width 3000 gives 1000 again.
    if (rightLimit_ > 0) {
        r.left = std::max(0.0F, std::min(ownLeft_, rightLimit_ - r.width));
    }
    SetTwips(this, r);
}

void CaptionLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void CaptionLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before clicked goes out, so a handler that runs an event loop finds no press
    // pending.
    pressed_ = false;
    event->accept();
    if (click) {
        emit clicked();
    }
}

void CaptionLabel::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit mouseMoved((event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)).toInt(),
                    PixelsToTwips(at.x()), PixelsToTwips(at.y()));
    event->accept();
}
