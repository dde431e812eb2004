#pragma once

#include "parsing/chapter_page_rule.h"
#include "retrieval/download_options.h"
#include "retrieval/transfer_engine.h"
#include "window/download/book_file_choice.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class BookDownloadJob;
class Form1;
class PressableLabel;
class QAction;
class QMenu;

// Whole-book downloads of the reader's window: "下载全书…" in the chapter list's context menu and
// Ctrl+S start one for the listed book, once its chapter list is complete. Every download of the
// reader share its one transfer engine with the window's reading. While any runs, a line in the
// address band says so and brings its progress window back, and the exit button asks first.
class BookDownloads : public QObject {
    Q_OBJECT
public:
    // network: the reader's one transfer engine, which the window's reading uses too.
    BookDownloads(Form1& form, MIYXMLHTTP::TransferEngine& network);
    ~BookDownloads() override;

    // The downloads of a window.
    static BookDownloads& Of(Form1& form);

    // Outside effects, replaceable so that a test never blocks on a dialog.
    ChooseBookFile chooseFile = AskForBookFile;
    ShowBookMessage showMessage;
    // Whether to quit with downloads running; the default asks with a message box.
    std::function<bool(QWidget* parent, const QString& question)> confirmEnd;
    MIYXMLHTTP::DownloadOptions options;
    // Reads a chapter page; a site layout with chapters over several pages puts its own here.
    Module1::ChapterPageRule pageRule = Module1::SinglePageChapter;

    // Starts a download of the listed book; with no complete chapter list, says why it cannot.
    void DownloadListedBook();
    QMenu* ContextMenu() const { return menu_; }
    QAction* DownloadAction() const { return download_; }
    // The address band's line that says downloads are running; a click shows their progress windows.
    PressableLabel* RunningLine() const { return line_; }
    // The downloads still fetching or writing.
    std::vector<BookDownloadJob*> Busy() const;

protected:
    // A close of the reader's window by the window system asks as the exit button does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the program may end now: nothing is downloading, or the reader wants to quit anyway.
    bool MayEnd();
    void ShowRunningLine();
    void ShowRunningWindows();

    Form1& form_;
    MIYXMLHTTP::TransferEngine& network_;
    QMenu* menu_;
    QAction* download_;
    PressableLabel* line_;
    QTimer lineTimer_;
};
