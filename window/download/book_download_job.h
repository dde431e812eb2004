#pragma once

#include "retrieval/book_download.h"
#include "shelf/book_chapter_cache.h"
#include "window/download/book_file_choice.h"
#include "window/download/download_progress_window.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// One book's download, from the first chapter fetched to the closing message: it runs the download
// into the cache, shows it in its progress window, lets the reader retry what is missing or write the
// book with the gaps marked, writes the book from the cache and says what became of every chapter.
class BookDownloadJob : public QObject {
    Q_OBJECT
public:
    // chooseFile asks for another place after a save that failed there.
    BookDownloadJob(MIYXMLHTTP::TransferEngine& engine, Shelf::Store& store, std::u16string indexAddress,
                    std::vector<MIYXMLHTTP::BookChapter> chapters, BookFileChoice choice,
                    MIYXMLHTTP::DownloadOptions options, Module1::ChapterPageRule rule, ShowBookMessage showMessage,
                    ChooseBookFile chooseFile, QWidget* window, QObject* owner);
    ~BookDownloadJob() override;

    // False, with the reason shown, when the cache cannot take chapters.
    bool Start();

    DownloadProgressWindow* ProgressWindow() const { return progress_; }
    const MIYXMLHTTP::BookDownload& Download() const { return *download_; }
    const MIYXMLHTTP::ChapterCache& Cache() const { return cache_; }
    bool Written() const { return written_; }
    // Downloading, or writing the book: what quitting now would break off.
    bool Busy() const { return download_->Running() || writing_; }
    const BookFileChoice& Choice() const { return choice_; }
    const std::u16string& IndexAddress() const { return indexAddress_; }

signals:
    // The job began to fetch or to write: it is busy until that ends.
    void busy();
    // The book was written, or the download given up for good; the job may go.
    void ended();

private:
    void Finished();
    void Cancel();
    void RetryFailed();
    void EmptyCache();
    void WriteBook();
    void Refresh();
    void UpdateButtons();
    // Chapters that a book written now would hold as gap lines.
    int32_t Missing() const;
    QString MissingReport(const std::vector<std::size_t>& missing) const;
    // The chapters kept marked, with why, for the closing message; empty when there is none.
    QString SuspectReport() const;

    BookFileChoice choice_;
    std::u16string indexAddress_;
    Shelf::BookChapterCache cache_;
    std::unique_ptr<MIYXMLHTTP::BookDownload> download_;
    ShowBookMessage showMessage_;
    ChooseBookFile chooseFile_;
    QPointer<DownloadProgressWindow> progress_;
    QTimer refresh_;
    bool writing_ = false;
    bool writeCancelled_ = false;
    bool written_ = false;
    bool choosePlace_ = false; // the last save failed where it was to go: the next asks for another place
};
