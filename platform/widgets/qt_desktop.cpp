// The real desktop's message boxes and beep, and its installation.
#include "platform/widgets/qt_desktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

void InstallQtDesktop() {
    static QtDesktop real;
    setProgramDesktop(&real);
}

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

void QtDesktop::beep() {
    QApplication::beep();
}

} // namespace platform
