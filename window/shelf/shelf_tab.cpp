/*
 * Shows the books of the store as rows of a list and opens, checks, downloads, removes or searches
 * them from there. Refresh reads the books into books_ and fills the list in the same order, so a
 * row number serves as an index into both; the other methods depend on that. Open lists a book's
 * kept chapters, shows the last one read, from the store if its text is there and else by
 * fetching, and then restores the place in it. Store access goes through Use, which reports a
 * failure and lets the caller stop. Checking, downloading and searching are callbacks set from
 * outside, and may be empty.
 */
#include "window/shelf/shelf_tab.h"

#include "parsing/failure.h"
#include "window/form1.h"
#include "window/shelf/reader_shelf.h"
#include "window/shelf/reading_place.h"

#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// "第12章 标题", unless the title says its number already.
QString ChapterName(const Shelf::ReadingPosition& position) {
    const QString title = FromUtf8(position.chapterTitle);
    if (title.startsWith(QChar(u'第'))) {
        return title;
    }
    // Trimmed for a chapter without a title: "第12章 " becomes "第12章".
    return QStringLiteral("第%1章 %2").arg(position.chapterPosition).arg(title).trimmed();
}

// A UTF-8 text as UTF-16 in buffer, whose storage is reused from text to text.
QStringView Decoded(std::string_view utf8, QString& buffer, QStringDecoder& decoder) {
    buffer.resize(static_cast<qsizetype>(utf8.size())); // never more UTF-16 units than UTF-8 bytes
    const QChar* end =
        decoder.appendToBuffer(buffer.data(), QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    // The view points into buffer and holds only until the next text is decoded there, so a title
    // and an address in use together need a buffer each.
    return QStringView(buffer.constData(), end - buffer.constData());
}

} // namespace

ShelfTab::ShelfTab(Form1& form, ReaderShelf& shelf)
    : QObject(&form), form_(form), shelf_(shelf), menu_(new QMenu(form.List5)) {
    setObjectName(QStringLiteral("ShelfTab"));
    confirm = [](QWidget* parent, const QString& question) {
        return QMessageBox::question(parent, QStringLiteral("书架"), question) == QMessageBox::Yes;
    };
    menu_->setObjectName(QStringLiteral("ShelfRowMenu"));
    connect(menu_->addAction(QStringLiteral("打开")), &QAction::triggered, this, [this] { Open(menuRow_); });
    QAction* check = menu_->addAction(QStringLiteral("检查更新"));
    connect(check, &QAction::triggered, this, [this] {
        // The row was noted when the menu opened, so it is checked against the books as they are
        // now.
        if (checkBook && menuRow_ >= 0 && menuRow_ < static_cast<int>(books_.size())) {
            checkBook(books_[static_cast<std::size_t>(menuRow_)].id);
        }
    });
    connect(menu_->addAction(QStringLiteral("下载全书…")), &QAction::triggered, this, [this] {
        Open(menuRow_);
        if (form_.ListedBook().complete && downloadListedBook) {
            downloadListedBook();
        }
    });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("从书架移除")), &QAction::triggered, this, [this] { Remove(menuRow_); });
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("搜索书架…")), &QAction::triggered, this, [this] { Search(menuRow_); });
    // Asked each time the menu opens, because checkBook is assigned after this constructor has
    // run.
    connect(menu_, &QMenu::aboutToShow, this, [this, check] { check->setEnabled(static_cast<bool>(checkBook)); });

    QListWidget* list = form.List5;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        QListWidgetItem* item = list->itemAt(at);
        if (item == nullptr) {
            return;
        }
        list->setCurrentItem(item);
        // Noted before the menu pops up: popup returns at once, and the actions run later with
        // this row.
        menuRow_ = list->row(item);
        menu_->popup(list->viewport()->mapToGlobal(at));
    });
    connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) { Open(list->row(item)); });
    connect(&shelf, &ReaderShelf::changed, this, [this] {
        // A hidden pane need not follow changes, as its next Show event refreshes it.
        if (form_.Frame8->isVisible()) {
            Refresh();
        }
    });
    pane_ = form.Frame8;
    pane_->installEventFilter(this);
}

ShelfTab& ShelfTab::Of(Form1& form) { return *form.findChild<ShelfTab*>(QString(), Qt::FindDirectChildrenOnly); }

