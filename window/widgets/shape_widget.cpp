/*
 * Paints the fill first and the outline over its edge.
 */
#include "window/widgets/shape_widget.h"

#include <QPainter>

ShapeWidget::ShapeWidget(QColor fill, QWidget* parent) : QWidget(parent), fill_(fill) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    // The outline reaches one pixel beyond the given size, so shrinking keeps it inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
