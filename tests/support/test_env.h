// The main function of every test program of the core and the widget-free platform: a private
// HOME and XDG folders, the offscreen platform unless one was chosen, a QCoreApplication (no
// windows can be made). A test that uses a settings store owns it (a SharedState, or the store
// alone) and points it at a fresh file.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>

namespace platform {
class SettingsBackend;
}

namespace testenv {

// Sets up the private folders and environment; call before the application object exists.
void PrepareProcess();
// The private folder of this test run (HOME).
QString Home();
// A fresh, empty settings file's path, with `store` pointed at it.
QString FreshSettingsFile(platform::SettingsBackend& store);
// A fresh, empty settings file's path, for a store pointed at it later.
QString FreshSettingsPath();

} // namespace testenv

#define LYSTREL_CORE_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char** argv) {                                                                        \
        testenv::PrepareProcess();                                                                           \
        QCoreApplication app(argc, argv);                                                                    \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
