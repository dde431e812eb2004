/*
 * Ties whole-book downloads to the reader's window: the menu entry and its key, the question on
 * leaving, and the line that tells what is running. Each download is a BookDownloadJob owned by
 * this object, so the child list itself is the register of downloads, and Busy picks out those at
 * work. The running line, the exit question and the test for a book already downloading all go
 * through Busy. A job's busy signal starts a timer that keeps the line current, and the timer
 * stops itself once no job is busy.
 */
#include "window/download/book_downloads.h"

#include "sites/layout_chapter.h"
#include "sites/site_policy.h"
#include "window/download/book_download_job.h"
#include "window/download/download_settings.h"
#include "window/form1.h"
#include "window/shelf/reader_shelf.h"
#include "window/widgets/pressable_label.h"
#include "window/widgets/twips.h"

#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Replaces bad characters one for one, so " 甲/乙? " becomes "甲_乙_". A title of nothing but spaces
// gets the stock name.
QString ProposedFileName(const QString& title) {
    QString name = title.trimmed();
    // Characters that file systems or their users stumble over.
    for (const QChar bad : QStringLiteral("/\\:*?\"<>|")) {
        name.replace(bad, QLatin1Char('_'));
    }
    return name.isEmpty() ? QStringLiteral("小说") : name;
}

} // namespace

BookDownloads::BookDownloads(Form1& form, MIYXMLHTTP::TransferEngine& network)
    : QObject(&form), form_(form), network_(network), menu_(new QMenu(form.List1)),
      download_(new QAction(QStringLiteral("下载全书…"), &form)),
      line_(new PressableLabel(QAccessible::Button, form.Frame7)) {
    setObjectName(QStringLiteral("BookDownloads"));
    // Settings are read once, here; a job takes its own copy of the options when it is made.
    options = DownloadOptionsFrom(form.Settings());
    options.blockPhrases = form.Settings().blockPhrases;
    // The window's site layouts read the chapter pages, also those that go on over several pages.
    const std::vector<Sites::PageLayout>& layouts = form.Layouts();
    pageRule = Sites::LayoutChapterPages(layouts);
    // The lambda keeps a reference to the form's layouts, and so does the copy of it in each job's
    // options. That vector must outlive them all.
    options.sitePolicy = [&layouts](std::u16string_view host) { return Sites::PolicyForHost(layouts, host); };
    showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("下载全书"), text);
    };
    confirmEnd = [](QWidget* parent, const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("退出"), question, QMessageBox::NoButton, parent);
        QPushButton* quit = box.addButton(QStringLiteral("退出"), QMessageBox::AcceptRole);
        // Staying is the default button and the one with the reject role, so both Enter and Esc
        // keep the downloads going.
        box.setDefaultButton(box.addButton(QStringLiteral("继续下载"), QMessageBox::RejectRole));
        box.exec();
        return box.clickedButton() == quit;
    };
    // One action for the menu and the key, so that the menu shows the key beside its entry.
    download_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    download_->setShortcutContext(Qt::WindowShortcut);
    // The form needs the action as well as the menu does: a shortcut works through a widget of the
    // active window, and the menu is closed most of the time.
    form.addAction(download_);
    menu_->addAction(download_);
    connect(download_, &QAction::triggered, this, &BookDownloads::DownloadListedBook);
    form.List1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form.List1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!form_.ListedBook().complete || form_.List1->count() == 0) {
            return; // offered once a chapter list is filled
        }
        // Item views report the spot in viewport coordinates, so the viewport has to map it.
        menu_->popup(form_.List1->viewport()->mapToGlobal(at));
    });
    // Two ways out lead to the same question: the form calls this hook, and the event filter
    // catches a close event.
    form.mayEnd = [this] { return MayEnd(); };
    form.installEventFilter(this);

    // Beside the shelf tab, in the room up to the page address.
    line_->setObjectName(QStringLiteral("DownloadsLine"));
    SetTwips(line_, {1800, 60, 1640, 255});
    line_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    line_->setCursor(Qt::PointingHandCursor);
    line_->setAccessibleName(QStringLiteral("正在下载的书"));
    line_->hide();
    connect(line_, &CaptionLabel::clicked, this, &BookDownloads::ShowRunningWindows);
    lineTimer_.setInterval(500);
    connect(&lineTimer_, &QTimer::timeout, this, &BookDownloads::ShowRunningLine);
}

BookDownloads::~BookDownloads() {
    // Downloads stop while the engine they run on is still there.
    qDeleteAll(findChildren<BookDownloadJob*>(QString(), Qt::FindDirectChildrenOnly));
}

// The form must already have its BookDownloads; the result is used without a null test.
BookDownloads& BookDownloads::Of(Form1& form) {
    return *form.findChild<BookDownloads*>(QString(), Qt::FindDirectChildrenOnly);
}

std::vector<BookDownloadJob*> BookDownloads::Busy() const {
    std::vector<BookDownloadJob*> busy;
    for (BookDownloadJob* job : findChildren<BookDownloadJob*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (job->Busy()) {
            busy.push_back(job);
        }
    }
    return busy;
}

