/*
 * Carries one book from its first fetched chapter to a saved file. Start readies the cache and
 * sets the download going, a timer repaints the progress window meanwhile, and the download's
 * finish callback enters Finished, which writes the book at once or leaves the next step to the
 * reader's buttons. Writing runs on the same thread and pumps events, so clicks arrive in the
 * middle of it. The writing_ flag, together with the download's own state, therefore decides which
 * buttons are enabled and what Cancel means.
 */
#include "window/download/book_download_job.h"

#include "book/epub_book_writer.h"
#include "book/failure_numbers.h"
#include "book/txt_book_writer.h"
#include "parsing/failure.h"
#include "retrieval/utf.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
constexpr int RefreshMs = 250; // the numbers move smoothly without costing the download anything
}

// The order of the members in the class matters here: cache_ takes its key from indexAddress_, and
// download_ is given cache_, so both must already be built. The window's title reads choice_,
// because the parameter has been moved from.
BookDownloadJob::BookDownloadJob(MIYXMLHTTP::TransferEngine& engine, Shelf::Store& store, std::u16string indexAddress,
                                 std::vector<MIYXMLHTTP::BookChapter> chapters, BookFileChoice choice,
                                 MIYXMLHTTP::DownloadOptions options, Module1::ChapterPageRule rule,
                                 ShowBookMessage showMessage, ChooseBookFile chooseFile, QWidget* window,
                                 QObject* owner)
    : QObject(owner), choice_(std::move(choice)), indexAddress_(std::move(indexAddress)),
      cache_(store, MIYXMLHTTP::ToUtf8(indexAddress_)),
      download_(std::make_unique<MIYXMLHTTP::BookDownload>(engine, cache_, std::move(chapters), std::move(options),
                                                           std::move(rule))),
      showMessage_(std::move(showMessage)), chooseFile_(std::move(chooseFile)),
      progress_(new DownloadProgressWindow(choice_.title, window)) {
    // Closing the window only hides it. The job goes on using its buttons and labels, and the
    // window can be shown again.
    progress_->setAttribute(Qt::WA_DeleteOnClose, false);
    download_->OnFinished([this] { Finished(); });
    connect(progress_->cancelButton, &QPushButton::clicked, this, &BookDownloadJob::Cancel);
    connect(progress_->retryButton, &QPushButton::clicked, this, &BookDownloadJob::RetryFailed);
    connect(progress_->writeButton, &QPushButton::clicked, this, &BookDownloadJob::WriteBook);
    connect(progress_->emptyCacheButton, &QPushButton::clicked, this, &BookDownloadJob::EmptyCache);
    refresh_.setInterval(RefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &BookDownloadJob::Refresh);
}

BookDownloadJob::~BookDownloadJob() {
    download_.reset(); // its transfers go before the window that shows them
    // The pointer is null when the parent window has already destroyed the progress window;
    // deleting null does nothing.
    delete progress_.data();
}

// A cache failure ends the start before the window, the timer or the busy signal come into play,
// so the caller can simply delete the job on false.
bool BookDownloadJob::Start() {
    try {
        cache_.Prepare();
    } catch (const Failure& failure) {
        showMessage_(progress_->parentWidget(), QString::fromStdString(failure.description()));
        return false;
    }
    progress_->SetStatus(QStringLiteral("正在下载……"));
    progress_->show();
    refresh_.start();
    download_->Start();
    Refresh();
    // Sent after the download has started, because listeners ask Busy() at once.
    emit busy();
    return true;
}

void BookDownloadJob::Refresh() {
    if (progress_ == nullptr) {
        return;
    }
    progress_->Show(*download_);
    UpdateButtons();
}

// Counts whatever is not done, not just what failed: with 100 chapters and 97 done it gives 3,
// whether those failed or were never tried after a cancel.
int32_t BookDownloadJob::Missing() const {
    return static_cast<int32_t>(download_->Chapters().size()) - download_->Counts().done;
}

