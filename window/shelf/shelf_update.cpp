/*
 * Feeds books to one UpdateCheck at a time and turns its callbacks into status-line text, signals
 * and new rows in the chapter lists. CheckAll, CheckBook and CheckOpenedBook get their check from
 * Running(Said), which builds one when none is running, and then start it or add their book to it.
 * Results come back through OnChanged, which hands a book that has left the Checking state to
 * BookDone, and through OnFinished, which sums up. said_ decides how much of this reaches the
 * status line; opened_ names the book whose result is told by itself.
 */
#include "window/shelf/shelf_update.h"

#include "parsing/failure.h"
#include "sites/site_policy.h"
#include "window/form1.h"
#include "window/shelf/reader_shelf.h"

#include <QShortcut>

#include <algorithm>
#include <unordered_set>

ShelfUpdate::ShelfUpdate(Form1& form, ReaderShelf& shelf) : QObject(&form), form_(form), shelf_(shelf) {
    setObjectName(QStringLiteral("ShelfUpdate"));
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), &form);
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, &ShelfUpdate::CheckAll);
}

ShelfUpdate::~ShelfUpdate() {
    // while the engine their transfers run on is still there
    check_.reset();
    previous_.reset();
}

ShelfUpdate& ShelfUpdate::Of(Form1& form) {
    // The empty name matches a child of any name, so the type alone picks it out. The result is
    // dereferenced untested: the form must already own its ShelfUpdate.
    return *form.findChild<ShelfUpdate*>(QString(), Qt::FindDirectChildrenOnly);
}

Shelf::UpdateCheck* ShelfUpdate::Running(Said said) {
    if (!Running()) {
        Shelf::UpdateCheckOptions options;
        const std::vector<Sites::PageLayout>& layouts = form_.Layouts();
        // The lookup keeps a reference to the layouts, not a copy, so they have to outlive the
        // check.
        options.sitePolicy = [&layouts](std::u16string_view host) { return Sites::PolicyForHost(layouts, host); };
        options.blockPhrases = form_.Settings().blockPhrases;
        // The check before may be the one whose callback asks for this one: it goes with the next.
        previous_ = std::move(check_);
        // A new check starts silent; from here on said_ only rises, at the end of this method.
        said_ = Said::Nothing;
        try {
            check_ = std::make_unique<Shelf::UpdateCheck>(shelf_.Store(), form_.Network(), layouts, options);
        } catch (const Failure&) {
            return nullptr; // the shelf said once why it cannot be read
        }
        Shelf::UpdateCheck& check = *check_;
        // Both callbacks use the check they were set on, not check_, which may point to a newer
        // one by the time they run.
        check.OnChanged([this, &check](const Shelf::BookCheck& book) {
            if (said_ != Said::Nothing) {
                form_.Label2->SetCaption(QString::fromStdString(Shelf::CheckProgressText(check.Done(), check.Total())));
            }
            // Comes before the signal, so that whoever handles bookChecked finds the lists already
            // extended.
            if (book.state != Shelf::CheckState::Checking) {
                BookDone(book);
            }
            emit bookChecked(book, check.Done(), check.Total());
        });
        check.OnFinished([this, &check] {
            const std::vector<Shelf::BookCheck>& books = check.Books();
            // The one-book wording needs exactly one book: if a second was added while the check
            // ran, the shelf summary is shown instead.
            const QString summary =
                QString::fromStdString(said_ == Said::OneBook && books.size() == 1 ? Shelf::BookCheckText(books[0])
                                                                                   : Shelf::CheckSummaryText(books));
            if (said_ != Said::Nothing) {
                form_.Label2->SetCaption(summary);
            }
            emit finished(summary);
        });
    }
    // The order of the enumerators matters here: a book opened during an F5 check asks for
    // Nothing, but max keeps Shelf, so the count goes on.
    said_ = std::max(said_, said);
    return check_.get();
}

void ShelfUpdate::CheckAll() {
    try {
        if (Shelf::UpdateCheck* check = Running(Said::Shelf)) {
            check->Start();
        }
    } catch (const Failure&) {
        // a shelf that cannot be read: said once by the shelf itself
    }
}

