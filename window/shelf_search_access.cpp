/*
 * Ties Ctrl+Shift+F to the search window and leads a chosen hit back into the reading pane. The
 * shortcut and OpenShelfSearch both end in ShowSearchWindow, which finds or makes the window and
 * starts it over one book or the whole shelf. The shortcut asks for the store and the listed book
 * each time it fires, so the scope offered follows what the window lists at that moment.
 */
#include "window/shelf_search_access.h"

#include "window/find_bar.h"
#include "window/form1.h"
#include "window/search_upkeep.h"
#include "window/shelf/reader_shelf.h"
#include "window/shelf_search_window.h"

#include <QShortcut>

namespace {

// The window's one search window, made at its first use; upkeep, when there is one, shows it how far
// the index has come.
void ShowSearchWindow(Form1& form, SearchUpkeep* upkeep, Shelf::Store& kept,
                      const std::optional<ListedShelfBook>& book) {
    // Found by the object name that the ShelfSearchWindow constructor sets; the two strings must
    // stay equal, or each call would make another window.
    auto* window = form.findChild<ShelfSearchWindow*>(QStringLiteral("ShelfSearchWindow"));
    if (window == nullptr) {
        // The store is bound here once and ignored on later calls, so callers for the same form
        // must pass the same store, and it must outlive the window.
        window = new ShelfSearchWindow(
            kept,
            [&form, &kept](const Shelf::KeptTextHit& hit, const QString& query) {
                const std::optional<Shelf::KeptText> text =
                    kept.ChapterText(hit.book, hit.position, hit.chapterAddress);
                if (!text) {
                    return; // removed since the search found it
                }
                const QString title = QString::fromStdString(hit.chapterTitle);
                // The chapter has to be in the pane before the find bar opens, because the hit's
                // ordinal is looked up in the text shown.
                form.ShowKeptChapter(title.isEmpty() ? QStringLiteral("第%1章").arg(hit.position) : title,
                                     QString::fromStdString(hit.chapterAddress), QString::fromStdString(text->text),
                                     text->suspect ? QString::fromStdString(text->suspectReason) : QString());
                form.activateWindow();
                form.findChild<FindBar*>(QStringLiteral("FindBar"))->OpenAt(query, hit.ordinal);
            },
            &form);
        if (upkeep != nullptr) {
            QObject::connect(upkeep, &SearchUpkeep::progressed, window,
                             [window](const Shelf::SearchIndexing::Progress& progress) {
                                 window->ShowIndexing(progress.indexed, progress.total);
                             });
            // Shown at once as well, since a window made after the last progress signal would
            // otherwise have no figures.
            window->ShowIndexing(upkeep->Progress().indexed, upkeep->Progress().total);
        }
    }
    window->Start(book ? std::optional<Shelf::BookId>(book->id) : std::nullopt, book ? book->title : QString());
}

} // namespace

void AttachShelfSearch(Form1& form, std::function<Shelf::Store&()> store,
                       std::function<std::optional<ListedShelfBook>()> listed) {
    auto* upkeep = new SearchUpkeep(store, &form);
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &form);
    open->setContext(Qt::WindowShortcut);
    QObject::connect(open, &QShortcut::activated, &form, [&form, upkeep, store, listed = std::move(listed)] {
        // An empty listed function is allowed and means the whole shelf.
        ShowSearchWindow(form, upkeep, store(), listed ? listed() : std::nullopt);
    });
}

void OpenShelfSearch(Form1& form, Shelf::Store& store, const std::optional<ListedShelfBook>& book) {
    // Without a SearchUpkeep on the form this is null, and the window works without showing index
    // progress.
    ShowSearchWindow(form, form.findChild<SearchUpkeep*>(), store, book);
}

void AttachShelfSearch(Form1& form, ReaderShelf& shelf) {
    AttachShelfSearch(
        form, [&shelf]() -> Shelf::Store& { return shelf.Store(); },
        [&form, &shelf]() -> std::optional<ListedShelfBook> {
            const Form1::Book& listed = form.ListedBook();
            // No book is offered until its listing is complete; the search then opens over the
            // whole shelf.
            if (!listed.complete) {
                return std::nullopt;
            }
            const std::optional<Shelf::BookId> id = shelf.Store().FindBook(listed.indexAddress.toStdString());
            if (!id) {
                return std::nullopt;
            }
            return ListedShelfBook{*id, listed.title};
        });
}
