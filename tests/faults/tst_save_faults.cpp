// The fault table of saving and sending, on real file systems of our own (a small tmpfs): a
// folder that cannot take the file, a full disk, no inode left for a new file, a target that is a
// folder. Each row runs for 保存 and for リスト送信. A write either lands whole or not at all:
// when it fails, the old file keeps every byte, the message says so and the list stays marked as
// changed; when it lands, the file holds exactly the list.
#include "app/main_window.h"
#include "platform/file_channel.h"
#include "playlist/list_box.h"
#include "playlist/shared.h"
#include "resources/texts.h"
#include "support/fake_desktop.h"
#include "support/main_window_test.h"
#include "support/scratch_mount.h"
#include "support/test_files.h"
#include "support/test_main.h"

#include <QPushButton>
#include <QTest>

namespace {

const QByteArray kOldBytes = "/old/kept.mp3\r\n/old/also kept.mp3\r\n";

} // namespace

class TestSaveFaults : public MainWindowTest {
    Q_OBJECT

    QByteArray listBytes() const {
        QByteArray bytes;
        for (int i = 0; i < window->List1->ListCount(); ++i)
            bytes += window->List1->List(i).toUtf8() + "\r\n";
        return bytes;
    }

  private slots:
    void init() {
        QVERIFY(SetUpMainWindow());
        for (int i = 0; i < 40; ++i)
            window->List1->AddItem(QStringLiteral("/music/曲 %1 ").arg(i) + QString(400, QLatin1Char('x')) +
                                   QStringLiteral(".mp3"));
        ListModified = kTrue;
    }
    void cleanup() { TearDownMainWindow(); } // also leaves a mount that was the current directory

    void writeFails_data() {
        QTest::addColumn<bool>("send");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("mountOptions");
        QTest::addColumn<bool>("mayLand"); // the write may also succeed (then whole)
        for (const bool send : {false, true}) {
            const char* what = send ? "send: " : "save: ";
            QTest::newRow(QByteArray(what + QByteArray("read-only folder")).constData())
                << send << "readOnly" << QByteArray("size=256k") << false;
            QTest::newRow(QByteArray(what + QByteArray("full disk")).constData())
                << send << "full" << QByteArray("size=256k") << false;
            QTest::newRow(QByteArray(what + QByteArray("disk too small for the list")).constData())
                << send << "small" << QByteArray("size=8k") << false;
            QTest::newRow(QByteArray(what + QByteArray("no inode left for a new file")).constData())
                << send << "inodes" << QByteArray("size=256k,nr_inodes=2") << true;
            QTest::newRow(QByteArray(what + QByteArray("no inode and no space left")).constData())
                << send << "inodesAndFull" << QByteArray("size=256k,nr_inodes=3") << false;
            QTest::newRow(QByteArray(what + QByteArray("target is a folder")).constData())
                << send << "folder" << QByteArray("size=256k") << false;
        }
    }
    void writeFails() {
        QFETCH(bool, send);
        QFETCH(QString, fault);
        QFETCH(QByteArray, mountOptions);
        QFETCH(bool, mayLand);
        ScratchMount mount(dir->filePath(QStringLiteral("mnt")), mountOptions);
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + mount.error()));
        const QString target = mount.path(send ? QStringLiteral("Lystrel.m3u") : QStringLiteral("list.m3u"));
        if (fault == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else
            QVERIFY(testfiles::WriteAll(target, kOldBytes));
        if (fault == QLatin1String("readOnly"))
            QVERIFY(mount.MakeReadOnly());
        if (fault == QLatin1String("full") || fault == QLatin1String("inodesAndFull"))
            QVERIFY(mount.Fill());
        if (fault == QLatin1String("inodes")) // the folder and the old file take both inodes
            QVERIFY(!testfiles::WriteAll(mount.path(QStringLiteral("probe")), "x"));
        const QStringList namesBefore = testfiles::NamesIn(mount.root());
        const QByteArray wanted = listBytes();

        ExitAfterSave = kTrue; // as after はい in the save question: a failed save must not end
        if (send) {
            QVERIFY(QDir::setCurrent(mount.root()));
            window->Command1_Click();
        } else {
            fake->saveNames.push_back(target);
            window->Save_playlist->click();
        }

        const bool isFolder = fault == QLatin1String("folder");
        const QByteArray now = isFolder ? QByteArray() : testfiles::ReadAll(target);
        const bool landed = !isFolder && now == wanted;
        if (landed) {
            QVERIFY2(mayLand, "a write that should fail landed");
            QVERIFY(fake->messages.isEmpty());
        } else {
            if (isFolder)
                QVERIFY(QFileInfo(target).isDir());
            else
                QVERIFY2(now == kOldBytes, "the old file lost bytes");
            QCOMPARE(fake->messages.size(), 1);
            const RecordedMessage& message = fake->messages.first();
            QCOMPARE(message.title, send ? texts::kSendFailedTitle : texts::kSaveFailedTitle);
            QVERIFY2(message.text.contains(target), qPrintable(message.text));
            QCOMPARE(ListModified, kTrue);
            QCOMPARE(fake->ends, 0);
            if (send)
                QVERIFY(fake->opened.isEmpty());                     // nothing is opened that was not written
            QCOMPARE(testfiles::NamesIn(mount.root()), namesBefore); // no temporary file left behind
        }
        QVERIFY(!platform::FileChannel::One().IsOpen());
    }
};

LYSTREL_TEST_MAIN(TestSaveFaults)
#include "tst_save_faults.moc"
