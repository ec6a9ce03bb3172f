// The program's side effects and modal dialogs, behind one replaceable interface.
// The real implementation talks to Qt and the desktop; tests install a scripted fake.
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
    virtual MsgAnswer messageBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons,
                                 MsgAnswer defaultAnswer) = 0;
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

// The desktop in use: the real one unless a test installed another.
Desktop& desktop();
// Installs a replacement (not owned); nullptr goes back to the real desktop.
void setDesktop(Desktop* replacement);

// Shorthands for the common calls.
MsgAnswer MsgBox(QWidget* owner, const QString& text, const QString& title, MsgButtons buttons = MsgButtons::Ok,
                 MsgAnswer defaultAnswer = MsgAnswer::Ok);
void Beep();
void EndProgram();
void OpenWithAssociatedApp(QWidget* owner, const QString& entry);

} // namespace platform
