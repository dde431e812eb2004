#pragma once

#include "form1.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

// A reader window whose outside effects are recorded instead of happening.
struct WindowHarness {
    QStringList failures;
    QStringList browserStarts;
    bool browserStarts_ = true;
    int programEnds = 0;
    std::unique_ptr<Form1> form;

    static ReaderSettings TestSettings() {
        ReaderSettings settings;
        settings.firstSiteHost = QStringLiteral("first.test");
        settings.secondSiteHost = QStringLiteral("second.test");
        settings.homePage = QStringLiteral("http://home.test/");
        settings.fetch.connectTimeoutMs = 2000;
        settings.fetch.stallMs = 2000;
        return settings;
    }

    Form1& Make(ReaderSettings settings = TestSettings()) {
        Form1Seams seams;
        seams.showFailure = [this](QWidget*, const QString& text) { failures.append(text); };
        seams.startBrowser = [this](const QString& address) {
            browserStarts.append(address);
            return browserStarts_;
        };
        seams.endProgram = [this] { ++programEnds; };
        form = std::make_unique<Form1>(std::move(settings), seams);
        return *form;
    }

    // As at start-up: the load pass, then the window shown, which runs the size-change pass.
    Form1& Start(ReaderSettings settings = TestSettings()) {
        Form1& f = Make(std::move(settings));
        f.Form_Load();
        f.show();
        QCoreApplication::processEvents();
        return f;
    }
};
