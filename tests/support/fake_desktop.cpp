// The scripted desktop of the tests.
#include "fake_desktop.h"

using platform::MsgAnswer;

FakeDesktop::FakeDesktop() {
    platform::setDesktop(this);
}

FakeDesktop::~FakeDesktop() {
    platform::setDesktop(nullptr);
}

MsgAnswer FakeDesktop::messageBox(QWidget*, const QString& text, const QString& title,
                                  platform::MsgButtons buttons, MsgAnswer defaultAnswer) {
    const RecordedMessage message{text, title, buttons, defaultAnswer};
    messages.append(message);
    log.append(QStringLiteral("message:") + title);
    if (onMessage)
        onMessage(message);
    if (answers.empty())
        return buttons == platform::MsgButtons::Ok ? MsgAnswer::Ok : defaultAnswer;
    const MsgAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList FakeDesktop::messageTitles() const {
    QStringList titles;
    for (const RecordedMessage& message : messages)
        titles << message.title;
    return titles;
}

void FakeDesktop::beep() {
    ++beeps;
    log.append(QStringLiteral("beep"));
}

void FakeDesktop::endProgram() {
    ++ends;
    log.append(QStringLiteral("end"));
}

void FakeDesktop::openWithAssociatedApp(QWidget*, const QString& entry) {
    opened.append(entry);
    log.append(QStringLiteral("open:") + entry);
}

std::optional<QString> FakeDesktop::saveFileName(QWidget*, const QString& filter,
                                                 const QString& proposedName) {
    saveDialogs.append({filter, proposedName});
    log.append(QStringLiteral("save-dialog"));
    if (onSaveDialog)
        onSaveDialog();
    if (saveNames.empty())
        return std::nullopt;
    // The name is taken out as a QString: a copy of the optional made GCC warn of a member
    // that may be used uninitialized.
    const bool cancelled = !saveNames.front().has_value();
    const QString name = cancelled ? QString() : *saveNames.front();
    saveNames.pop_front();
    if (cancelled)
        return std::nullopt;
    return name;
}

bool FakeDesktop::pickFont(QWidget*, platform::FontChoice& choice) {
    fontPresets.append(choice);
    log.append(QStringLiteral("font-picker"));
    if (fontPicks.empty())
        return false;
    std::optional<platform::FontChoice> pick = fontPicks.front();
    fontPicks.pop_front();
    if (!pick)
        return false;
    choice = *pick;
    return true;
}

bool FakeDesktop::pickColour(QWidget*, qint32& colour) {
    colourPresets.append(colour);
    log.append(QStringLiteral("colour-picker"));
    if (colourPicks.empty())
        return false;
    std::optional<qint32> pick = colourPicks.front();
    colourPicks.pop_front();
    if (!pick)
        return false;
    colour = *pick;
    return true;
}
