// The main function of every test program of the core and the widget-free platform: a private
// HOME and XDG folders, the offscreen platform unless one was chosen, a QCoreApplication (no
// windows can be made), and the settings store pointed at a temporary INI file.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>

namespace testenv {

// Sets up the private folders and environment; call before the application object exists.
void PrepareProcess();
// The private folder of this test run (HOME).
QString Home();
// A fresh, empty settings file for the next test; returns its path.
QString FreshSettingsFile();

} // namespace testenv

#define LYSTREL_CORE_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char** argv) {                                                                        \
        testenv::PrepareProcess();                                                                           \
        QCoreApplication app(argc, argv);                                                                    \
        testenv::FreshSettingsFile();                                                                        \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
