#include "form1.h"
#include "reader_application.h"

#include <QGuiApplication>

int main(int argc, char* argv[]) {
    ReaderApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(READER_APP_ID));
    Form1 window(LoadReaderSettings());
    window.Form_Load();
    window.show(); // the size-change pass runs as the window is first shown
    return application.exec();
}
