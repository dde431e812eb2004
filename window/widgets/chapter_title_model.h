#pragma once

#include "window/widgets/text_column.h"

#include <QAbstractListModel>

#include <string_view>

// The chapter titles behind the chapter list, kept end to end in one column. Titles are taken as they
// are found and reach the views as rows only when announced, so that a fill can hand its views one
// insertion for many titles.
class ChapterTitleModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Takes a title as the next row, still unannounced.
    void Take(std::u16string_view title);
    // Titles taken and not yet rows.
    int Unannounced() const { return static_cast<int>(titles_.size()) - rows_; }
    // Makes every title taken a row, in one insertion.
    void Announce();
    void Reset();
    // Empty text for a row that does not exist.
    QString Title(int row) const;

private:
    TextColumn titles_;
    int rows_ = 0;
};
