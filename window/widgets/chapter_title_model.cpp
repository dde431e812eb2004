/*
 * Keeps titles in two stages: Take appends them unseen, and Announce makes them rows. The views
 * know only rows_ of them, and data and Title refuse anything beyond that.
 */
#include "window/widgets/chapter_title_model.h"

int ChapterTitleModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ChapterTitleModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) {
        return {};
    }
    return titles_.At(index.row()).toString();
}

void ChapterTitleModel::Take(std::u16string_view title) { titles_.Append(title); }

void ChapterTitleModel::Announce() {
    const int taken = static_cast<int>(titles_.size());
    if (taken == rows_) {
        return;
    }
    // Both ends are inclusive: with 10 rows and 14 titles taken, rows 10 to 13 are inserted.
    beginInsertRows(QModelIndex(), rows_, taken - 1);
    rows_ = taken;
    endInsertRows();
}

void ChapterTitleModel::Reset() {
    beginResetModel();
    titles_.Clear();
    rows_ = 0;
    endResetModel();
}

QString ChapterTitleModel::Title(int row) const { return row >= 0 && row < rows_ ? titles_.Text(row) : QString(); }
