#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The chapter titles behind the chapter list, one plain string a row. A list widget keeps an item
// object per row, which cost more to make and to delete than the scan that found the titles.
class ChapterTitleModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends the titles as new last rows, in one insertion.
    void Append(QStringList titles);
    void Clear();
    // Empty text for a row that does not exist.
    QString Title(int row) const;

private:
    QStringList titles_;
};
