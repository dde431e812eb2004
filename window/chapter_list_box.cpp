#include "chapter_list_box.h"

#include <algorithm>

ChapterListBox::ChapterListBox(QWidget* parent) : QListWidget(parent) {}

void ChapterListBox::HoldLayout(bool hold) {
    hold_ = hold;
    if (!hold) {
        CatchUp();
    }
}

void ChapterListBox::CatchUp() {
    const int last = std::min(lastPending_, count() - 1);
    if (firstPending_ >= 0 && firstPending_ <= last) {
        QListWidget::rowsInserted(QModelIndex(), firstPending_, last);
    }
    firstPending_ = lastPending_ = -1;
}

void ChapterListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
    if (!hold_) {
        QListWidget::rowsInserted(parent, start, end);
        return;
    }
    firstPending_ = firstPending_ < 0 ? start : std::min(firstPending_, start);
    lastPending_ = std::max(lastPending_, end);
}

void ChapterListBox::reset() {
    firstPending_ = lastPending_ = -1; // the rows they named are gone
    QListWidget::reset();
}
