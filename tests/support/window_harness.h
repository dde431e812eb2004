#pragma once

#include "sites/site_layouts.h"
#include "tests/support/latch.h"
#include "window/form1.h"
#include "window/reader_start.h"
#include "window/shelf/reader_shelf.h"
#include "window/transfer_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>

// Source literals and server addresses are UTF-8; the window's texts are QStrings.
inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A reader window whose outside effects are recorded instead of happening.
struct WindowHarness {
    QStringList failures;
    std::function<void()> whileFailureShown; // runs inside the failure's display, as a message box's loop
    QStringList browserStarts;
    QStringList shelfMessages;
    bool browserStarts_ = true;
    int programEnds = 0;
    // The window's shelf file: in a folder of the harness's own unless a test names one before Make.
    std::filesystem::path shelfFile;
    QTemporaryDir shelfFolder;
    QVariantMap keptSettings; // what the window kept for the next run, by key
    // The sites the window can read: the built-ins, and what a test adds before Make.
    std::vector<Sites::PageLayout> layouts = Sites::SiteLayouts{}.layouts;
    std::unique_ptr<TransferLoop> network; // outlives the window, as at start-up
    std::unique_ptr<Form1> form;

    static ReaderSettings TestSettings() {
        ReaderSettings settings;
        settings.Set(Setting::FirstSiteHost, QStringLiteral("first.test"));
        settings.Set(Setting::SecondSiteHost, QStringLiteral("second.test"));
        settings.Set(Setting::HomePage, QStringLiteral("http://home.test/"));
        settings.fetch.connectTimeoutMs = 2000;
        settings.fetch.stallMs = 2000;
        return settings;
    }

    Form1& Make(ReaderSettings settings = TestSettings()) {
        Form1Seams seams;
        seams.showFailure = [this](QWidget*, const QString& text) {
            failures.append(text);
            if (whileFailureShown) {
                whileFailureShown();
            }
        };
        seams.startBrowser = [this](const QString& address) {
            browserStarts.append(address);
            return browserStarts_;
        };
        seams.endProgram = [this] { ++programEnds; };
        seams.keepSetting = [this](Setting key, const QVariant& value) {
            keptSettings.insert(QLatin1String(RowOf(key).name), value);
        };
        if (shelfFile.empty()) {
            shelfFile = std::filesystem::path(shelfFolder.filePath(QStringLiteral("shelf.sqlite3")).toStdString());
        }
        form.reset();
        network = std::make_unique<TransferLoop>(settings.fetch);
        form = MakeReaderWindow(std::move(settings), layouts, network->Engine(),
                                {shelfFile, shelfFile.parent_path() / "old-cache"}, seams);
        ReaderShelf::Of(*form).showMessage = [this](QWidget*, const QString& text) { shelfMessages.append(text); };
        return *form;
    }

    // As at start-up.
    Form1& Start(ReaderSettings settings = TestSettings()) {
        Form1& f = Make(std::move(settings));
        ShowReaderWindow(f);
        QCoreApplication::processEvents();
        return f;
    }
};

// Runs step from the event loop, again and again, once the server holds a request at the latch:
// from inside whatever wait the window is in at that moment. The latch is released as soon as step
// answers true, and after five seconds in any case, so that a test whose condition never comes ends.
inline void WhileHeld(QObject* context, Latch& latch, std::function<bool()> step) {
    auto* poll = new QTimer(context);
    poll->callOnTimeout(context, [poll, &latch, step = std::move(step), since = QElapsedTimer()]() mutable {
        if (!latch.IsHolding()) {
            return;
        }
        if (!since.isValid()) {
            since.start();
        }
        if (step() || since.elapsed() > 5000) {
            latch.Release();
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(1);
}
