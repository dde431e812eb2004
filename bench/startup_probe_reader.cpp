// The reader's own start-up, as the program does it, up to the window first shown.
#include "form1.h"
#include "reader_application.h"
#include "startup_probe.h"

int main(int argc, char* argv[]) {
    ReaderApplication application(argc, argv);
    Form1 window(LoadReaderSettings());
    window.Form_Load();
    window.show();
    return ReportWhenShown(window);
}
