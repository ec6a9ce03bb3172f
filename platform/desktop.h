// The program's side effects and modal dialogs, behind one replaceable interface. The effects
// that need no window (ending the process, opening a file) are here; the message boxes, dialogs
// and pickers are the widgets' (platform/widgets/qt_desktop.h), installed at start-up. Tests
// install a scripted fake. `owner` is the window a box or dialog belongs to; callers only pass
// it on.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QWidget;

namespace platform {

enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

// What the font picker is preset with and hands back. Colours are stored colour values
// (a Windows colour reference or a system colour 0x800000nn), never resolved QColors.
struct FontChoice {
    QString name;
    float size = 11.0f;
    bool bold = false;
    bool italic = false;
    bool strikeout = false;
    bool underline = false;
    qint32 colour = 0;
    float minSize = 1.0f;
    float maxSize = 1638.0f;
};

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Modal message box without icon; gives the button pressed.
    virtual MsgAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                                 MsgButtons buttons, MsgAnswer defaultAnswer) = 0;
    virtual void beep() = 0;
    // Ends the process at once. A fake records the request and returns; callers return right after.
    virtual void endProgram() = 0;
    // Opens a file with the application the desktop associates with it; the result is not examined.
    virtual void openWithAssociatedApp(QWidget* owner, const QString& entry) = 0;
    // The save dialog: the chosen full path, or nothing when cancelled or failed.
    virtual std::optional<QString> saveFileName(QWidget* owner, const QString& filter,
                                                const QString& proposedName) = 0;
    // The font picker: true and the choice updated when confirmed; false leaves it unchanged.
    virtual bool pickFont(QWidget* owner, FontChoice& choice) = 0;
    // The colour picker, opened on the preset colour.
    virtual bool pickColour(QWidget* owner, qint32& colour) = 0;
};

// The effects that need no window, done for real; a question gets its default answer (and its
// text on stderr), a dialog or picker is cancelled and a beep is silent.
class SystemDesktop : public Desktop {
  public:
    MsgAnswer messageBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons,
                         MsgAnswer defaultAnswer) override;
    void beep() override;
    void endProgram() override;
    void openWithAssociatedApp(QWidget* owner, const QString& entry) override;
    std::optional<QString> saveFileName(QWidget* owner, const QString& filter,
                                        const QString& proposedName) override;
    bool pickFont(QWidget* owner, FontChoice& choice) override;
    bool pickColour(QWidget* owner, qint32& colour) override;
};

// The desktop in use: a test's replacement when one is installed, else the program's own.
Desktop& desktop();
// Installs a replacement (not owned); nullptr goes back to the program's own desktop.
void setDesktop(Desktop* replacement);
// The program's own desktop (not owned), installed once at start-up; until then, and with
// nullptr, a SystemDesktop.
void setProgramDesktop(Desktop* programDesktop);

// Shorthands for the common calls.
MsgAnswer MsgBox(QWidget* owner, const QString& text, const QString& title,
                 MsgButtons buttons = MsgButtons::Ok, MsgAnswer defaultAnswer = MsgAnswer::Ok);
void Beep();
void EndProgram();
void OpenWithAssociatedApp(QWidget* owner, const QString& entry);

} // namespace platform