bool ShelfTab::eventFilter(QObject* watched, QEvent* event) {
    // The pane is compared by its own pointer: while the window is being destroyed its children still
    // send events, and the window is no longer whole enough to be asked for its pane.
    if (watched == pane_ && event->type() == QEvent::Show) {
        Refresh();
    }
    return QObject::eventFilter(watched, event);
}

// Unlike the shelf's own Change, this reports each failure, since the reader has usually just
// asked for what failed.
bool ShelfTab::Use(const std::function<void(Shelf::Store& store)>& step) {
    try {
        step(shelf_.Store());
        return true;
    } catch (const Failure& failure) {
        shelf_.showMessage(&form_, QStringLiteral("书架无法读取。\n") + FromUtf8(failure.description()));
        return false;
    }
}

QString ShelfTab::RowText(const Shelf::ShelfBook& book) const {
    QString row = FromUtf8(book.record.title);
    if (row.isEmpty()) {
        row = FromUtf8(book.record.indexAddress);
    }
    // A book that has been read shows its last chapter in place of the chapter count, as in "书名 ·
    // 读到 第12章 标题 · 合并重复3章".
    row += book.position ? QStringLiteral(" · 读到 ") + ChapterName(*book.position)
                         : QStringLiteral(" · 共%1章").arg(book.chapters);
    if (book.mergedDoubles > 0) {
        row += QStringLiteral(" · 合并重复%1章").arg(book.mergedDoubles);
    }
    if (const auto check = checks_.find(book.id); check != checks_.end()) {
        if (const std::string said = Shelf::CheckRowText(check->second); !said.empty()) {
            row += QStringLiteral(" · ") + FromUtf8(said);
        }
    }
    return row;
}

void ShelfTab::Refresh() {
    // Read into a local first: if the store fails, books_ and the rows on screen both stay as they
    // were and still agree.
    std::vector<Shelf::ShelfBook> books;
    if (!Use([&](Shelf::Store& store) { books = store.Books(); })) {
        return;
    }
    books_ = std::move(books);
    QListWidget* list = form_.List5;
    const int current = list->currentRow();
    // Clearing and refilling would otherwise send out selection changes that the reader did not
    // make.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const Shelf::ShelfBook& book : books_) {
        list->addItem(RowText(book));
        list->item(list->count() - 1)->setToolTip(list->item(list->count() - 1)->text()); // wider than the pane
    }
    if (!books_.empty()) {
        // The selected row number is held where it can be: with row 4 selected and three books
        // left, row 2 is taken; with none selected, row 0.
        list->setCurrentRow(std::clamp(current, 0, static_cast<int>(books_.size()) - 1));
    }
}

void ShelfTab::ShowCheck(const Shelf::BookCheck& check) {
    // Remembered by book and not in the row, so that a later Refresh, which rebuilds the rows,
    // shows the result again. A book not listed at the moment is simply remembered.
    checks_[check.book] = check;
    for (std::size_t i = 0; i < books_.size(); ++i) {
        if (books_[i].id == check.book) {
            QListWidgetItem* item = form_.List5->item(static_cast<int>(i));
            item->setText(RowText(books_[i]));
            item->setToolTip(item->text());
        }
    }
}

