#pragma once

#include "parsing/chapter_page_rule.h"
#include "retrieval/download_options.h"
#include "retrieval/transfer_engine.h"
#include "window/download/book_file_choice.h"

#include <QObject>

#include <functional>
#include <optional>

class BookDownloadJob;
class Form1;
class QMenu;

// Whole-book downloads of the reader's window: "下载全书…" in the chapter list's context menu and
// Ctrl+S start one for the listed book, once its chapter list is complete. Every download of the
// reader share its one transfer engine with the window's reading.
class BookDownloads : public QObject {
    Q_OBJECT
public:
    // network: the reader's one transfer engine, which the window's reading uses too.
    BookDownloads(Form1& form, MIYXMLHTTP::TransferEngine& network);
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
    Form1& form_;
    MIYXMLHTTP::TransferEngine& network_;
    QMenu* menu_;
};
