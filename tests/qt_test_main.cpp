#include "window/reader_application.h"

#include <gtest/gtest.h>

// GoogleTest with the reader's application object around it: window tests need one for the life of the
// run, on the event loop the reader uses.
int main(int argc, char* argv[]) {
    ReaderApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
