#pragma once

#include "chapter_title_model.h"

#include <QListView>
#include <QStringList>

// The chapter title list. While a page fills it, new titles are handed to the view in small batches
// and the view lays out its new rows once a frame: a list view lays out all its rows again after
// every insertion, which makes an entry-by-entry fill quadratic, and one insertion per entry costs
// more than the scan that found the entry.
class ChapterListBox : public QListView {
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
    void AppendEntry(QString title);
    // Hands the pending titles to the view and lays out the rows appended while held.
    void CatchUp();

signals:
    void rowSelectionChanged();

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;

private:
    void FlushPending();

    ChapterTitleModel titles_;
    bool hold_ = false;
    QStringList pending_;
    int firstPending_ = -1;
    int lastPending_ = -1;
};