void ShelfUpdate::CheckBook(Shelf::BookId book) {
    try {
        if (Shelf::UpdateCheck* check = Running(Said::OneBook)) {
            check->Add(book);
        }
    } catch (const Failure&) {
    }
}

void ShelfUpdate::CheckOpenedBook(Shelf::BookId book) {
    // Set before Add, so that a result delivered from within Add is still recognised. A book
    // opened later replaces this one.
    opened_ = book;
    try {
        if (Shelf::UpdateCheck* check = Running(Said::Nothing)) {
            check->Add(book);
        }
    } catch (const Failure&) {
    }
}

void ShelfUpdate::BookDone(const Shelf::BookCheck& book) {
    // Runs for each finished book, since a shelf check may also reach the one the lists hold.
    const bool listed = AppendToListedBook(book);
    if (book.book != opened_) {
        return;
    }
    // Cleared so that the result is told once; 0 means no book is waited for.
    opened_ = 0;
    if (!listed || said_ != Said::Nothing) {
        return; // the lists hold another book by now, or the line counts the check
    }
    const QString said = QString::fromStdString(Shelf::CheckRowText(book));
    switch (book.state) {
    case Shelf::CheckState::Updated:
        form_.Label2->SetCaption(QStringLiteral("书架：目录已更新，") + said);
        break;
    case Shelf::CheckState::Unchanged:
        form_.Label2->SetCaption(QStringLiteral("书架：目录已是最新的"));
        break;
    default:
        form_.Label2->SetCaption(QStringLiteral("书架：显示的是保存的目录，可能不是最新的（") + said +
                                 QStringLiteral("）"));
        break;
    }
}

// The result says whether the lists hold this book, not whether rows were added: an unchanged book
// gives true with nothing appended.
bool ShelfUpdate::AppendToListedBook(const Shelf::BookCheck& book) {
    const Form1::Book& listed = form_.ListedBook();
    if (!listed.complete) {
        return false;
    }
    try {
        Shelf::Store& store = shelf_.Store();
        // FindBook gives an optional; an empty one equals no id, so a listed book the shelf
        // doesn't keep ends here too.
        if (store.FindBook(listed.indexAddress.toStdString()) != book.book) {
            return false;
        }
        if (book.state != Shelf::CheckState::Updated) {
            return true;
        }
        std::unordered_set<std::string> shown;
        for (int row = 0; row < form_.List2->count(); ++row) {
            shown.insert(QString::fromStdU16String(form_.ChapterAddress(row)).toStdString());
        }
        // Behind the ones listed, in the order of the new list; the rows listed stay, and so does the choice.
        QStringList titles;
        QStringList addresses;
        for (const Shelf::ListedChapter& chapter : store.ChapterList(book.book)) {
            // Compared by address, so a chapter that was only renamed is not added twice. With a,
            // b, c listed and a, b, x, c, d kept, x and d are appended.
            if (!shown.contains(chapter.address)) {
                titles.append(QString::fromStdString(chapter.title));
                addresses.append(QString::fromStdString(chapter.address));
            }
        }
        form_.AppendListedChapters(titles, addresses);
    } catch (const Failure&) {
        return false;
    }
    return true;
}

void ShelfUpdate::CheckIfDue() {
    if (!form_.Settings().Flag(Setting::CheckShelfAtStart)) {
        return;
    }
    std::optional<Shelf::Moment> last;
    bool any = false;
    try {
        Shelf::Store& store = shelf_.Store();
        for (const Shelf::ShelfBook& book : store.Books()) {
            any = true;
            if (book.lastChecked) {
                // The latest check of any book counts, so one book never checked doesn't make the
                // shelf due if another was checked lately.
                last = std::max(last.value_or(*book.lastChecked), *book.lastChecked);
            }
        }
        // An empty shelf starts nothing, and a shelf with no check on record is due at once.
        // Otherwise the limit is 3,600,000 ms: 61 minutes starts a check, exactly 60 does not.
        if (any && (!last || store.clock() - *last > DueAfterMs)) {
            CheckAll();
        }
    } catch (const Failure&) {
    }
}
