// The real desktop: Qt's message boxes, beep, save dialog and pickers; the effects that need no
// window are SystemDesktop's.
#pragma once

#include "platform/desktop.h"

namespace platform {

class QtDesktop final : public SystemDesktop {
  public:
    MsgAnswer messageBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons,
                         MsgAnswer defaultAnswer) override;
    void beep() override;
    std::optional<QString> saveFileName(QWidget* owner, const QString& filter,
                                        const QString& proposedName) override;
    bool pickFont(QWidget* owner, FontChoice& choice) override;
    bool pickColour(QWidget* owner, qint32& colour) override;
};

// Makes QtDesktop the program's desktop (setProgramDesktop); called at start-up.
void InstallQtDesktop();

} // namespace platform
