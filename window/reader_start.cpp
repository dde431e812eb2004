#include "reader_start.h"

#include "form1.h"
#include "reader_application.h"

#include <QGuiApplication>

int StartReader(int& argc, char** argv, const std::function<int(Form1& window)>& run) {
    ReaderApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(READER_APP_ID));
    Form1 window(LoadReaderSettings());
    window.Form_Load();
    window.show(); // the size-change pass runs as the window is first shown
    return run(window);
}