void ShelfTab::Open(int row) {
    if (row < 0 || row >= static_cast<int>(books_.size())) {
        return;
    }
    shelf_.KeepReadingPosition(); // the place in the chapter read until now
    // A copy, because books_ can be replaced before this method ends: fetching a chapter below can
    // make the shelf emit changed, which calls Refresh.
    const Shelf::ShelfBook book = books_[static_cast<std::size_t>(row)];
    std::optional<Shelf::ReadingPosition> position;
    if (!Use([&](Shelf::Store& store) { position = store.ReadingPositionOf(book.id); })) {
        return;
    }
    // The kept list goes from the store's rows into the lists in one pass, through one buffer per text.
    int last = -1;
    // Counts the rows as they are added, so that the match found on the way gives the row number
    // directly, without a second pass over the list.
    int count = 0;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString title;
    QString address;
    const bool listed = Use([&](Shelf::Store& store) {
        form_.ListKeptBook(
            {FromUtf8(book.record.title), FromUtf8(book.record.indexAddress), true, FromUtf8(book.record.layout)},
            [&](const auto& add) {
                store.ReadChapterList(book.id, [&](std::string_view keptTitle, std::string_view keptAddress) {
                    // The test for last < 0 keeps the first match.
                    if (position && last < 0 && keptAddress == position->chapterAddress) {
                        last = count;
                    }
                    add(Decoded(keptTitle, title, decoder), Decoded(keptAddress, address, decoder));
                    ++count;
                });
            });
    });
    if (!listed) {
        return;
    }
    if (position && last < 0 && position->chapterPosition >= 1 && position->chapterPosition <= count) {
        // Positions count from 1 and rows from 0: position 12 is row 11. In a list cut to 10
        // chapters it is out of range, and the book opens without a chapter.
        last = position->chapterPosition - 1; // the list changed since: the chapter at its place
    }
    if (last < 0) {
        if (bookOpened) {
            bookOpened(book.id);
        }
        return;
    }
    {
        const QSignalBlocker quiet(form_.List1->selectionModel()); // chosen here, not by the reader
        form_.List1->setCurrentRow(last);
    }
    form_.List1->scrollTo(form_.List1->model()->index(last, 0), QAbstractItemView::PositionAtCenter);
    // Taken before a chapter is shown, which may change the caption, and put back at the end.
    const QString keptStatus = form_.Label2->Caption();
    const QString lastTitle = form_.List1->text(last);
    const QString lastAddress = form_.List2->text(last);
    std::optional<Shelf::KeptText> kept;
    // The result is not needed: after a failure kept is empty, and the chapter is fetched just as
    // if it had not been kept.
    Use([&](Shelf::Store& store) { kept = store.ChapterText(book.id, last + 1, lastAddress.toStdString()); });
    if (kept) {
        form_.ShowKeptChapter(lastTitle, lastAddress, FromUtf8(kept->text),
                              kept->suspect ? FromUtf8(kept->suspectReason) : QString());
        // Takes its address, title and position from the row actually shown, which may hold
        // another chapter than the one read when the list has changed.
        Shelf::ReadingPosition at = *position;
        at.chapterAddress = lastAddress.toStdString();
        at.chapterTitle = lastTitle.toStdString();
        at.chapterPosition = last + 1;
        // Comes after the chapter is shown and before the place is restored, so that the scrolling
        // that follows is noted against this chapter.
        shelf_.ContinueReading(book.id, at);
        RestorePlace(position->firstCharacter);
    } else {
        form_.List1_Click(); // fetched, and kept from then on
        // If the fetch did not bring up this chapter, the place would belong to some other text,
        // so the pane is left alone.
        if (form_.Text5->text() == lastAddress) {
            RestorePlace(position->firstCharacter);
        }
    }
    form_.Label2->SetCaption(keptStatus); // what the list shows is still the kept list
    if (bookOpened) {
        bookOpened(book.id);
    }
}

// The line of the kept place goes to the top of the pane. The pane scrolls by lines and lays its text out
// lazily, counting a paragraph not laid out yet as one line, so the text is laid out first.
void ShelfTab::RestorePlace(std::int64_t place) {
    QPlainTextEdit* pane = form_.Text4;
    QTextDocument* document = pane->document();
    const auto position = static_cast<int>(PositionOf(pane->toPlainText(), place));
    if (auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout())) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            layout->ensureBlockLayout(block);
        }
    }
    const QTextBlock block = document->findBlock(position);
    // The line is looked up within its own paragraph, so the position is made relative to the
    // paragraph's start.
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    pane->verticalScrollBar()->setValue(block.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0));
}

void ShelfTab::Remove(int row) {
    if (row < 0 || row >= static_cast<int>(books_.size())) {
        return;
    }
    // A copy, since the question runs an event loop in which a refresh can replace books_.
    const Shelf::ShelfBook book = books_[static_cast<std::size_t>(row)];
    if (!confirm(&form_, QStringLiteral("从书架移除《%1》和它保存的全部章节？").arg(FromUtf8(book.record.title)))) {
        return;
    }
    Use([&](Shelf::Store& store) { store.RemoveBook(book.id); });
    checks_.erase(book.id);
    // Reads the store afresh, so a book whose removal failed is still listed.
    Refresh();
}

void ShelfTab::Search(int row) {
    if (!searchShelf) {
        return;
    }
    std::optional<Shelf::BookId> book;
    QString title;
    // A row without a book still opens the search, with no book chosen and an empty title.
    if (row >= 0 && row < static_cast<int>(books_.size())) {
        const Shelf::ShelfBook& shelved = books_[static_cast<std::size_t>(row)];
        book = shelved.id;
        title = FromUtf8(shelved.record.title);
    }
    Use([&](Shelf::Store& store) { searchShelf(store, book, title); });
}
