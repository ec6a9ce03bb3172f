// A scripted desktop for tests: message-box answers, save-dialog names, picked fonts and colours
// are taken from queues; beeps, opens and ends of the program are recorded. Nothing modal opens.
#pragma once

#include "platform/desktop.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

struct RecordedMessage {
    QString text;
    QString title;
    platform::MsgButtons buttons;
    platform::MsgAnswer defaultAnswer;
};

class FakeDesktop : public platform::Desktop {
  public:
    // Installs itself as the desktop in use; the destructor puts the real one back.
    FakeDesktop();
    ~FakeDesktop() override;

    // Scripts. A message box with no scripted answer takes its default button.
    std::deque<platform::MsgAnswer> answers;
    std::deque<std::optional<QString>> saveNames; // nothing: the dialog is cancelled
    std::deque<std::optional<platform::FontChoice>> fontPicks;
    std::deque<std::optional<qint32>> colourPicks;
    // Runs while a message box is "open", before it answers (to look at the program's state).
    std::function<void(const RecordedMessage&)> onMessage;
    // Runs while the save dialog is "open".
    std::function<void()> onSaveDialog;

    // Records.
    QList<RecordedMessage> messages;
    int beeps = 0;
    int ends = 0;
    QStringList opened;
    struct SaveDialogCall {
        QString filter;
        QString proposedName;
    };
    QList<SaveDialogCall> saveDialogs;
    QList<platform::FontChoice> fontPresets;
    QList<qint32> colourPresets;

    // Events in the order they happened ("message:<title>", "beep", "end", "open:<entry>", "save-dialog").
    QStringList log;
    // The titles of the messages shown so far, in order.
    QStringList messageTitles() const;

    platform::MsgAnswer messageBox(QWidget* owner, const QString& text, const QString& title,
                                   platform::MsgButtons buttons, platform::MsgAnswer defaultAnswer) override;
    void beep() override;
    void endProgram() override;
    void openWithAssociatedApp(QWidget* owner, const QString& entry) override;
    std::optional<QString> saveFileName(QWidget* owner, const QString& filter,
                                        const QString& proposedName) override;
    bool pickFont(QWidget* owner, platform::FontChoice& choice) override;
    bool pickColour(QWidget* owner, qint32& colour) override;
};
