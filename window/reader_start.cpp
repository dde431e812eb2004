#include "window/reader_start.h"

#include "sites/site_layouts.h"
#include "window/download/book_downloads.h"
#include "window/form1.h"
#include "window/reader_application.h"
#include "window/shelf/reader_shelf.h"
#include "window/shelf_search_access.h"
#include "window/site_layouts.h"

#include <QGuiApplication>
#include <QTimer>

int StartReader(int& argc, char** argv, const std::function<int(Form1& window)>& run) {
    ReaderApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(READER_APP_ID));
    ReaderSettings settings = LoadReaderSettings();
    Sites::SiteLayouts site = Sites::ReadSiteLayouts(SiteLayoutsFolder().toStdU16String());
    settings.layouts = std::move(site.layouts);
    Form1 window(std::move(settings));
    new BookDownloads(window); // the chapter list's 下载全书… and Ctrl+S; the window owns it
    auto* shelf = new ReaderShelf(window, ReaderShelf::DefaultFile(), ReaderShelf::DefaultOldCacheRoot());
    AttachShelfSearch(window, *shelf); // Ctrl+Shift+F
    window.Form_Load();
    window.show(); // the size-change pass runs as the window is first shown
    // A broken layout file is named once, and the reader goes on with every other.
    ReportLayoutFaults(site.faults, Form1Seams{}.WithDefaults().showFailure, &window);
    // The shelf opens once the window is up, so that it never holds back the first window.
    QTimer::singleShot(0, shelf, [shelf] { shelf->Store(); });
    return run(window);
}
