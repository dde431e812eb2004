#pragma once

#include "shelf/update_check.h"

#include <QObject>

#include <functional>
#include <memory>

class Form1;
class ReaderShelf;

// The shelf's check for new chapters in the reader's window: F5, the 书架 tab's "检查更新" (CheckAll)
// and, once the window is up, the check at start-up when the last one is more than an hour old and the
// setting allows it. The window stays live meanwhile; the status line counts the books done and sums
// up at the end.
class ShelfUpdate : public QObject {
    Q_OBJECT
public:
    static constexpr Shelf::Moment DueAfterMs = 60 * 60 * 1000;

    ShelfUpdate(Form1& form, ReaderShelf& shelf);
    ~ShelfUpdate() override;

    // The check of a window.
    static ShelfUpdate& Of(Form1& form);

    // Checks every book on the shelf; nothing while a check runs.
    void CheckAll();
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
    Form1& form_;
    ReaderShelf& shelf_;
    std::unique_ptr<Shelf::UpdateCheck> check_;
};
