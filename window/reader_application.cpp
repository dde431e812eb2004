#include "reader_application.h"

#include <QtGlobal>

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

ReaderApplication::ReaderApplication(int& argc, char** argv) : QtEventLoopChoice(), QApplication(argc, argv) {
    Forget();
}
