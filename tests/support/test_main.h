// The main function of every test program: a private HOME and XDG folders, the offscreen
// platform unless one was chosen, Qt's Japanese translation and font substitutions, and the
// settings store pointed at a temporary INI file.
#pragma once

#include <QString>
#include <QTest>

namespace testenv {

// Sets up the private folders and environment; call before the application object exists.
void PrepareProcess();
// Installs what the program installs at start-up and points the store at a fresh file.
void PrepareApplication();
// The private folder of this test run (HOME).
QString Home();
// A fresh, empty settings file for the next test; returns its path.
QString FreshSettingsFile();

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
