#include "window/reader_application.h"

#include "window/qt_translations.h"
#include "window/reader_font.h"

#include <QtGlobal>

#include <fontconfig/fontconfig.h>

namespace {
constexpr char NoGlib[] = "QT_NO_GLIB";
} // namespace

QtEventLoopChoice::QtEventLoopChoice() {
    if (!qEnvironmentVariableIsSet(NoGlib)) {
        setHere_ = qputenv(NoGlib, "1");
    }
}

void QtEventLoopChoice::Forget() {
    if (setHere_) {
        qunsetenv(NoGlib);
        setHere_ = false;
    }
}

FontConfigurationAhead::FontConfigurationAhead() : reader_([] { FcInit(); }) {}

void FontConfigurationAhead::Join() {
    if (reader_.joinable()) {
        reader_.join();
    }
}

ReaderApplication::ReaderApplication(int& argc, char** argv)
    : QtEventLoopChoice(), FontConfigurationAhead(), QApplication(argc, argv) {
    Forget();
    Join();
    // Every text box lays its text out once with the application's font before it takes its own, so
    // the application's font is the reader's: a different one was loaded, with its fallbacks, only
    // for that first layout.
    setFont(ReaderFont(9, 400));
    InstallQtTranslations(*this);
}
