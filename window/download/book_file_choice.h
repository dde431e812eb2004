#pragma once

#include <QString>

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

// The file name a chosen format asks for: ".txt" or ".epub" is added unless it is there.
QString WithFormatSuffix(const QString& path, BookFormat format);
