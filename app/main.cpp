#include "form1.h"
#include "reader_application.h"

int main(int argc, char* argv[]) {
    ReaderApplication application(argc, argv);
    Form1 window(LoadReaderSettings());
    window.Form_Load();
    window.show(); // the size-change pass runs as the window is first shown
    return application.exec();
}
