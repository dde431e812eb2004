#include "window/form1_seams.h"

#include "window/event_pump.h"
#include "window/reader_settings.h"

#include <QMessageBox>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

Form1Seams Form1Seams::WithDefaults() const {
    Form1Seams s = *this;
    if (!s.showFailure) {
        s.showFailure = [](QWidget* parent, const QString& text) {
            QMessageBox::critical(parent, QStringLiteral("墨舟在线小说阅读器"), text);
        };
    }
    if (!s.startBrowser) {
        // The desktop's default browser, given the address as its one argument, not waited for.
        s.startBrowser = [](const QString& address) {
            return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{address});
        };
    }
    if (!s.endProgram) {
        s.endProgram = [] {
            std::fflush(nullptr);
            std::_Exit(0); // at once: nothing is kept, and a wait in progress must not finish first
        };
    }
    if (!s.keepSetting) {
        s.keepSetting = [](Setting key, const QVariant& value) { SaveReaderSetting(key, value); };
    }
    if (!s.pumpEvents) {
        s.pumpEvents = PumpPendingEvents;
    }
    return s;
}
