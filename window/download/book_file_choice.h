#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

enum class BookFormat { TxtUtf8, TxtGb18030, Epub };

// Where and how a book is saved, as the save dialog chose it.
struct BookFileChoice {
    QString path;
    BookFormat format = BookFormat::TxtUtf8;
    QString title;
};

// The save dialog: a file name whose format follows from the chosen filter, and the book's title, which
// the reader may edit. Nothing when the dialog is cancelled.
std::optional<BookFileChoice> AskForBookFile(QWidget* parent, const BookFileChoice& proposal);

using ChooseBookFile = std::function<std::optional<BookFileChoice>(QWidget* parent, const BookFileChoice& proposal)>;
using ShowBookMessage = std::function<void(QWidget* parent, const QString& text)>;

// Asks with choose until the reader picks a place whose folder a book can be written to, or gives up:
// each folder that cannot be written is said at once with show, and the dialog offered again.
std::optional<BookFileChoice> ChooseWritablePlace(const ChooseBookFile& choose, const ShowBookMessage& show,
                                                  QWidget* parent, BookFileChoice proposal);

// The folder the save dialog opens in for a proposed path: the path's own folder, or the nearest one
// above it that exists, or the home folder. Always absolute.
QString ExistingFolderFor(const QString& path);

// The file name a chosen format asks for: ".txt" or ".epub" is added unless it is there.
QString WithFormatSuffix(const QString& path, BookFormat format);
