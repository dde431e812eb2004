#include "chapter_title_model.h"

#include <utility>

int ChapterTitleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ChapterTitleModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= titles_.size()) {
        return {};
    }
    return titles_.at(index.row());
}

void ChapterTitleModel::Append(QStringList titles) {
    if (titles.isEmpty()) {
        return;
    }
    const int first = static_cast<int>(titles_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(titles.size()) - 1);
    titles_.append(std::move(titles));
    endInsertRows();
}

void ChapterTitleModel::Clear() {
    beginResetModel();
    titles_.clear();
    endResetModel();
}

QString ChapterTitleModel::Title(int row) const {
    return row >= 0 && row < titles_.size() ? titles_.at(row) : QString();
}
