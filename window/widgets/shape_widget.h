#pragma once

#include <QColor>
#include <QWidget>

// A filled rectangle with a one-pixel outline in the window-text colour. It takes no input, so clicks
// reach whatever lies beneath it.
class ShapeWidget : public QWidget {
public:
    ShapeWidget(QColor fill, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};
