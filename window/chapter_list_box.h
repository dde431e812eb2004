#pragma once

#include "chapter_title_model.h"
#include "row_list_view.h"

#include <string_view>

// The chapter title list. While a page fills it, new titles reach the view in small batches: one
// insertion per entry would cost more than the scan that found the entry.
class ChapterListBox : public RowListView {
    Q_OBJECT
public:
    explicit ChapterListBox(QWidget* parent);

    int count() const { return titles_.rowCount(); }
    // Empty text for a row that does not exist.
    QString text(int row) const { return titles_.Title(row); }
    void clear();
    void setCurrentRow(int row);
    // The selected row, -1 when none is.
    int SelectedRow() const;

    void HoldLayout(bool hold);
    // Appends a title as the new last entry; while held it reaches the view with its batch.
    void AppendEntry(std::u16string_view title);
    // Hands the titles still held to the view.
    void CatchUp();

signals:
    void rowSelectionChanged();

private:
    ChapterTitleModel titles_;
    bool hold_ = false;
};
