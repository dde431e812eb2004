#pragma once

#include "shelf/store.h"
#include "window/form1.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The reader's shelf: the one store of a reader's window, in the data folder. It is opened once, after
// the window is first shown or at its first use, and the chapters of the old cache folders are taken
// over into it then. Whatever is wrong with the file is said once, and the reader goes on: a store in
// memory stands in for one that cannot be kept.
//
// It keeps what the window reads: a book once its chapter list is complete, every chapter shown, and
// the place in it, when another chapter is opened, every ten seconds while reading and before the
// reader ends; a chapter that cannot be fetched again is shown as it was kept.
class ReaderShelf : public QObject {
    Q_OBJECT
public:
    ReaderShelf(Form1& form, std::filesystem::path file, std::filesystem::path oldCacheRoot);
    ~ReaderShelf() override;

    // The shelf of a window.
    static ReaderShelf& Of(Form1& form);
    // ~/.local/share/mozhou/shelf.sqlite3, following XDG_DATA_HOME.
    static std::filesystem::path DefaultFile();
    // The folder the whole-book download kept its chapters in before the shelf.
    static std::filesystem::path DefaultOldCacheRoot();

    Shelf::Store& Store();
    const std::filesystem::path& File() const { return file_; }

    // Replaceable, so that a test never blocks on a message box.
    std::function<void(QWidget* parent, const QString& text)> showMessage;

    // Keeps where the reader is in the chapter shown, when that has changed.
    void KeepReadingPosition();
    // The chapter shown is one kept on the shelf, from its kept place: the place is followed from there.
    void ContinueReading(Shelf::BookId book, const Shelf::ReadingPosition& position);

signals:
    // A book came onto the shelf or was read: its order or its rows may have changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The chapter in the reading pane, as the shelf knows it.
    struct Reading {
        Shelf::BookId book = 0;
        Shelf::ReadingPosition position;
        bool saved = false;
    };

    void KeepBook(const Form1::Book& listed);
    void KeepChapter(const QString& indexAddress, int32_t position, const QString& address, const QString& title,
                     const std::u16string& paragraphs, const std::u16string& suspect);
    // Notes where the reader is in the chapter shown, as the pane scrolls.
    void NotePlace();
    // Runs a change to the store; a failure is said once, and reading goes on without the store.
    bool Change(const std::function<void()>& change);

    Form1& form_;
    std::filesystem::path file_;
    std::filesystem::path oldCacheRoot_;
    std::unique_ptr<Shelf::Store> store_;
    std::optional<Reading> reading_;
    QTimer positionTimer_;
    bool failureSaid_ = false;
};
