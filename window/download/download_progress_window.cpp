/*
 * Shows one download's state and words its chapter rows and notes, which the closing message uses
 * too. The job calls Show again and again; each call reads the download afresh, adds a sample for
 * the speed and refills the labels, and the two chapter lists are rebuilt when they may have
 * changed. Status text comes separately through SetStatus. Wrapped labels are kept tall enough for
 * their text by KeepWhole, which runs after a change of text and, through the event filter, after
 * a resize.
 */
#include "window/download/download_progress_window.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// How far back the speed looks: long enough to smooth out single chapters, short enough to follow
// a change.
constexpr qint64 SpeedWindowMs = 5000;
}

// Shows two units at most, the smaller padded to two digits: 59 gives "59 秒", 125 gives "2 分 05
// 秒", and 3725 gives "1 小时 02 分", its 5 seconds dropped.
QString DurationText(qint64 seconds) {
    if (seconds < 60) {
        return QStringLiteral("%1 秒").arg(seconds);
    }
    if (seconds < 3600) {
        return QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1 小时 %2 分").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString ChapterListNote(const MIYXMLHTTP::BookDownload& download) {
    QStringList notes;
    if (download.MergedDoubles() > 0) {
        QString note =
            QStringLiteral("章节目录里有 %1 个重复的章节地址，已合并，每章只下载一次").arg(download.MergedDoubles());
        // The latest-chapters part stands inside the note on merged addresses, so it is not
        // mentioned when nothing was merged.
        if (download.LatestBlock() > 0) {
            note += QStringLiteral("（其中 %1 个是目录顶部的“最新章节”）").arg(download.LatestBlock());
        }
        notes.append(note + QStringLiteral("。"));
    }
    if (download.RunsBackwards()) {
        notes.append(QStringLiteral("章节目录是倒序的（新的章节在前），书中的章节按目录原样排列，没有调整次序。"));
    }
    // Empty when there is nothing to say, which the closing message tests before adding it.
    return notes.join(QLatin1Char('\n'));
}

// The index counts from 0, the row from 1, and the index must lie within the chapter list. Title,
// address and reason are filled in by a single call, so a "%4" inside a title is not taken for a
// place to fill.
QString ChapterRow(const MIYXMLHTTP::BookDownload& download, std::size_t index, const std::string& reason) {
    const MIYXMLHTTP::BookChapter& chapter = download.Chapters()[index];
    return QStringLiteral("第 %1 章 %2（%3）：%4")
        .arg(index + 1)
        .arg(QString::fromStdU16String(chapter.title), QString::fromStdU16String(chapter.address),
             QString::fromStdString(reason));
}

QString GapText(int leastMs, int mostMs) {
    // The larger value picks the unit for both ends: 250 and 900 give "250–900 毫秒", 800 and 1200
    // give "0.8–1.2 秒".
    if (mostMs < 1000) {
        return leastMs == mostMs ? QStringLiteral("%1 毫秒").arg(leastMs)
                                 : QStringLiteral("%1–%2 毫秒").arg(leastMs).arg(mostMs);
    }
    const auto seconds = [](int ms) { return QString::number(ms / 1000.0, 'f', 1); };
    return leastMs == mostMs ? QStringLiteral("%1 秒").arg(seconds(leastMs))
                             : QStringLiteral("%1–%2 秒").arg(seconds(leastMs), seconds(mostMs));
}

QString SlowedHostText(const std::string& host, const MIYXMLHTTP::HostPace& pace) {
    const QString name = QString::fromStdString(host);
    const QString why = QStringLiteral("HTTP %1").arg(pace.Why());
    if (pace.Slowed()) {
        return QStringLiteral("%1（因 %2 放慢：现在每两次请求间隔 %3，同时最多 %4 个连接）")
            .arg(name, why, GapText(pace.LeastGapMs(), pace.MostGapMs()))
            .arg(pace.Connections());
    }
    // The pace keeps the loop's monotonic time; the reader wants the wall clock's.
    const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(
        MIYXMLHTTP::HostPace::Clock::now() - pace.RecoveredAt().value_or(MIYXMLHTTP::HostPace::Clock::now()));
    // Counts back from the present by the time elapsed: a host that recovered 90 seconds ago, seen
    // at 14:30:00, shows 14:28:30.
    const QString back = QDateTime::currentDateTime().addMSecs(-ago.count()).toString(QStringLiteral("HH:mm:ss"));
    return QStringLiteral("%1（曾因 %2 放慢，已于 %3 恢复正常）").arg(name, why, back);
}

DownloadProgressWindow::DownloadProgressWindow(const QString& bookTitle, QWidget* parent) : QDialog(parent) {
    // The reader can go on reading in the main window while the book downloads.
    setModal(false);
    setWindowTitle(QStringLiteral("下载全书 - 《%1》").arg(bookTitle));
    setObjectName(QStringLiteral("DownloadProgressWindow"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("《%1》").arg(bookTitle), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    progressBar = new QProgressBar(this);
    progressBar->setAccessibleName(QStringLiteral("下载进度"));
    layout->addWidget(progressBar);
    countsLabel = new QLabel(this);
    trafficLabel = new QLabel(this);
    hostsLabel = new QLabel(this);
    hostsLabel->setWordWrap(true);
    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    for (QLabel* label : {countsLabel, trafficLabel, hostsLabel, statusLabel}) {
        layout->addWidget(label);
    }
    layout->addWidget(new QLabel(QStringLiteral("未能下载的章节："), this));
    missingList = new QListWidget(this);
    missingList->setAccessibleName(QStringLiteral("未能下载的章节"));
    missingList->setWordWrap(true); // a reason is worth reading whole
    // Both lists have the same stretch, so they share the spare height between them.
    layout->addWidget(missingList, 1);
    layout->addWidget(new QLabel(QStringLiteral("内容可能不完整的章节（已保存，书中有标明）："), this));
    suspectList = new QListWidget(this);
    suspectList->setAccessibleName(QStringLiteral("内容可能不完整的章节"));
    suspectList->setWordWrap(true);
    layout->addWidget(suspectList, 1);
    listLabel = new QLabel(this);
    listLabel->setWordWrap(true);
    layout->addWidget(listLabel);
    // A wrapped label asks its layout for no more height than one line: the window, however narrow or
    // short, keeps each such label's whole text in view, and the lists give up the room.
    for (QLabel* label : {hostsLabel, statusLabel, listLabel}) {
        label->installEventFilter(this);
    }
    auto* buttons = new QHBoxLayout;
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    retryButton = new QPushButton(QStringLiteral("重试失败章节"), this);
    writeButton = new QPushButton(QStringLiteral("缺章照写"), this);
    writeButton->setToolTip(QStringLiteral("保存全书，未能下载的章节处写明“本章未能下载”"));
    emptyCacheButton = new QPushButton(QStringLiteral("清空缓存"), this);
    emptyCacheButton->setToolTip(QStringLiteral("删除这本书已下载到缓存中的所有章节"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* button : {cancelButton, retryButton, writeButton, emptyCacheButton, closeButton}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Closes the window and nothing more; the download goes on without it.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    resize(560, 420);
    // Show takes its sample times from this clock, so it must be running before the first call.
    clock_.start();
}

void DownloadProgressWindow::SetStatus(const QString& status) {
    statusLabel->setText(status);
    statusLabel->setToolTip(status); // also whole where a long address cannot wrap
    // New text at an unchanged width brings no resize event, so the height has to be set here.
    KeepWhole(statusLabel);
}

void DownloadProgressWindow::KeepWhole(QLabel* label) {
    // Gives -1 for a label that does not wrap, and such a label is left alone.
    const int whole = label->heightForWidth(label->width());
    // A new minimum can resize the label and lead back here through the event filter; the
    // comparison ends that round.
    if (whole > 0 && label->minimumHeight() != whole) {
        label->setMinimumHeight(whole);
    }
}

bool DownloadProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            KeepWhole(label);
        }
    }
    // The filter only looks on: the event still reaches the label.
    return QDialog::eventFilter(watched, event);
}

void DownloadProgressWindow::Show(const MIYXMLHTTP::BookDownload& download) {
    const MIYXMLHTTP::DownloadCounts& counts = download.Counts();
    const int32_t total = static_cast<int32_t>(download.Chapters().size());
    // A range of 0 to 0 would turn the bar into an endless busy animation, so an empty book gets a
    // range of 1.
    progressBar->setRange(0, std::max(total, 1));
    progressBar->setValue(counts.done);
    // Once cancelled, nothing waits any more: what is not done is not downloaded.
    countsLabel->setText(download.Cancelled()
                             ? QStringLiteral("已完成 %1 章 · 未下载 %2 章（已取消，共 %3 章）")
                                   .arg(counts.done)
                                   .arg(total - counts.done)
                                   .arg(total)
                             : QStringLiteral("已完成 %1 章 · 等待 %2 章 · 正在下载 %3 章 · 失败 %4 章（共 %5 章）")
                                   .arg(counts.done)
                                   .arg(counts.waiting)
                                   .arg(counts.fetching)
                                   .arg(counts.failed)
                                   .arg(total));

    const qint64 now = clock_.elapsed();
    samples_.push_back({now, counts.bytes, counts.fetchedChapters});
    // With now at 6250, a sample from 1000 is 5250 ms old and goes, while one from 1250 is exactly
    // 5000 and stays. Two are always kept, so that after a long pause there is still an earlier
    // one to measure from.
    while (samples_.size() > 2 && now - samples_.front().ms > SpeedWindowMs) {
        samples_.pop_front();
    }
    const Sample& first = samples_.front();
    const double seconds = static_cast<double>(now - first.ms) / 1000.0;
    // The window speaks Chinese whatever the system's locale: "1.5 MB", "500 字节".
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const auto size = [&chinese](double bytes) {
        return chinese.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
    };
    QString traffic = QStringLiteral("已接收 %1").arg(size(static_cast<double>(counts.bytes)));
    // On the first call the oldest sample is the one just added, and the time between them is 0.
    // The limit avoids dividing by that, or by a span too short to mean anything.
    if (download.Running() && seconds > 0.2) {
        const double bytesPerSecond = static_cast<double>(counts.bytes - first.bytes) / seconds;
        const double chaptersPerSecond = static_cast<double>(counts.fetchedChapters - first.chapters) / seconds;
        traffic += QStringLiteral(" · 速度 %1/秒").arg(size(bytesPerSecond));
        const int32_t left = counts.waiting + counts.fetching;
        // The time left is cut to whole seconds and one is added, so it never reads 0: 121
        // chapters left at 2 a second is 60.5, shown as 61 seconds, "1 分 01 秒". With no chapter
        // fetched in the span there is no rate to divide by.
        traffic +=
            chaptersPerSecond > 0
                ? QStringLiteral(" · 剩余约 %1").arg(DurationText(static_cast<qint64>(left / chaptersPerSecond) + 1))
                : QStringLiteral(" · 剩余时间计算中");
    }
    trafficLabel->setText(traffic);

    QStringList hosts;
    for (const MIYXMLHTTP::BookDownload::SlowedHost& host : download.SlowedHosts()) {
        hosts.append(SlowedHostText(host.name, *host.pace));
    }
    hostsLabel->setText(QStringLiteral("减速的网站：") +
                        (hosts.isEmpty() ? QStringLiteral("无") : hosts.join(QStringLiteral("；"))));

    // Refilling loses the reader's selection and scroll position, so during a run it waits for the
    // count to change. Once the download is at rest each call refills, as the chapters or reasons
    // may differ even where the count is the same.
    if (missingShown_ != counts.failed || !download.Running()) {
        missingShown_ = counts.failed;
        missingList->clear();
        for (std::size_t i = 0; i < download.Chapters().size(); ++i) {
            if (download.State(i) != MIYXMLHTTP::ChapterState::Failed) {
                continue;
            }
            missingList->addItem(ChapterRow(download, i, download.Reason(i)));
        }
    }
    if (suspectShown_ != counts.suspect || !download.Running()) {
        suspectShown_ = counts.suspect;
        suspectList->clear();
        for (std::size_t i = 0; i < download.Chapters().size(); ++i) {
            // A chapter is listed here whenever a reason for doubt is recorded, whatever its
            // state.
            if (!download.Suspect(i).empty()) {
                suspectList->addItem(ChapterRow(download, i, download.Suspect(i)));
            }
        }
    }
    listLabel->setText(ChapterListNote(download));
    // Both texts may have grown or shrunk without a resize; the status label is seen to in
    // SetStatus.
    KeepWhole(hostsLabel);
    KeepWhole(listLabel);
}
