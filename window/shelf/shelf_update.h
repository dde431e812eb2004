#pragma once

#include "shelf/update_check.h"

#include <QObject>

#include <functional>
#include <memory>

class Form1;
class ReaderShelf;

// The shelf's check for new chapters in the reader's window: F5 and, once the window is up, the check at
// start-up when the last one is more than an hour old and the setting allows it (CheckAll); the 书架 tab's
// "检查更新" for one book (CheckBook); and the book just listed from the shelf (CheckOpenedBook). One
// check runs at a time and takes in the books asked for while it runs. The window stays live meanwhile;
// the status line counts the books done and sums up at the end. New chapters of the book the lists hold
// are added to the end of the lists.
class ShelfUpdate : public QObject {
    Q_OBJECT
public:
    static constexpr Shelf::Moment DueAfterMs = 60 * 60 * 1000;

    ShelfUpdate(Form1& form, ReaderShelf& shelf);
    ~ShelfUpdate() override;

    // The check of a window.
    static ShelfUpdate& Of(Form1& form);

    // Checks every book on the shelf.
    void CheckAll();
    // Checks one book; the status line ends with what the check found of it.
    void CheckBook(Shelf::BookId book);
    // Checks the book whose kept list the window has just listed, without counting in the status line:
    // the line says what the check found once it is done.
    void CheckOpenedBook(Shelf::BookId book);
    // The start-up check: CheckAll when the setting allows it and no book was checked in the last hour.
    void CheckIfDue();
    bool Running() const { return check_ && check_->Running(); }
    // The check running or run last; nullptr before the first.
    const Shelf::UpdateCheck* LastCheck() const { return check_.get(); }

signals:
    // A book's check began or ended, with "done/total" as it stands then.
    void bookChecked(const Shelf::BookCheck& book, int done, int total);
    void finished(const QString& summary);

private:
    // What the status line says of the check running.
    enum class Said { Nothing, OneBook, Shelf };

    // The check running, or a new one; nullptr when the shelf cannot be read.
    Shelf::UpdateCheck* Running(Said said);
    void BookDone(const Shelf::BookCheck& book);
    // Adds the chapters the check found behind the ones listed, when the lists hold this book.
    bool AppendToListedBook(const Shelf::BookCheck& book);

    Form1& form_;
    ReaderShelf& shelf_;
    std::unique_ptr<Shelf::UpdateCheck> check_;
    std::unique_ptr<Shelf::UpdateCheck> previous_; // done with, kept until the next one begins
    Said said_ = Said::Nothing;
    Shelf::BookId opened_ = 0; // the book listed from the shelf whose check the status line waits for
};
