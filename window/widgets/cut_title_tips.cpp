/*
 * Answers a tooltip request by measuring the title in the row's font: 196 pixels of text plus the
 * padding overrun a row of 200, so the tip shows.
 */
#include "window/widgets/cut_title_tips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

bool CutTitleTips::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString title = index.data().toString();
    constexpr int TextMargin = 6; // the row's own padding either side of its text
    if (index.isValid() && option.fontMetrics.horizontalAdvance(title) + TextMargin > option.rect.width()) {
        // Given the row's rectangle, Qt hides the tip once the pointer leaves it.
        QToolTip::showText(event->globalPos(), title, view->viewport(), option.rect);
    } else {
        QToolTip::hideText();
    }
    return true;
}
