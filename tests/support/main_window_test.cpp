// Set-up and clean-up of the main window tests.
#include "main_window_test.h"

#include "core/playlist/save_playlist.h"
#include "core/shared.h"
#include "platform/file_channel.h"
#include "support/as_user.h"
#include "support/test_main.h"
#include "ui/list_box.h"

#include <QDataStream>
#include <QDir>
#include <QTest>

bool MainWindowTest::SetUpMainWindow(Shown shown) {
    startDirectory_ = QDir::currentPath();
    fake = std::make_unique<FakeDesktop>();
    dir = std::make_unique<QTemporaryDir>();
    window = std::make_unique<Main>();
    testenv::FreshSettingsFile(window->Shared().settings);
    if (!dir->isValid())
        return false;
    if (shown == Shown::Yes) {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    return true;
}

void MainWindowTest::TearDownMainWindow() {
    QDir::setCurrent(startDirectory_); // leaves a folder that goes with the test, or a mount
    SetWriteFaultHook(nullptr);
    window.reset();
    fake.reset();
    dir.reset();
}

void MainWindowTest::AddEntries(const QStringList& entries) {
    for (const QString& entry : entries)
        window->List1->AddItem(entry);
}

bool MainWindowTest::RunAsUser(const std::function<void()>& act) {
    QString error;
    const std::optional<QByteArray> packed = asuser::Run(
        [&] {
            act();
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << qint32(fake->messages.size());
            for (const RecordedMessage& message : fake->messages)
                out << message.text << message.title << qint32(message.buttons)
                    << qint32(message.defaultAnswer);
            const SharedState& shared = window->Shared();
            out << fake->opened << qint32(fake->ends) << fake->log << shared.ListModified
                << shared.ExitAfterSave;
            // What the child took from the scripts is gone from them here too.
            out << qint32(fake->saveNames.size()) << qint32(fake->answers.size());
            return bytes;
        },
        &error);
    if (!packed) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    QDataStream in(*packed);
    qint32 count = 0;
    in >> count;
    fake->messages.clear();
    for (qint32 i = 0; i < count; ++i) {
        RecordedMessage message;
        qint32 buttons = 0;
        qint32 answer = 0;
        in >> message.text >> message.title >> buttons >> answer;
        message.buttons = platform::MsgButtons(buttons);
        message.defaultAnswer = platform::MsgAnswer(answer);
        fake->messages << message;
    }
    qint32 ends = 0;
    SharedState& shared = window->Shared();
    in >> fake->opened >> ends >> fake->log >> shared.ListModified >> shared.ExitAfterSave;
    fake->ends = ends;
    qint32 saveNamesLeft = 0;
    qint32 answersLeft = 0;
    in >> saveNamesLeft >> answersLeft;
    while (qint32(fake->saveNames.size()) > saveNamesLeft)
        fake->saveNames.pop_front();
    while (qint32(fake->answers.size()) > answersLeft)
        fake->answers.pop_front();
    return in.status() == QDataStream::Ok;
}
