#pragma once

#include "window/store_list.h"
#include "window/widgets/chapter_list_box.h"

#include <QListWidget>

// The selected entry number, -1 when none is selected.
inline int SelectedIndex(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// The entry at a number, empty text for a number that names no entry.
inline QString EntryAt(const QListWidget* list, int index) {
    const QListWidgetItem* item = index >= 0 ? list->item(index) : nullptr;
    return item != nullptr ? item->text() : QString();
}

inline int SelectedIndex(const ChapterListBox* list) { return list->SelectedRow(); }

inline QString EntryAt(const ChapterListBox* list, int index) { return list->text(index); }

inline QString EntryAt(const StoreList* list, int index) { return list->text(index); }
