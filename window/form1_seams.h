#pragma once

#include "window/reader_settings.h"

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// Everything the window does outside itself, replaceable so that a test never blocks on a message box,
// starts a browser or ends its own process.
struct Form1Seams {
    // Shows a failure that reached a handler; the default is a modal message box.
    std::function<void(QWidget* parent, const QString& text)> showFailure;
    // Starts the web browser with the one argument given; false when it cannot be started.
    std::function<bool(const QString& address)> startBrowser;
    // Ends the program at once, also from inside a fetch wait or a list fill.
    std::function<void()> endProgram;
    // Keeps one of the reader's choices for the next run; the default writes reader.ini.
    std::function<void(Setting key, const QVariant& value)> keepSetting;
    // Handles every pending window event and returns.
    std::function<void()> pumpEvents;

    // The real platform pieces for whatever a caller left empty.
    Form1Seams WithDefaults() const;
};
