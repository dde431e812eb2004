// The least a Qt Widgets program can do: show one empty frameless window.
#include "bench/startup_probe.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(1017, 736);
    window.show();
    return ReportWhenShown(window);
}
