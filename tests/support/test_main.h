// The main function of every test program: a private HOME and XDG folders, the offscreen
// platform unless one was chosen, and Qt's Japanese translation and font substitutions. Each
// settings store (a main window's, a test's own) is pointed at a fresh file by its test.
#pragma once

#include "support/test_env.h"

#include <QApplication>

namespace testenv {

// Installs what the program installs at start-up.
void PrepareApplication();

} // namespace testenv

#define LYSTREL_TEST_MAIN(TestObject)                                                                        \
    int main(int argc, char** argv) {                                                                        \
        testenv::PrepareProcess();                                                                           \
        QApplication app(argc, argv);                                                                        \
        testenv::PrepareApplication();                                                                       \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
