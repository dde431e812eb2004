#pragma once

#include "shelf/store.h"
#include "shelf/update_check.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class Form1;
class QMenu;
class QWidget;
class ReaderShelf;

// The shelf tab's pane: the books kept on the shelf, the most recently read first, each row saying where
// the reader is in it and, after a check, how many chapters are new. A book opens from its kept chapter
// list without the network, at the chapter and the place last read; its context menu also checks it,
// downloads it whole, removes it or searches the shelf.
class ShelfTab : public QObject {
    Q_OBJECT
public:
    ShelfTab(Form1& form, ReaderShelf& shelf);

    // The shelf tab of a window.
    static ShelfTab& Of(Form1& form);

    // Replaceable, so that a test never blocks on a message box: true for yes.
    std::function<bool(QWidget* parent, const QString& question)> confirm;
    // Checks one book for new chapters; empty while the reader has no check to run.
    std::function<void(Shelf::BookId book)> checkBook;
    // Runs once a book's kept list is listed, so that its index is checked for new chapters.
    std::function<void(Shelf::BookId book)> bookOpened;
    // The row menu's 下载全书…, once the book is listed: the window's whole-book download.
    std::function<void()> downloadListedBook;
    // The row menu's 搜索书架…: the shelf search, for the row's book (none: the whole shelf).
    std::function<void(Shelf::Store& store, std::optional<Shelf::BookId> book, const QString& title)> searchShelf;

    // Reads the shelf again into the list.
    void Refresh();
    // What a check found, shown in the rows from now on.
    void ShowCheck(const Shelf::BookCheck& check);
    // Opens the book of a row of the list.
    void Open(int row);
    QMenu* RowMenu() const { return menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString RowText(const Shelf::ShelfBook& book) const;
    // Runs a step on the store; a failure is said and the step is given up.
    bool Use(const std::function<void(Shelf::Store& store)>& step);
    // Scrolls the reading pane to a place kept (reading_place.h).
    void RestorePlace(std::int64_t place);
    void Remove(int row);
    void Search(int row);

    QObject* pane_ = nullptr; // the shelf pane this watches
    Form1& form_;
    ReaderShelf& shelf_;
    QMenu* menu_;
    int menuRow_ = -1;
    std::vector<Shelf::ShelfBook> books_; // the list's rows
    std::map<Shelf::BookId, Shelf::BookCheck> checks_;
};
