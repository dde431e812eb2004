#include <QApplication>

#include <gtest/gtest.h>

// GoogleTest with a QApplication around it: window tests need one for the life of the run.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