void BookDownloadJob::UpdateButtons() {
    const bool running = download_->Running();
    const bool failed = download_->Counts().failed > 0;
    // Held false while running, when chapters not yet done are simply still to come.
    const bool missing = !running && Missing() > 0;
    progress_->cancelButton->setEnabled(running || writing_);
    progress_->retryButton->setEnabled(!running && !writing_ && failed && !download_->Cancelled());
    // A cancelled download can still be written out, once it has anything to write.
    const bool anything = !download_->Cancelled() || download_->Counts().done > 0;
    // A whole book is offered for saving until it has been written once; a book with gaps can be
    // written again and again. A cache failure rules out both.
    progress_->writeButton->setEnabled(!running && !writing_ && anything && download_->CacheFailure().empty() &&
                                       (missing || !written_));
    progress_->writeButton->setText(missing ? QStringLiteral("缺章照写") : QStringLiteral("保存"));
    progress_->emptyCacheButton->setEnabled(!running && !writing_);
}

void BookDownloadJob::Finished() {
    refresh_.stop();
    Refresh();
    // Asked before the failed count: with no chapter counted as failed, the next test would go on
    // to write a book whose chapters the cache could not take.
    if (!download_->CacheFailure().empty()) {
        progress_->SetStatus(QStringLiteral("下载已停止：章节缓存无法写入。"));
        showMessage_(progress_, QString::fromStdString(download_->CacheFailure()));
        return;
    }
    const int32_t failed = download_->Counts().failed;
    if (failed == 0) {
        WriteBook();
        return;
    }
    progress_->SetStatus(QStringLiteral("有 %1 章多次重试后仍未能下载（见下表）。您可以点“重试失败章节”再试一次，"
                                        "或点“缺章照写”保存全书，缺少的章节处会写明“本章未能下载”。")
                             .arg(failed));
    progress_->raise();
}

void BookDownloadJob::Cancel() {
    // While the book is being written there is no download to stop. The flag is picked up by the
    // pump in WriteBook, which runs further up this same call stack.
    if (writing_) {
        writeCancelled_ = true;
        return;
    }
    refresh_.stop();
    download_->Cancel();
    Refresh();
    // Read after the cancel, so the numbers are final: 40 done of 100 offers to save 40 and mark
    // the other 60.
    QString status = QStringLiteral("已取消。已下载的 %1 章保存在缓存中，再次下载这本书时只下载缺少的章节。")
                         .arg(download_->Counts().done);
    if (download_->Counts().done > 0) {
        status += QStringLiteral("也可以点“缺章照写”现在就保存已下载的章节，其余 %1 章处会写明“本章未能下载”。")
                      .arg(Missing());
    }
    progress_->SetStatus(status);
}

void BookDownloadJob::RetryFailed() {
    progress_->SetStatus(QStringLiteral("正在重试失败的章节……"));
    // Finished stopped the timer, so a retry has to start it again.
    refresh_.start();
    download_->RetryFailed();
    Refresh();
    emit busy();
}

void BookDownloadJob::EmptyCache() {
    // A cancelled download's window outlives it; the book may be downloading again from the same cache.
    for (const BookDownloadJob* other :
         parent()->findChildren<BookDownloadJob*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The cache is keyed by the index address, so an equal address means the same stored
        // chapters. This job's own work needs no test, since the button is off while it runs or
        // writes.
        if (other != this && other->Busy() && other->IndexAddress() == IndexAddress()) {
            showMessage_(progress_, QStringLiteral("这本书正在下载，缓存正在使用。请等下载结束或取消后再清空缓存。"));
            return;
        }
    }
    try {
        cache_.Empty();
        progress_->SetStatus(QStringLiteral("缓存已清空：这本书下载过的章节已全部删除。"));
    } catch (const Failure& failure) {
        showMessage_(progress_, QString::fromStdString(failure.description()));
    }
}

QString BookDownloadJob::MissingReport(const std::vector<std::size_t>& missing) const {
    QString report;
    for (const std::size_t i : missing) {
        std::string reason = download_->Reason(i);
        // The writer can miss a chapter for which the download recorded no failure, so the reason
        // then comes from whether the download was cancelled.
        if (reason.empty()) {
            reason = download_->Cancelled() ? "下载已取消，这一章还没有下载" : "缓存中没有这一章";
        }
        report += QLatin1Char('\n') + ChapterRow(*download_, i, reason);
    }
    return report;
}

