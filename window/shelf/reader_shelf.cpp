/*
 * Connects the reader's window to its store. The constructor hangs callbacks on the form, through
 * which listed books and shown chapters are written, and kept copies are looked up when the window
 * asks. The store is opened by the first call of Store(), and the window's own writes run inside
 * Change, so that a failing store does not stop the reading. The chapter being read is held in
 * reading_: scrolling updates its place in memory, while the timer, the opening of another chapter
 * and the end of the window write it.
 */
#include "window/shelf/reader_shelf.h"

#include "parsing/chapter_list_order.h"
#include "parsing/failure.h"
#include "retrieval/address.h"
#include "shelf/cache_takeover.h"
#include "shelf/store_opening.h"
#include "window/form1.h"
#include "window/shelf/reading_place.h"

#include <QDateTime>
#include <QEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int PositionEveryMs = 10000;

std::string Utf8(const QString& text) { return text.toStdString(); }

// fromRawData wraps the view without copying it, which is sound here because the QString is gone
// before the view's text can be.
bool Blank(std::u16string_view text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()))
        .trimmed()
        .isEmpty();
}

} // namespace

// The form becomes the parent and so the owner. The store is not touched yet, which lets a window
// be built without opening a file.
ReaderShelf::ReaderShelf(Form1& form, std::filesystem::path file, std::filesystem::path oldCacheRoot)
    : QObject(&form), form_(form), file_(std::move(file)), oldCacheRoot_(std::move(oldCacheRoot)) {
    setObjectName(QStringLiteral("ReaderShelf"));
    showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("书架"), text);
    };
    form.bookListed = [this](const Form1::Book& book) { KeepBook(book); };
    form.chapterRead = [this](const Form1::ReadChapter& chapter) {
        KeepChapter(chapter.indexAddress, chapter.position, chapter.address, chapter.title, chapter.paragraphs,
                    chapter.suspect);
    };
    form.keptCopy = [this](const QString& indexAddress, int32_t position,
                           const QString& address) -> std::optional<Form1::KeptCopy> {
        std::optional<Shelf::KeptText> kept;
        // kept is filled inside Change, so a store that fails looks to the window the same as a
        // chapter that was not kept.
        Change([&] {
            if (const std::optional<Shelf::BookId> book = Store().FindBook(Utf8(indexAddress))) {
                kept =
                    Store().ChapterText(*book, Store().ListedPosition(*book, Utf8(address), position), Utf8(address));
            }
        });
        if (!kept) {
            return std::nullopt;
        }
        return Form1::KeptCopy{
            QString::fromStdString(kept->text).toStdU16String(),
            QDateTime::fromMSecsSinceEpoch(kept->fetchedAt).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            kept->suspect ? QString::fromStdString(kept->suspectReason).toStdU16String() : std::u16string()};
    };
    form.ending = [this] { KeepReadingPosition(); };
    form.installEventFilter(this);
    // Scrolling just notes the place; writing to the store at each step of the scroll bar would be
    // far too often.
    connect(form.Text4->verticalScrollBar(), &QScrollBar::valueChanged, this, &ReaderShelf::NotePlace);
    positionTimer_.setInterval(PositionEveryMs);
    connect(&positionTimer_, &QTimer::timeout, this, &ReaderShelf::KeepReadingPosition);
}

ReaderShelf::~ReaderShelf() = default;

ReaderShelf& ReaderShelf::Of(Form1& form) {
    // The window must have been given its ReaderShelf before this is called; the search by type
    // finds it because the constructor makes it a direct child.
    return *form.findChild<ReaderShelf*>(QString(), Qt::FindDirectChildrenOnly);
}

std::filesystem::path ReaderShelf::DefaultFile() {
    // Beside the config folder's "mozhou": the application's own data folder would be named after the
    // program file.
    return std::filesystem::path((QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                  QStringLiteral("/mozhou/shelf.sqlite3"))
                                     .toStdString());
}

