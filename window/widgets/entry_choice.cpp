#include "window/widgets/entry_choice.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>

EntryChoice::EntryChoice(QAbstractItemView* list) : QObject(list), list_(list) {
    list->viewport()->installEventFilter(this);
    // Selection, not the current row: focus moving into a list makes a row current without the reader
    // choosing it.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        pressMovedSelection_ = true;
        if (list_->selectionModel()->hasSelection()) {
            emit chosen();
        }
    });
    // A click is reported on release. The choice its press made may still be running then: the
    // release can arrive from inside that handler's wait.
    connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!pressMovedSelection_ && list_->selectionModel()->isSelected(index)) {
            emit chosen();
        }
    });
}

bool EntryChoice::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The right button asks for the list's menu, not for an entry: it must not open a chapter or a
        // novel on its way. The menu comes as an event of its own.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            pressMovedSelection_ = false; // seen before the list handles the press and moves its selection
        }
        return false;
    default:
        return false;
    }
}
