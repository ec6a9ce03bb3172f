// The fixture of the tests that drive the main window. For each test function: a scripted
// desktop, a scratch folder and a main window (which owns the shared state: the flags, file
// channel 1, the settings store, on a fresh file); after it none of them is left, no write fault
// stays injected and the current directory is back where it was.
#pragma once

#include "support/fake_desktop.h"
#include "ui/main_window.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class MainWindowTest : public QObject {
    Q_OBJECT

  protected:
    enum class Shown { No, Yes };

    std::unique_ptr<FakeDesktop> fake;
    std::unique_ptr<Main> window;
    std::unique_ptr<QTemporaryDir> dir;

    // From init(), as QVERIFY(SetUpMainWindow()). Shown::Yes shows the window and waits until it
    // is exposed. False when the folder cannot be made or the window is never exposed.
    bool SetUpMainWindow(Shown shown = Shown::No);
    // From cleanup().
    void TearDownMainWindow();

    // A path in the scratch folder.
    QString at(const QString& name) const { return dir->filePath(name); }
    // Appends the entries to List1, in order.
    void AddEntries(const QStringList& entries);
    // Runs `act` (a save, a send) in a child process that is an unprivileged user (see
    // support/as_user.h) and brings what it did to the desktop and the shared flags back into this
    // process, so that the test checks them as after an act of its own. False when the child
    // failed (the reason is printed).
    bool RunAsUser(const std::function<void()>& act);

  private:
    QString startDirectory_;
};
