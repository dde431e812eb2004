#include "window/download/book_downloads.h"

#include "sites/layout_chapter.h"
#include "sites/site_policy.h"
#include "window/download/book_download_job.h"
#include "window/download/download_settings.h"
#include "window/form1.h"
#include "window/shelf/reader_shelf.h"

#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QStandardPaths>

namespace {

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
    : QObject(&form), form_(form), network_(network), menu_(new QMenu(form.List1)) {
    setObjectName(QStringLiteral("BookDownloads"));
    options = DownloadOptionsFrom(form.Settings());
    options.blockPhrases = form.Settings().blockPhrases;
    // The window's site layouts read the chapter pages, also those that go on over several pages.
    const std::vector<Sites::PageLayout>& layouts = form.Settings().layouts;
    pageRule = Sites::LayoutChapterPages(layouts);
    options.sitePolicy = [&layouts](std::u16string_view host) { return Sites::PolicyForHost(layouts, host); };
    showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("下载全书"), text);
    };
    QAction* download = menu_->addAction(QStringLiteral("下载全书…"));
    connect(download, &QAction::triggered, this, &BookDownloads::DownloadListedBook);
    form.List1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form.List1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!form_.ListedBook().complete || form_.List1->count() == 0) {
            return; // offered once a chapter list is filled
        }
        menu_->popup(form_.List1->viewport()->mapToGlobal(at));
    });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &form);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, &BookDownloads::DownloadListedBook);
}

BookDownloads::~BookDownloads() {
    // Downloads stop while the engine they run on is still there.
    qDeleteAll(findChildren<BookDownloadJob*>(QString(), Qt::FindDirectChildrenOnly));
}

BookDownloads& BookDownloads::Of(Form1& form) {
    return *form.findChild<BookDownloads*>(QString(), Qt::FindDirectChildrenOnly);
}

void BookDownloads::DownloadListedBook() {
    const Form1::Book& listed = form_.ListedBook();
    if (!listed.complete || form_.List1->count() == 0) {
        return;
    }
    BookFileChoice proposal;
    proposal.title = listed.title.trimmed().isEmpty() ? QStringLiteral("小说") : listed.title.trimmed();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    proposal.path = QDir(folder).filePath(ProposedFileName(proposal.title) + QStringLiteral(".txt"));
    const std::u16string indexAddress = listed.indexAddress.toStdU16String();
    // The same book twice at once would fetch every chapter twice.
    for (BookDownloadJob* running : findChildren<BookDownloadJob*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (running->IndexAddress() == indexAddress && running->Download().Running()) {
            running->ProgressWindow()->show();
            running->ProgressWindow()->raise();
            running->ProgressWindow()->activateWindow();
            return;
        }
    }
    const std::optional<BookFileChoice> choice = chooseFile(&form_, proposal);
    if (!choice) {
        return;
    }
    // The chapters as the list holds them now: later opens in the window do not change this book.
    std::vector<MIYXMLHTTP::BookChapter> chapters;
    const int count = std::min(form_.List1->count(), form_.List2->count());
    chapters.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        chapters.push_back({form_.List1->text(i).toStdU16String(), form_.ChapterAddress(i)});
    }
    auto* job = new BookDownloadJob(network_, ReaderShelf::Of(form_).Store(), indexAddress, std::move(chapters),
                                    *choice, options, pageRule, showMessage, &form_, this);
    if (!job->Start()) {
        delete job; // at once: a download that never started leaves nothing among the window's downloads
    }
}