std::filesystem::path ReaderShelf::DefaultOldCacheRoot() {
    return std::filesystem::path(
        (QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/books")).toStdString());
}

Shelf::Store& ReaderShelf::Store() {
    if (store_ == nullptr) {
        Shelf::StoreOpening opening = Shelf::OpenStore(file_);
        // Set before any message is shown: a message box runs its own event loop, and a call to
        // Store() from there must find this store instead of opening a second one.
        store_ = std::move(opening.store);
        // A store that does not keep its contents leaves the old folders alone, since chapters
        // taken into it would be gone when the reader ends.
        if (store_->Keeps()) {
            // Folders that stay are tried again at the next start; nothing of them is lost meanwhile.
            Shelf::TakeOverCacheFolders(*store_, oldCacheRoot_);
        }
        if (const std::string message = opening.Message(); !message.empty()) {
            showMessage(&form_, QString::fromStdString(message));
        }
    }
    return *store_;
}

// Tells the caller whether the change went through, so that it can leave its own state unsaved.
// Only Failure is caught; other exceptions pass on.
bool ReaderShelf::Change(const std::function<void()>& change) {
    try {
        change();
        return true;
    } catch (const Failure& failure) {
        if (!failureSaid_) {
            // Raised before the box opens, so that a second failure during the box's event loop
            // stays silent. It is not lowered again for the life of this object.
            failureSaid_ = true;
            showMessage(&form_,
                        QStringLiteral("书架无法保存，阅读照常。\n") + QString::fromStdString(failure.description()));
        }
        return false;
    }
}

void ReaderShelf::KeepBook(const Form1::Book& listed) {
    const QString& indexAddress = listed.indexAddress;
    // Titles and addresses are paired by row, so rows beyond the shorter list are left out.
    const int count = std::min(form_.List1->count(), form_.List2->count());
    // Absolute, as the download and the reading keep a chapter's text by.
    std::vector<std::u16string> addresses;
    addresses.reserve(static_cast<std::size_t>(count));
    const MIYXMLHTTP::AddressResolver resolver(indexAddress.toStdU16String());
    for (int i = 0; i < count; ++i) {
        addresses.push_back(resolver.Resolve(form_.List2->text(i).toStdU16String()));
    }
    // The list kept holds each address once, where the main list has it, as the download keeps it; the
    // window's list still shows every entry.
    const Module1::MergedChapterList merged = Module1::MergeDoubledAddresses(addresses);
    std::vector<Shelf::ListedChapter> list;
    list.reserve(merged.kept.size());
    for (const std::size_t i : merged.kept) {
        list.push_back(
            {Utf8(form_.List1->text(static_cast<int>(i))), QString::fromStdU16String(addresses[i]).toStdString()});
    }
    std::vector<Shelf::IndexPage> pages;
    for (const Form1::IndexPageRead& page : listed.pages) {
        pages.push_back({Utf8(page.address), page.validators.etag, page.validators.lastModified});
    }
    std::optional<Shelf::ReadingPosition> position;
    Change([&] {
        const Shelf::BookId book = Store().Shelve({Utf8(indexAddress), Utf8(listed.title), Utf8(listed.layout)});
        Store().KeepFoundList(book, list, pages, static_cast<int32_t>(merged.merged));
        // Read within the same change: if any step fails, position stays empty and the list is
        // left without a marked row.
        position = Store().ReadingPositionOf(book);
    });
    emit changed();
    if (!position) {
        return;
    }
    // A book read before: the chapter last read is shown in the list, by its address, or else by its
    // place in the kept list.
    const std::u16string last = QString::fromStdString(position->chapterAddress).toStdU16String();
    int row = static_cast<int>(std::find(addresses.begin(), addresses.end(), last) - addresses.begin());
    // Kept positions count from 1. A position of 0 wraps round to a huge index here and fails the
    // size test below.
    const auto at = static_cast<std::size_t>(position->chapterPosition - 1);
    if (row == count && at < merged.kept.size()) {
        // kept maps a place in the merged list back to the window's row: if one doubled entry was
        // dropped before it, place 5 is at index 4 and may stand in row 5 of the window.
        row = static_cast<int>(merged.kept[at]);
    }
    if (row < count) {
        {
            // Marked, not chosen: a choice would open the chapter, and the reader has not asked for it.
            const QSignalBlocker quiet(form_.List1->selectionModel());
            form_.List1->setCurrentRow(row);
        }
        // With the selection model's signals blocked the view is not told of the new current row,
        // so it is asked to repaint.
        form_.List1->viewport()->update();
        form_.List1->scrollTo(form_.List1->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
    }
}

// Makes the chapter just shown the one being followed, but only after its text and position are
// both stored. If the store fails, reading_ stays empty and no place is followed for this chapter.
void ReaderShelf::KeepChapter(const QString& indexAddress, int32_t position, const QString& address,
                              const QString& title, const std::u16string& paragraphs, const std::u16string& suspect) {
    // Must come before the reset, which would drop a place noted but not yet written. If the pane
    // already names the new chapter, NotePlace leaves the old place as last noted, and that is
    // what gets written.
    KeepReadingPosition(); // the place in the chapter read before
    reading_.reset();
    if (Blank(paragraphs)) {
        return; // no chapter text: nothing to keep
    }
    Reading reading;
    reading.position = {Utf8(address), Utf8(title), position, 0};
    const bool kept = Change([&] {
        reading.book = Store().BookFor(Utf8(indexAddress));
        // The window's row may be another than the chapter's place in the kept list, which holds each
        // address once.
        reading.position.chapterPosition =
            Store().ListedPosition(reading.book, reading.position.chapterAddress, position);
        Store().KeepChapterText(reading.book, reading.position.chapterPosition, reading.position.chapterAddress,
                                QString::fromStdU16String(paragraphs).toStdString(), !suspect.empty(),
                                QString::fromStdU16String(suspect).toStdString());
        Store().KeepReadingPosition(reading.book, reading.position);
    });
    if (kept) {
        reading.saved = true;
        reading_ = reading;
        positionTimer_.start();
        emit changed();
    }
}

// The place of the chapter before is written first. The new reading counts as saved because its
// position came from the store, so nothing is written until the place moves. The pane must show
// the address in position, or NotePlace will not follow it.
void ReaderShelf::ContinueReading(Shelf::BookId book, const Shelf::ReadingPosition& position) {
    KeepReadingPosition();
    reading_ = Reading{book, position, true};
    positionTimer_.start();
}

void ReaderShelf::NotePlace() {
    // Once another chapter is being opened, the pane's place is no longer this chapter's.
    if (!reading_ || form_.Text5->text().toStdString() != reading_->position.chapterAddress) {
        return;
    }
    // The character at the pane's top left corner, counted without white space, so that the place
    // survives a change of width or text size.
    const std::int64_t first =
        PlaceOf(form_.Text4->toPlainText(), form_.Text4->cursorForPosition(QPoint(0, 0)).position());
    // An unchanged place leaves saved as it is, which spares the store a write at each tick while
    // the reader stays on one screen.
    if (first != reading_->position.firstCharacter) {
        reading_->position.firstCharacter = first;
        reading_->saved = false;
    }
}

void ReaderShelf::KeepReadingPosition() {
    NotePlace();
    if (reading_ && !reading_->saved) {
        // After a failure saved remains false, and the next tick tries again.
        reading_->saved = Change([&] { Store().KeepReadingPosition(reading_->book, reading_->position); });
    }
}

bool ReaderShelf::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &form_ && event->type() == QEvent::Close) {
        // The close is observed, not consumed: the place is written while the window's pane can
        // still be asked for it.
        KeepReadingPosition();
    }
    return QObject::eventFilter(watched, event);
}
