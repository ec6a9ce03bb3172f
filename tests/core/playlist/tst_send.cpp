// Sending with リスト送信: "Lystrel.m3u" written in the current directory and handed to the opener
// by its absolute path; nothing for an empty list; a send that cannot write opens nothing.
#include "core/playlist/save_playlist.h"
#include "core/shared.h"
#include "resources/texts.h"
#include "support/as_user.h"
#include "support/fake_desktop.h"
#include "support/main_window_test.h"
#include "support/scratch_mount.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QByteArray kOldBytes = "C:\\old\\sent.mp3\r\n";

} // namespace

// Each test: a main window, a scripted desktop and a scratch folder as the current directory.
class TestSend : public MainWindowTest {
    Q_OBJECT

    QString sendFile() const { return at(QStringLiteral("Lystrel.m3u")); }

  private slots:
    void init() {
        QVERIFY(SetUpMainWindow());
        QVERIFY(QDir::setCurrent(dir->path()));
        window->Shared().ListModified = kTrue;
    }
    void cleanup() { TearDownMainWindow(); }

    void emptyListSendsNothing_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("no send file yet") << false;
        QTest::newRow("send file of an earlier send") << true;
    }
    void emptyListSendsNothing() {
        QFETCH(bool, fileThere);
        if (fileThere)
            QVERIFY(testfiles::WriteAll(sendFile(), kOldBytes));
        window->Command1_Click(); // the handler itself, even though the button is disabled
        QCOMPARE(QFile::exists(sendFile()), fileThere);
        if (fileThere)
            QCOMPARE(testfiles::ReadAll(sendFile()), kOldBytes);
        QVERIFY(fake->opened.isEmpty());
        QVERIFY(fake->messages.isEmpty());
    }

    void writesThenOpensTheSameFile() {
        AddEntries({"C:\\音楽\\曲.mp3", "sub\\relative.wav", "relative/a.mp3", " spaced "});
        window->Command1_Click();
#ifndef Q_OS_WIN
        QCOMPARE(testfiles::ReadAll(sendFile()),
                 QByteArray("C:\\\xE9\x9F\xB3\xE6\xA5\xBD\\\xE6\x9B\xB2.mp3\r\n"
                            "sub\\relative.wav\r\nrelative/a.mp3\r\n spaced \r\n"));
#endif
        QCOMPARE(fake->opened,
                 QStringList{QDir(dir->path()).absoluteFilePath(QStringLiteral("Lystrel.m3u"))});
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(window->Shared().ListModified, kTrue); // sending is no save
    }

    void secondSendReplacesTheFirst() {
        AddEntries({"one.mp3", "two.mp3", "three.mp3"});
        window->Command1_Click();
        window->List1->Clear();
        AddEntries({"four.mp3"});
        window->Command1_Click();
        QCOMPARE(testfiles::ReadAll(sendFile()), QByteArray("four.mp3\r\n"));
        QCOMPARE(fake->opened, QStringList(2, sendFile()));
    }

    // The file lands where the current directory is at the moment of the send, and the opener
    // gets that file, not one in the program's folder.
    void followsTheCurrentDirectory() {
        AddEntries({"a.mp3"});
        QTemporaryDir other;
        QVERIFY(QDir::setCurrent(other.path()));
        window->Command1_Click();
        const QString there = QDir(other.path()).absoluteFilePath(QStringLiteral("Lystrel.m3u"));
        QCOMPARE(testfiles::ReadAll(there), QByteArray("a.mp3\r\n"));
        QCOMPARE(fake->opened, QStringList{there});
        QVERIFY(!QFile::exists(sendFile()));
        QDir::setCurrent(dir->path());
    }

    // A send that cannot write keeps the old send file, says why and opens nothing.
    void failedSendOpensNothing_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("send file name taken by a folder") << "folder" << texts::kWriteReasonIsFolder;
        QTest::newRow("disk full") << "full" << texts::kWriteReasonOther;
        QTest::newRow("current directory removed") << "removed" << texts::kWriteReasonNoFolder;
        QTest::newRow("read-only folder") << "readOnly" << texts::kWriteReasonDenied;
        QTest::newRow("read-only mount") << "readOnlyMount" << texts::kWriteReasonDenied;
    }
    void failedSendOpensNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        AddEntries({"a.mp3", "b.mp3"});
        QString expectedPath = sendFile();
        std::unique_ptr<ScratchMount> mount;
        if (setup == QLatin1String("folder")) {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("Lystrel.m3u")));
        } else if (setup == QLatin1String("full")) {
            QVERIFY(testfiles::WriteAll(sendFile(), kOldBytes));
            SetWriteFaultHook([](const QString&) { return QStringLiteral("No space left on device"); });
        } else if (setup == QLatin1String("removed")) {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("gone")));
            QVERIFY(QDir::setCurrent(dir->filePath(QStringLiteral("gone"))));
            QVERIFY(QDir(dir->path()).rmdir(QStringLiteral("gone")));
            expectedPath = QStringLiteral("Lystrel.m3u");
        } else if (setup == QLatin1String("readOnly")) { // the user's own, sent as that user
            QVERIFY(testfiles::WriteAll(sendFile(), kOldBytes));
            QVERIFY(asuser::Own(sendFile()));
            QVERIFY(asuser::Own(dir->path()));
            QVERIFY(QFile::setPermissions(sendFile(), QFileDevice::ReadOwner));
            QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else if (setup == QLatin1String("readOnlyMount")) {
            const QString folder = dir->filePath(QStringLiteral("mnt"));
            mount = std::make_unique<ScratchMount>(folder, "size=64k,mode=0755");
            if (!mount->mounted())
                QSKIP(
                    qPrintable(QStringLiteral("cannot mount a scratch file system here: ") + mount->error()));
            QVERIFY(QDir::setCurrent(folder));
            expectedPath = QDir(folder).absoluteFilePath(QStringLiteral("Lystrel.m3u"));
            QVERIFY(testfiles::WriteAll(expectedPath, kOldBytes));
            QVERIFY(mount->MakeReadOnly());
        }

        if (setup == QLatin1String("readOnly"))
            QVERIFY(RunAsUser([&] { window->Command1_Click(); }));
        else
            window->Command1_Click();

        QVERIFY(fake->opened.isEmpty());
        QCOMPARE(fake->messages.size(), 1);
        const RecordedMessage& message = fake->messages.first();
        QCOMPARE(message.title, texts::kSendFailedTitle);
        QVERIFY2(message.text.contains(QDir::toNativeSeparators(expectedPath)), qPrintable(message.text));
        QVERIFY2(message.text.contains(reason), qPrintable(message.text));
        if (setup != QLatin1String("folder") && setup != QLatin1String("removed"))
            QCOMPARE(testfiles::ReadAll(expectedPath), kOldBytes);

        QDir::setCurrent(dir->path()); // leave the mount before it goes
        QFile::setPermissions(dir->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(sendFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

LYSTREL_TEST_MAIN(TestSend)
#include "tst_send.moc"
