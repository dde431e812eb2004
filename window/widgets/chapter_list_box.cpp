#include "chapter_list_box.h"

#include <algorithm>
#include <utility>

namespace {
// Small enough that code run from the event pump sees the list at most this many titles behind.
constexpr qsizetype BatchSize = 64;
} // namespace

ChapterListBox::ChapterListBox(QWidget* parent) : QListView(parent) {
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

void ChapterListBox::AppendEntry(QString title) {
    if (!hold_) {
        titles_.Append(QStringList{std::move(title)});
        return;
    }
    pending_.append(std::move(title));
    if (pending_.size() >= BatchSize) {
        FlushPending();
    }
}

void ChapterListBox::FlushPending() {
    if (!pending_.isEmpty()) {
        titles_.Append(std::move(pending_));
        pending_.clear(); // whatever a move leaves behind
        pending_.reserve(BatchSize);
    }
}

void ChapterListBox::CatchUp() {
    FlushPending();
    const int last = std::min(lastPending_, count() - 1);
    if (firstPending_ >= 0 && firstPending_ <= last) {
        QListView::rowsInserted(QModelIndex(), firstPending_, last);
    }
    firstPending_ = lastPending_ = -1;
}

void ChapterListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
    if (!hold_) {
        QListView::rowsInserted(parent, start, end);
        return;
    }
    firstPending_ = firstPending_ < 0 ? start : std::min(firstPending_, start);
    lastPending_ = std::max(lastPending_, end);
}

void ChapterListBox::reset() {
    // The list was emptied: titles and rows still pending belonged to the index that is gone.
    pending_.clear();
    firstPending_ = lastPending_ = -1;
    QListView::reset();
}
