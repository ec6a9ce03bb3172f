// The close sequence: the appearance stored on every close, the end with an unchanged list, the
// save question with a changed one, and each of its answers; the session's end (the session
// manager's request, SIGTERM and SIGHUP).
#include "core/playlist/save_playlist.h"
#include "core/shared.h"
#include "platform/file_channel.h"
#include "platform/settings_backend.h"
#include "resources/texts.h"
#include "support/fake_desktop.h"
#include "support/main_window_test.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/title_strip.h"
#include "ui/windows/save_confirm_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QWindow>

namespace {

// A close from the window manager: the caption's close box or the system menu.
void closeFromTheTitleBar(QWidget* window) {
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

} // namespace

// Each test: a shown main window with two entries, a scripted desktop, a scratch folder and a
// record of the store's writes.
class TestCloseSequence : public MainWindowTest {
    Q_OBJECT

    QStringList writes; // "key=text", in order

  private slots:
    void init() {
        writes.clear();
        QVERIFY(SetUpMainWindow(Shown::Yes));
        // The window's store from its start on (making and showing the window writes nothing):
        // every write is recorded.
        window->Shared().settings.setObservers(nullptr, [this](const QString& key, const QString& text) {
            writes << key + QLatin1Char('=') + text;
        });
        AddEntries({"C:\\music\\a.mp3", "b.mp3"});
        window->Shared().ListModified = kTrue;
    }
    void cleanup() {
        window->Shared().settings.setObservers(nullptr, nullptr);
        TearDownMainWindow();
    }

    void unchangedListEndsAtOnce_data() {
        QTest::addColumn<bool>("button");
        QTest::newRow("終了") << true;
        QTest::newRow("title bar") << false;
    }
    void unchangedListEndsAtOnce() {
        QFETCH(bool, button);
        window->Shared().ListModified = kFalse;
        if (button)
            window->closebtm->click();
        else
            closeFromTheTitleBar(window.get());
        QCOMPARE(fake->ends, 1);
        QVERIFY(!window->SaveQuestion());
        QCOMPARE(fake->beeps, 0);
        QVERIFY(fake->log.last() == QLatin1String("end"));
        QCOMPARE(writes.last(), QStringLiteral("DelDir=0")); // stored before the end
    }

