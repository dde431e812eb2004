#include "form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Form1 window(LoadReaderSettings());
    window.Form_Load();
    window.show(); // the size-change pass runs as the window is first shown
    return application.exec();
}
