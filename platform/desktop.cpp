// Dispatch of the side effects to the installed desktop, and the effects that need no window.
#include "platform/desktop.h"

#include "platform/program_facts.h"
#include "platform/settings_backend.h"

#include <QDesktopServices>
#include <QDir>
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
Desktop* g_program = nullptr;
SystemDesktop& systemDesktop() {
    static SystemDesktop system;
    return system;
}
} // namespace

Desktop& desktop() {
    if (g_replacement)
        return *g_replacement;
    return g_program ? *g_program : systemDesktop();
}
void setDesktop(Desktop* replacement) {
    g_replacement = replacement;
}
void setProgramDesktop(Desktop* programDesktop) {
    g_program = programDesktop;
}

MsgAnswer MsgBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons,
                 MsgAnswer defaultAnswer) {
    return desktop().messageBox(owner, text, title, buttons, defaultAnswer);
}
void Beep() {
    desktop().beep();
}
void EndProgram() {
    desktop().endProgram();
}
void OpenWithAssociatedApp(QWidget* owner, const QString& entry) {
    desktop().openWithAssociatedApp(owner, entry);
}

MsgAnswer SystemDesktop::messageBox(QWidget*, const QString& text, const QString& title, MsgButtons buttons,
                                    MsgAnswer defaultAnswer) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : defaultAnswer;
}

void SystemDesktop::beep() {}

void SystemDesktop::endProgram() {
    std::fflush(nullptr);
#ifdef Q_OS_WIN
    std::_Exit(0);
#else
    ::_exit(0);
#endif
}

void SystemDesktop::openWithAssociatedApp(QWidget*, const QString& entry) {
    if (entry.isEmpty())
        return;
    // A relative entry is taken relative to the program's folder, the working directory the
    // original shell request named. Never a command line: the path goes in as a file URL.
    const QString path = QDir::isAbsolutePath(entry) ? entry : QDir(ProgramFolder()).filePath(entry);
    // Cleaned first: "//tmp/a.mp3" would otherwise become a URL of the host "tmp".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::cleanPath(path)));
}

std::optional<QString> SystemDesktop::saveFileName(QWidget*, const QString&, const QString&) {
    return std::nullopt;
}

bool SystemDesktop::pickFont(QWidget*, FontChoice&) {
    return false;
}

bool SystemDesktop::pickColour(QWidget*, qint32&) {
    return false;
}

} // namespace platform
