#pragma once

#include "shelf/store.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

class Form1;
class QWidget;

// The reader's shelf: the one store of a reader's window, in the data folder. It is opened once, after
// the window is first shown or at its first use, and the chapters of the old cache folders are taken
// over into it then. Whatever is wrong with the file is said once, and the reader goes on: a store in
// memory stands in for one that cannot be kept.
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

private:
    Form1& form_;
    std::filesystem::path file_;
    std::filesystem::path oldCacheRoot_;
    std::unique_ptr<Shelf::Store> store_;
};
