// Dispatch of the side effects to the installed desktop, and the real Qt desktop's simple effects.
#include "platform/desktop.h"

#include "platform/program_facts.h"
#include "platform/widgets/qt_desktop.h"
#include "platform/settings_backend.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <cstdio>

#ifdef Q_OS_WIN
#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace platform {

namespace {
Desktop* g_replacement = nullptr;
QtDesktop& realDesktop() {
    static QtDesktop real;
    return real;
}
} // namespace

Desktop& desktop() { return g_replacement ? *g_replacement : realDesktop(); }
void setDesktop(Desktop* replacement) { g_replacement = replacement; }

MsgAnswer MsgBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons,
                 MsgAnswer defaultAnswer) {
    return desktop().messageBox(owner, text, title, buttons, defaultAnswer);
}
void Beep() { desktop().beep(); }
void EndProgram() { desktop().endProgram(); }
void OpenWithAssociatedApp(QWidget* owner, const QString& entry) { desktop().openWithAssociatedApp(owner, entry); }

MsgAnswer QtDesktop::messageBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons,
                                MsgAnswer defaultAnswer) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, owner);
    if (buttons == MsgButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return MsgAnswer::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultAnswer == MsgAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    const int pressed = box.exec();
    return pressed == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

void QtDesktop::beep() { QApplication::beep(); }

void QtDesktop::endProgram() {
    SettingsBackend::instance().sync();
    std::fflush(nullptr);
#ifdef Q_OS_WIN
    std::_Exit(0);
#else
    ::_exit(0);
#endif
}

void QtDesktop::openWithAssociatedApp(QWidget*, const QString& entry) {
    if (entry.isEmpty())
        return;
    // A relative entry is taken relative to the program's folder, the working directory the
    // original shell request named. Never a command line: the path goes in as a file URL.
    const QString path = QDir::isAbsolutePath(entry) ? entry : QDir(ProgramFolder()).filePath(entry);
    // Cleaned first: "//tmp/a.mp3" would otherwise become a URL of the host "tmp".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(path)));
}

} // namespace platform
