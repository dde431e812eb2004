#pragma once

#include "parsing/chapter_page_rule.h"
#include "retrieval/download_options.h"
#include "window/download/book_file_choice.h"

#include <QObject>

#include <functional>
#include <optional>

class BookDownloadJob;
class Form1;
class QMenu;
class TransferLoop;

// Whole-book downloads of the reader's window: "下载全书…" in the chapter list's context menu and
// Ctrl+S start one for the listed book, once its chapter list is complete. Every download of the
// window shares one transfer loop.
class BookDownloads : public QObject {
    Q_OBJECT
public:
    explicit BookDownloads(Form1& form);
    ~BookDownloads() override;

    // The downloads of a window.
    static BookDownloads& Of(Form1& form);

    // Outside effects, replaceable so that a test never blocks on a dialog.
    std::function<std::optional<BookFileChoice>(QWidget* parent, const BookFileChoice& proposal)> chooseFile =
        AskForBookFile;
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    MIYXMLHTTP::DownloadOptions options;
    // Reads a chapter page; a site layout with chapters over several pages puts its own here.
    Module1::ChapterPageRule pageRule = Module1::SinglePageChapter;

    // Starts a download of the listed book; nothing when no chapter list is complete.
    void DownloadListedBook();
    QMenu* ContextMenu() const { return menu_; }

private:
    TransferLoop& Loop();

    Form1& form_;
    QMenu* menu_;
    TransferLoop* loop_ = nullptr;
};
