// The real desktop: Qt's message boxes, beep, dialogs and the process end.
#pragma once

#include "platform/desktop.h"

namespace platform {

class QtDesktop final : public Desktop {
public:
    MsgAnswer messageBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons,
                         MsgAnswer defaultAnswer) override;
    void beep() override;
    void endProgram() override;
    void openWithAssociatedApp(QWidget* owner, const QString& entry) override;
    std::optional<QString> saveFileName(QWidget* owner, const QString& filter, const QString& proposedName) override;
    bool pickFont(QWidget* owner, FontChoice& choice) override;
    bool pickColour(QWidget* owner, qint32& colour) override;
};

} // namespace platform
