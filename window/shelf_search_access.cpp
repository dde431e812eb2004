#include "window/shelf_search_access.h"

#include "window/find_bar.h"
#include "window/form1.h"
#include "window/shelf_search_window.h"

#include <QShortcut>

void AttachShelfSearch(Form1& form, Shelf::Store& store, std::function<std::optional<ListedShelfBook>()> listed) {
    auto* window = new ShelfSearchWindow(
        store,
        [&form, &store](const Shelf::KeptTextHit& hit, const QString& query) {
            const std::optional<Shelf::KeptText> kept = store.ChapterText(hit.book, hit.position, hit.chapterAddress);
            if (!kept) {
                return; // removed since the search found it
            }
            const QString title = QString::fromStdString(hit.chapterTitle);
            form.ShowKeptChapter(title.isEmpty() ? QStringLiteral("第%1章").arg(hit.position) : title,
                                 QString::fromStdString(hit.chapterAddress), QString::fromStdString(kept->text));
            form.activateWindow();
            form.findChild<FindBar*>(QStringLiteral("FindBar"))->OpenAt(query, hit.ordinal);
        },
        &form);
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &form);
    open->setContext(Qt::WindowShortcut);
    QObject::connect(open, &QShortcut::activated, window, [window, listed = std::move(listed)] {
        const std::optional<ListedShelfBook> book = listed ? listed() : std::nullopt;
        window->Start(book ? std::optional<Shelf::BookId>(book->id) : std::nullopt, book ? book->title : QString());
    });
}
