#include "window/reader_start.h"

#include "sites/site_layouts.h"
#include "window/download/book_downloads.h"
#include "window/first_frame.h"
#include "window/form1.h"
#include "window/reader_application.h"
#include "window/shelf/reader_shelf.h"
#include "window/shelf/shelf_tab.h"
#include "window/shelf/shelf_update.h"
#include "window/shelf_search_access.h"
#include "window/site_layouts.h"
#include "window/transfer_loop.h"

#include <QGuiApplication>

std::unique_ptr<Form1> MakeReaderWindow(ReaderSettings settings, std::vector<Sites::PageLayout> layouts,
                                        MIYXMLHTTP::TransferEngine& network, ShelfFiles shelf, Form1Seams seams) {
    auto window = std::make_unique<Form1>(std::move(settings), std::move(layouts), network, std::move(seams));
    new BookDownloads(*window, network); // the chapter list's 下载全书… and Ctrl+S; the window owns it
    auto* kept = new ReaderShelf(*window, std::move(shelf.file), std::move(shelf.oldCacheRoot));
    AttachShelfSearch(*window, *kept);              // Ctrl+Shift+F
    auto* update = new ShelfUpdate(*window, *kept); // F5 and the shelf's 检查更新
    auto* tab = new ShelfTab(*window, *kept);       // the 书架 tab, Ctrl+3
    tab->checkBook = [update](Shelf::BookId book) { update->CheckBook(book); };
    tab->bookOpened = [update](Shelf::BookId book) { update->CheckOpenedBook(book); };
    tab->downloadListedBook = [window = window.get()] { BookDownloads::Of(*window).DownloadListedBook(); };
    tab->searchShelf = [window = window.get()](Shelf::Store& store, std::optional<Shelf::BookId> book,
                                               const QString& title) {
        OpenShelfSearch(*window, store, book ? std::optional(ListedShelfBook{*book, title}) : std::nullopt);
    };
    QObject::connect(update, &ShelfUpdate::bookChecked, tab,
                     [tab](const Shelf::BookCheck& book, int, int) { tab->ShowCheck(book); });
    QObject::connect(update, &ShelfUpdate::finished, tab, [tab, window = window.get()] {
        if (window->Frame8->isVisible()) {
            tab->Refresh(); // where the reader is and how many chapters there are may have changed
        }
    });
    return window;
}

void ShowReaderWindow(Form1& window) {
    window.Form_Load();
    window.show();
}

int StartReader(int& argc, char** argv, const std::function<int(Form1& window)>& run) {
    ReaderApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(READER_APP_ID));
    ReaderSettings settings = LoadReaderSettings();
    Sites::SiteLayouts site = Sites::ReadSiteLayouts(SiteLayoutsFolder().toStdU16String());
    // One engine under every transfer of the reader; it outlives the window and what the window owns.
    TransferLoop network(settings.fetch);
    const std::unique_ptr<Form1> window =
        MakeReaderWindow(std::move(settings), std::move(site.layouts), network.Engine(), ShelfFiles{});
    ShowReaderWindow(*window);
    // A broken layout file is named once, and the reader goes on with every other.
    ReportLayoutFaults(site.faults, Form1Seams{}.WithDefaults().showFailure, window.get());
    // The shelf opens once the window's first frame is up, so that it never holds that frame back.
    ReaderShelf* shelf = &ReaderShelf::Of(*window);
    AfterFirstFrame(*window, *shelf, [shelf, window = window.get()] {
        shelf->Store();
        ShelfUpdate::Of(*window).CheckIfDue();
    });
    return run(*window);
}
