#include "caption_label.h"

#include "twips.h"

#include <QMouseEvent>

namespace {

int ButtonMask(Qt::MouseButtons buttons) {
    int mask = 0;
    if (buttons & Qt::LeftButton) {
        mask |= 1;
    }
    if (buttons & Qt::RightButton) {
        mask |= 2;
    }
    if (buttons & Qt::MiddleButton) {
        mask |= 4;
    }
    return mask;
}

} // namespace

CaptionLabel::CaptionLabel(QWidget* parent) : QLabel(parent) {}

void CaptionLabel::SetAutoSize(bool on) {
    autoSize_ = on;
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
    SetTwips(this, r);
}

void CaptionLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void CaptionLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) {
        emit clicked();
    }
}

void CaptionLabel::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    emit mouseMoved(ButtonMask(event->buttons()), PixelsToTwips(at.x()), PixelsToTwips(at.y()));
    event->accept();
}
