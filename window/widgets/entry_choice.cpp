#include "entry_choice.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>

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
    if (event->type() == QEvent::MouseButtonPress) {
        pressMovedSelection_ = false; // seen before the list handles the press and moves its selection
    }
    return false;
}