    // Every close stores the appearance from the controls, in this order, DelDir last and the
    // list's bold never.
    void storesTheAppearance_data() {
        QTest::addColumn<qint16>("modified");
        QTest::newRow("unchanged list") << kFalse;
        QTest::newRow("changed list") << kTrue;
    }
    void storesTheAppearance() {
        QFETCH(qint16, modified);
        window->Shared().ListModified = modified;
        window->List1->SetFontName(QStringLiteral("IPAGothic"));
        window->List1->SetFontSize(10.8f);
        window->List1->SetForeColor(0x000000FF);
        window->List1->SetBackColor(qint32(0x80000005u));
        window->List1->SetFontBold(true);
        window->List1->SetFontItalic(true);
        window->Pic->SetBackColor(0x00123456);
        window->Pic->SetFontSize(20.25f);
        window->Pic->SetForeColor(qint32(0x80000007u));
        window->Pic->SetFontBold(true);
        window->Pic->SetFontItalic(false);
        window->Pic->SetFontName(QStringLiteral("ＭＳ Ｐゴシック"));
        window->closebtm->click();
        const QStringList expected = {
            QStringLiteral("ListFont=IPAGothic"),      QStringLiteral("ListFontSize=10.8"),
            QStringLiteral("ListFontColor=255"),       QStringLiteral("ListBGColor=-2147483643"),
            QStringLiteral("ListFontItalic=True"),     QStringLiteral("PicBGColor=1193046"),
            QStringLiteral("PicFontSize=20.25"),       QStringLiteral("PicFontColor=-2147483641"),
            QStringLiteral("PicFontBold=True"),        QStringLiteral("PicFontItalic=False"),
            QStringLiteral("PicFont=ＭＳ Ｐゴシック"), QStringLiteral("DelDir=0")};
        QCOMPARE(writes, expected);
        window->Shared().settings.sync();
        QSettings ini(window->Shared().settings.fileName(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Propaty/DelDir")).toString(), QStringLiteral("0"));
        QVERIFY(!ini.contains(QStringLiteral("Propaty/ListFontBold")));
    }

    void changedListAsks() {
        window->closebtm->click();
        QVERIFY(window->isVisible());
        QVERIFY(window->SaveQuestion());
        QVERIFY(window->SaveQuestion()->isVisible());
        QCOMPARE(fake->beeps, 1);
        QCOMPARE(window->Shared().ExitAfterSave, kTrue);
        QCOMPARE(fake->ends, 0);
        QVERIFY(fake->saveDialogs.isEmpty());
    }

    // A second close while asking stores again and brings the same question to the front,
    // without loading it again (no second beep).
    void secondCloseWhileAsking() {
        window->closebtm->click();
        saved* question = window->SaveQuestion();
        QVERIFY(question);
        writes.clear();
        closeFromTheTitleBar(window.get());
        QCOMPARE(window->SaveQuestion(), question);
        QVERIFY(window->isVisible());
        QCOMPARE(fake->beeps, 1);
        QCOMPARE(writes.size(), 12);
        QCOMPARE(fake->ends, 0);
    }

    // The session manager's request before the session ends: the appearance stored as a close
    // stores it; the save question for a changed list only when the session manager lets the
    // program interact (and it is asked about that only then), and then the session's end is
    // to be cancelled. The program is never ended here.
    void sessionCommitData_data() {
        QTest::addColumn<qint16>("modified");
        QTest::addColumn<bool>("interaction");
        QTest::addColumn<bool>("askingAlready");
        QTest::addColumn<bool>("sessionMayEnd");
        QTest::newRow("unchanged list") << kFalse << true << false << true;
        QTest::newRow("changed list, interaction allowed") << kTrue << true << false << false;
        QTest::newRow("changed list, no interaction") << kTrue << false << false << true;
        QTest::newRow("changed list, question open") << kTrue << true << true << false;
    }
    void sessionCommitData() {
        QFETCH(qint16, modified);
        QFETCH(bool, interaction);
        QFETCH(bool, askingAlready);
        QFETCH(bool, sessionMayEnd);
        window->Shared().ListModified = modified;
        saved* open = nullptr;
        if (askingAlready) {
            window->closebtm->click();
            open = window->SaveQuestion();
            QVERIFY(open);
        }
        writes.clear();
        const int beeps = fake->beeps;
        int asked = 0;
        const bool mayEnd = window->CommitSessionData([&] {
            ++asked;
            return interaction;
        });
        QCOMPARE(mayEnd, sessionMayEnd);
        QCOMPARE(asked, modified == kFalse ? 0 : 1);
        QCOMPARE(writes.size(), 12);
        QCOMPARE(writes.last(), QStringLiteral("DelDir=0"));
        // In the file when the answer goes back, before the event loop runs again: the session
        // manager may end the session, and the program with it, as soon as every program answered.
        QSettings onDisk(window->Shared().settings.fileName(), QSettings::IniFormat);
        for (const QString& write : std::as_const(writes)) {
            const qsizetype at = write.indexOf(QLatin1Char('='));
            QCOMPARE(onDisk.value(QStringLiteral("Propaty/") + write.left(at)).toString(), write.mid(at + 1));
        }
        QCOMPARE(fake->ends, 0);
        QVERIFY(window->isVisible());
        QCOMPARE(window->Shared().ListModified, modified);
        const bool asking = !sessionMayEnd;
        QCOMPARE(window->SaveQuestion() != nullptr, asking);
        if (askingAlready) {
            QCOMPARE(window->SaveQuestion(), open); // brought to the front, not loaded again
            QCOMPARE(fake->beeps, beeps);
        } else if (asking) {
            QVERIFY(window->SaveQuestion()->isVisible());
            QCOMPARE(fake->beeps, beeps + 1);
            QCOMPARE(window->Shared().ExitAfterSave, kTrue);
        }
    }

    // SIGTERM and SIGHUP: stored as a close stores, then ended without a question, also with a
    // changed list and while the question is open.
    void endOnSignal_data() {
        QTest::addColumn<qint16>("modified");
        QTest::addColumn<bool>("askingAlready");
        QTest::newRow("unchanged list") << kFalse << false;
        QTest::newRow("changed list") << kTrue << false;
        QTest::newRow("question open") << kTrue << true;
    }
    void endOnSignal() {
        QFETCH(qint16, modified);
        QFETCH(bool, askingAlready);
        window->Shared().ListModified = modified;
        if (askingAlready)
            window->closebtm->click();
        writes.clear();
        const int beeps = fake->beeps;
        window->Pic->SetFontSize(12.0f);
        window->EndOnSignal();
        QCOMPARE(fake->ends, 1);
        QCOMPARE(fake->log.last(), QStringLiteral("end"));
        QCOMPARE(writes.size(), 12);
        QVERIFY(writes.contains(QStringLiteral("PicFontSize=12")));
        QCOMPARE(writes.last(), QStringLiteral("DelDir=0"));
        QCOMPARE(fake->beeps, beeps);
        QCOMPARE(window->SaveQuestion() != nullptr, askingAlready);
        QVERIFY(fake->saveDialogs.isEmpty());
    }

    // Each answer of the question, and what a later ordinary save and a later close do then.
    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("failureTitle");
        QTest::newRow("はい, saved") << "yes" << true << true << "";
        QTest::newRow("はい, dialog cancelled") << "yesCancel" << false << false << "";
        QTest::newRow("はい, replacement declined") << "yesDecline" << false << false << "";
        QTest::newRow("はい, cannot be written") << "yesFail" << false << false << texts::kSaveFailedTitle;
        QTest::newRow("いいえ") << "no" << true << false << "";
        QTest::newRow("キャンセル") << "cancel" << false << false << "";
        QTest::newRow("close box") << "closeBox" << false << false << "";
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(bool, ended);
        QFETCH(bool, written);
        QFETCH(QString, failureTitle);
        const QString target = at(QStringLiteral("list.m3u"));
        window->closebtm->click();
        saved* question = window->SaveQuestion();
        QVERIFY(question);

        if (answer == QLatin1String("yes")) {
            fake->saveNames.push_back(target);
        } else if (answer == QLatin1String("yesCancel")) {
            fake->saveNames.push_back(std::nullopt);
        } else if (answer == QLatin1String("yesDecline")) {
            QVERIFY(testfiles::WriteAll(target, "old\r\n"));
            fake->saveNames.push_back(at(QStringLiteral("list")));
            fake->answers.push_back(platform::MsgAnswer::No);
        } else if (answer == QLatin1String("yesFail")) {
            fake->saveNames.push_back(target);
            SetWriteFaultHook([](const QString&) { return QStringLiteral("No space left on device"); });
        }
        // While the save dialog is open the question is gone already.
        bool questionGoneDuringDialog = false;
        fake->onSaveDialog = [&] { questionGoneDuringDialog = window->SaveQuestion() == nullptr; };

        if (answer.startsWith(QLatin1String("yes")))
            question->OKButton->click();
        else if (answer == QLatin1String("no"))
            question->NoButton->click();
        else if (answer == QLatin1String("cancel"))
            question->CancelButton->click();
        else
            closeFromTheTitleBar(question);

        QCOMPARE(fake->ends, ended ? 1 : 0);
        QCOMPARE(fake->saveDialogs.size(), answer.startsWith(QLatin1String("yes")) ? 1 : 0);
        if (answer.startsWith(QLatin1String("yes")))
            QVERIFY(questionGoneDuringDialog);
        QCOMPARE(testfiles::ReadAll(target) == QByteArray("C:\\music\\a.mp3\r\nb.mp3\r\n"), written);
        if (!failureTitle.isEmpty()) {
            QCOMPARE(fake->messages.size(), 1);
            QCOMPARE(fake->messages.first().title, failureTitle);
        }
        if (ended)
            return;

        // Back in the running program: the list still marked, nothing open, the request to end
        // after a save withdrawn.
        SetWriteFaultHook(nullptr);
        QVERIFY(!window->SaveQuestion());
        QVERIFY(window->isVisible());
        QCOMPARE(window->Shared().ListModified, kTrue);
        QCOMPARE(window->Shared().ExitAfterSave, kFalse);
        QVERIFY(!window->Shared().channel1.IsOpen());

        // A later close asks again, with a beep, because the question loads anew.
        const int beeps = fake->beeps;
        window->closebtm->click();
        QVERIFY(window->SaveQuestion());
        QCOMPARE(fake->beeps, beeps + 1);
        window->SaveQuestion()->CancelButton->click();

        // A later ordinary save does not end the program.
        fake->saveNames.push_back(at(QStringLiteral("later.m3u")));
        window->Save_playlist->click();
        QCOMPARE(window->Shared().ListModified, kFalse);
        QCOMPARE(fake->ends, 0);
    }
};

LYSTREL_TEST_MAIN(TestCloseSequence)
#include "tst_close_sequence.moc"
