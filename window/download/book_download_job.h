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
    using ShowMessage = std::function<void(QWidget* parent, const QString& text)>;

    BookDownloadJob(MIYXMLHTTP::TransferEngine& engine, Shelf::Store& store, std::u16string indexAddress,
                    std::vector<MIYXMLHTTP::BookChapter> chapters, BookFileChoice choice,
                    MIYXMLHTTP::DownloadOptions options, Module1::ChapterPageRule rule, ShowMessage showMessage,
                    QWidget* window, QObject* owner);
    ~BookDownloadJob() override;

    // False, with the reason shown, when the cache cannot take chapters.
    bool Start();

    DownloadProgressWindow* ProgressWindow() const { return progress_; }
    const MIYXMLHTTP::BookDownload& Download() const { return *download_; }
    const MIYXMLHTTP::ChapterCache& Cache() const { return cache_; }
    bool Written() const { return written_; }
    const std::u16string& IndexAddress() const { return indexAddress_; }

signals:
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
    QString MissingReport(const std::vector<std::size_t>& missing) const;
    // The chapters kept marked, with why, for the closing message; empty when there is none.
    QString SuspectReport() const;

    BookFileChoice choice_;
    std::u16string indexAddress_;
    Shelf::BookChapterCache cache_;
    std::unique_ptr<MIYXMLHTTP::BookDownload> download_;
    ShowMessage showMessage_;
    QPointer<DownloadProgressWindow> progress_;
    QTimer refresh_;
    bool writing_ = false;
    bool writeCancelled_ = false;
    bool written_ = false;
};