bool BookDownloads::MayEnd() {
    const std::size_t running = Busy().size();
    // With nothing at work the question is skipped and the answer is yes.
    return running == 0 ||
           confirmEnd(&form_,
                      QStringLiteral("有 %1 本书正在下载，退出吗？已下载的章节会保留，下次可继续。").arg(running));
}

bool BookDownloads::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &form_ && event->type() == QEvent::Close && !MayEnd()) {
        // Ignoring the event keeps the window open, and returning true keeps it from the form's
        // own close handling.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void BookDownloads::ShowRunningLine() {
    const std::vector<BookDownloadJob*> busy = Busy();
    if (busy.empty()) {
        // The busy signal starts the timer again when a job next has work.
        lineTimer_.stop();
        line_->hide();
        return;
    }
    QString caption;
    QStringList books;
    for (const BookDownloadJob* job : busy) {
        const MIYXMLHTTP::BookDownload& download = job->Download();
        const QString done = QStringLiteral("%1/%2 章").arg(download.Counts().done).arg(download.Chapters().size());
        const QString doing = download.Running() ? done : QStringLiteral("正在保存");
        // Overwritten on each pass, as it is kept for a single book only: 12 of 300 chapters reads
        // "下载中 12/300 章". With two books the count below replaces it, and the tooltip still names
        // both.
        caption = download.Running() ? QStringLiteral("下载中 ") + done : doing;
        books.append(QStringLiteral("《%1》%2").arg(job->Choice().title, doing));
    }
    if (busy.size() > 1) {
        caption = QStringLiteral("%1 本书下载中").arg(busy.size());
    }
    const QString whole =
        QStringLiteral("正在下载 ") + books.join(QStringLiteral("、")) + QStringLiteral("。点击显示下载窗口");
    line_->setText(caption);
    line_->setToolTip(whole);
    if (line_->accessibleName() != whole) { // each change is announced
        line_->setAccessibleName(whole);
    }
    line_->show();
    line_->raise();
}

void BookDownloads::ShowRunningWindows() {
    for (BookDownloadJob* job : Busy()) {
        job->ProgressWindow()->show();
        job->ProgressWindow()->raise();
        job->ProgressWindow()->activateWindow();
    }
}

// The refusals come in order: no list, a list still filling, a book already at work, a cancelled
// dialog. No job exists until all four are passed.
void BookDownloads::DownloadListedBook() {
    const Form1::Book& listed = form_.ListedBook();
    if (form_.List1->count() == 0) {
        showMessage(&form_, QStringLiteral("还没有可以下载的章节列表。请先打开一本小说的章节目录（在小说列表里选一本，"
                                           "或输入目录页面地址后点“阅读”），再下载全书。"));
        return;
    }
    if (!listed.complete) {
        showMessage(&form_, QStringLiteral("章节列表还在加载，请等它加载完再下载全书。"));
        return;
    }
    BookFileChoice proposal;
    proposal.title = listed.title.trimmed().isEmpty() ? QStringLiteral("小说") : listed.title.trimmed();
    // Where documents go, or the nearest folder there is: a proposal in a folder that is not there fails.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = ProposedFileName(proposal.title) + QStringLiteral(".txt");
    // If /home/u/文档 does not exist, the climb stops at /home/u and the proposal becomes
    // /home/u/name.txt.
    proposal.path = QDir(ExistingFolderFor(QDir(documents).filePath(name))).filePath(name);
    const std::u16string indexAddress = listed.indexAddress.toStdU16String();
    // The same book twice at once would fetch every chapter twice.
    for (BookDownloadJob* running : Busy()) {
        // Jobs at rest are not compared, so a book whose earlier download has ended can be
        // downloaded anew.
        if (running->IndexAddress() == indexAddress) {
            running->ProgressWindow()->show();
            running->ProgressWindow()->raise();
            running->ProgressWindow()->activateWindow();
            return;
        }
    }
    const std::optional<BookFileChoice> choice = ChooseWritablePlace(chooseFile, showMessage, &form_, proposal);
    if (!choice) {
        return;
    }
    // The chapters as the list holds them now: later opens in the window do not change this book.
    std::vector<MIYXMLHTTP::BookChapter> chapters;
    // Takes just the rows both lists have: with 120 in List1 and 118 in List2, 118 chapters are
    // downloaded.
    const int count = std::min(form_.List1->count(), form_.List2->count());
    chapters.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        chapters.push_back({form_.List1->text(i).toStdU16String(), form_.ChapterAddress(i)});
    }
    // The form is the parent of the progress window, while this object owns the job, which is what
    // lets Busy find it.
    auto* job = new BookDownloadJob(network_, ReaderShelf::Of(form_).Store(), indexAddress, std::move(chapters),
                                    *choice, options, pageRule, showMessage, chooseFile, &form_, this);
    // Connected before Start, which already sends the signal. Retries and writes send it too, so
    // the line comes back for them.
    connect(job, &BookDownloadJob::busy, this, [this] {
        ShowRunningLine();
        lineTimer_.start();
    });
    if (!job->Start()) {
        delete job; // at once: a download that never started leaves nothing among the window's downloads
    }
}
