#include "chapter_list_box.h"

namespace {
// Small enough that code run from the event pump sees the list at most this many titles behind.
constexpr int BatchSize = 64;
} // namespace

ChapterListBox::ChapterListBox(QWidget* parent) : RowListView(parent) {
    setModel(&titles_);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ChapterListBox::rowSelectionChanged);
}

void ChapterListBox::clear() { titles_.Clear(); }

void ChapterListBox::setCurrentRow(int row) { setCurrentIndex(titles_.index(row)); }

int ChapterListBox::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ChapterListBox::HoldLayout(bool hold) {
    hold_ = hold;
    if (!hold) {
        CatchUp();
    }
}

void ChapterListBox::AppendEntry(std::u16string_view title) {
    titles_.Append(title);
    if (!hold_ || titles_.Unannounced() >= BatchSize) {
        titles_.Announce();
    }
}

void ChapterListBox::CatchUp() { titles_.Announce(); }
