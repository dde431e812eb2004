// The reader's own start-up, through the program's own code, up to the window first shown.
#include "bench/startup_probe.h"
#include "window/form1.h"
#include "window/reader_start.h"

int main(int argc, char* argv[]) {
    return StartReader(argc, argv, [](Form1& window) { return ReportWhenShown(window); });
}
