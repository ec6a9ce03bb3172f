// Set-up and clean-up of the main window tests.
#include "main_window_test.h"

#include "platform/file_channel.h"
#include "playlist/list_box.h"
#include "playlist/shared.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

namespace {

void clearSharedFlags() {
    ListModified = kFalse;
    ExitAfterSave = kFalse;
    ImportCancelled = kFalse;
}

} // namespace

bool MainWindowTest::SetUpMainWindow(Shown shown) {
    startDirectory_ = QDir::currentPath();
    testenv::FreshSettingsFile();
    clearSharedFlags();
    platform::FileChannel::One().Abandon();
    fake = std::make_unique<FakeDesktop>();
    dir = std::make_unique<QTemporaryDir>();
    window = std::make_unique<Main>();
    if (!dir->isValid())
        return false;
    if (shown == Shown::Yes) {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    return true;
}

void MainWindowTest::TearDownMainWindow() {
    QDir::setCurrent(startDirectory_); // leaves a folder that goes with the test, or a mount
    platform::FileChannel::SetOutputFaultHook(nullptr);
    platform::FileChannel::One().Abandon();
    window.reset();
    fake.reset();
    dir.reset();
    clearSharedFlags();
}

void MainWindowTest::AddEntries(const QStringList& entries) {
    for (const QString& entry : entries)
        window->List1->AddItem(entry);
}
