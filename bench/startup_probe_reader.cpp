// The reader's own start-up, through the program's own code, up to the window first shown.
#include "form1.h"
#include "reader_start.h"
#include "startup_probe.h"

int main(int argc, char* argv[]) {
    return StartReader(argc, argv, [](Form1& window) { return ReportWhenShown(window); });
}