QString BookDownloadJob::SuspectReport() const {
    QString report;
    int32_t count = 0;
    for (std::size_t i = 0; i < download_->Chapters().size(); ++i) {
        if (!download_->Suspect(i).empty()) {
            report += QLatin1Char('\n') + ChapterRow(*download_, i, download_->Suspect(i));
            ++count;
        }
    }
    if (count == 0) {
        return {};
    }
    // The count goes into the heading before the rows are joined on, so a "%1" within a chapter
    // title stays as it is.
    return QStringLiteral("\n\n其中 %1 章的内容可能不完整（重新下载过一次，仍然可疑），书中这些章节前写有"
                          "“【本章内容可能不完整：原因】”：")
               .arg(count) +
           report;
}

void BookDownloadJob::WriteBook() {
    if (choosePlace_) {
        // The last choice serves as the proposal, so the dialog opens with the same name, format
        // and title.
        std::optional<BookFileChoice> place = ChooseWritablePlace(chooseFile_, showMessage_, progress_, choice_);
        if (!place) {
            return; // the book stays unwritten, and 保存 asks again
        }
        choice_ = std::move(*place);
        choosePlace_ = false;
    }
    // Set before any event is pumped: the buttons go off, and no second write can start inside
    // this one. The cancel flag is cleared too, or one left from an earlier save would stop this
    // one at its first pump.
    writing_ = true;
    writeCancelled_ = false;
    UpdateButtons();
    emit busy();
    progress_->SetStatus(QStringLiteral("正在保存……"));
    const BookSource book{choice_.title.toStdU16String(), indexAddress_, download_->Chapters(), cache_};
    const std::filesystem::path target(choice_.path.toStdString());
    // The window stays usable while a long book is written, and Cancel is heard.
    const WritePump pump = [this] {
        QCoreApplication::processEvents();
        // False tells the writer that the reader pressed Cancel.
        return !writeCancelled_;
    };
    try {
        const MissingChapters missing =
            choice_.format == BookFormat::Epub
                ? WriteEpubBook(book, target, pump)
                : WriteTxtBook(book, target,
                               choice_.format == BookFormat::TxtGb18030 ? TxtEncoding::Gb18030 : TxtEncoding::Utf8,
                               pump);
        // Cleared before the buttons are updated and the message is shown, so that the window is
        // usable again while the message is open.
        writing_ = false;
        written_ = true;
        QString message = QStringLiteral("《%1》已保存：\n%2\n共 %3 章。")
                              .arg(choice_.title, choice_.path)
                              .arg(download_->Chapters().size());
        if (!missing.empty()) {
            message += QStringLiteral("\n\n其中 %1 章未能下载，书中相应位置写有“【本章未能下载：标题 地址】”：")
                           .arg(missing.size()) +
                       MissingReport(missing);
        }
        message += SuspectReport();
        if (const QString note = ChapterListNote(*download_); !note.isEmpty()) {
            message += QStringLiteral("\n\n") + note;
        }
        QString status = missing.empty() ? QStringLiteral("已保存，全部章节都已下载。")
                                         : QStringLiteral("已保存，缺少 %1 章（书中已标明）。").arg(missing.size());
        if (const int32_t suspect = download_->Counts().suspect; suspect > 0) {
            status += QStringLiteral("其中 %1 章的内容可能不完整（书中已标明）。").arg(suspect);
        }
        progress_->SetStatus(status);
        UpdateButtons();
        showMessage_(progress_, message);
        // Comes after the closing message has returned, since the job may be removed in answer to
        // it.
        emit ended();
    } catch (const Failure& failure) {
        writing_ = false;
        // A save given up by the reader may go where it was to go; one that failed there needs another place.
        choosePlace_ = failure.number() != FailureNumber::WriteCancelled;
        UpdateButtons();
        QString text = QString::fromStdString(failure.description());
        if (choosePlace_) {
            // Quotes the button as UpdateButtons has just labelled it, so the advice names what
            // the reader sees.
            text += QStringLiteral("\n点“%1”可以换一个地方保存。").arg(progress_->writeButton->text());
        }
        progress_->SetStatus(text);
        showMessage_(progress_, text);
    }
}
