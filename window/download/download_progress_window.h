#pragma once

#include "retrieval/book_download.h"

#include <QDialog>
#include <QElapsedTimer>

#include <deque>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The window that follows one book's download, beside the reader's window and never blocking it: how
// many chapters are done, waiting, being fetched and failed, the bytes, speed and time left, the hosts
// that asked to be left alone, and every missing chapter with its reason. Its buttons are handed to
// whoever runs the download.
// A dialog that never blocks, so that a screen reader meets it as a window with its title.
class DownloadProgressWindow : public QDialog {
    Q_OBJECT
public:
    DownloadProgressWindow(const QString& bookTitle, QWidget* parent);

    // Shows the download as it stands now.
    void Show(const MIYXMLHTTP::BookDownload& download);
    void SetStatus(const QString& status);

    QLabel* countsLabel;  // done, waiting, fetching, failed
    QLabel* trafficLabel; // bytes, speed, time left
    QLabel* hostsLabel;   // hosts slowed down: why, their gap now, when they came back
    QLabel* statusLabel;  // what the download is doing or has done
    QProgressBar* progressBar;
    QListWidget* missingList; // one row per missing chapter: number, title, address, reason
    QLabel* listLabel;        // what the chapter list held: doubles merged, an order that runs backwards
    QListWidget* suspectList; // one row per chapter kept although it may be incomplete, with why
    QPushButton* cancelButton;
    QPushButton* retryButton;      // 重试失败章节
    QPushButton* writeButton;      // writes the book, with a gap line for each missing chapter
    QPushButton* emptyCacheButton; // 清空缓存
    QPushButton* closeButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives a wrapped label the height its whole text takes at its width.
    static void KeepWhole(QLabel* label);

    struct Sample {
        qint64 ms;
        std::uint64_t bytes;
        int32_t chapters;
    };

    QElapsedTimer clock_;
    std::deque<Sample> samples_; // the last few seconds, for a speed that follows changes
    int missingShown_ = -1;
    int suspectShown_ = -1;
};

// What the download made of its chapter list, a sentence for each finding; empty when there is none.
QString ChapterListNote(const MIYXMLHTTP::BookDownload& download);
// "第 3 章 标题（地址）：原因"
QString ChapterRow(const MIYXMLHTTP::BookDownload& download, std::size_t index, const std::string& reason);

// "1.0–1.2 秒", "200–400 毫秒": the gap between two requests to a host.
QString GapText(int leastMs, int mostMs);
// A slowed host as the progress window names it: why, and its pace now or when it came back.
QString SlowedHostText(const std::string& host, const MIYXMLHTTP::HostPace& pace);
// "1 分 05 秒" and the like.
QString DurationText(qint64 seconds);
