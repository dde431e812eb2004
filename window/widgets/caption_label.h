#pragma once

#include <QLabel>

// A label that reports clicks and every mouse movement over it, and can size itself to its caption.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget* parent);

    // The label keeps its left and top edges and grows or shrinks to the right with its caption.
    void SetAutoSize(bool on);
    // A caption too wide for the room up to rightTwips moves the label left, so that it ends there and
    // shows whole, rather than running out of its box; a shorter one goes back to the label's own left.
    void SetRightLimit(float rightTwips);
    void SetCaption(const QString& caption);
    QString Caption() const { return text(); }

signals:
    void clicked();
    // Pointer position in twips from the label's top-left corner, and the pressed buttons with
    // left = 1, right = 2, middle = 4 (Qt's own numbers).
    void mouseMoved(int buttons, float x, float y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void FitCaption();

    bool autoSize_ = false;
    float ownLeft_ = 0;
    float rightLimit_ = 0; // none
    bool pressed_ = false;
};
