#pragma once

#include <QListWidget>

// The chapter title list. While a page fills it, the view's layout of new rows can be held back and
// caught up once a frame: a list view lays out all its rows again after every insertion, which makes
// an entry-by-entry fill quadratic. The rows themselves are appended at once.
class ChapterListBox : public QListWidget {
public:
    explicit ChapterListBox(QWidget* parent);

    void HoldLayout(bool hold);
    // Lays out the rows appended while held.
    void CatchUp();

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;

private:
    bool hold_ = false;
    int firstPending_ = -1;
    int lastPending_ = -1;
};
