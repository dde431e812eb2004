#pragma once

#include <QStyledItemDelegate>

// A list's rows as usual, and a title its row cuts off shown whole as a tooltip beside the pointer;
// a title that fits needs none.
class CutTitleTips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
