/*
 * Hands StartReader a callback that runs Qt's event loop until quit.
 */
#include "window/reader_start.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    return StartReader(argc, argv, [](Form1&) { return QApplication::exec(); });
}
