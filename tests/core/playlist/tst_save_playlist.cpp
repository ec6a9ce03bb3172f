// SavePlaylist through the 保存 button: the dialog's set-up, the extension rule, the bytes written,
// the flags, the question before an extended name is replaced, and saves that cannot be written.
#include "core/list/playlist_model.h"
#include "core/playlist/m3u_format.h"
#include "core/playlist/save_playlist.h"
#include "core/shared.h"
#include "platform/file_channel.h"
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
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray kOldBytes = "C:\\old\\kept.mp3\r\n";

} // namespace

// Each test: a main window with three entries, a scripted desktop and a scratch folder.
class TestSavePlaylist : public MainWindowTest {
    Q_OBJECT

    void save() { window->Save_playlist->click(); }

  private slots:
    void init() {
        QVERIFY(SetUpMainWindow());
        AddEntries({"C:\\music\\a.mp3", "/home/u/b.wav", "sub\\c.mid"});
        window->Shared().ListModified = kTrue;
    }
    void cleanup() { TearDownMainWindow(); }

    void extensionRule_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "list"
                                      << "list.m3u";
        QTest::newRow(".m3u as typed") << "list.m3u"
                                       << "list.m3u";
        QTest::newRow("other case") << "list.M3U"
                                    << "list.M3U.m3u";
        QTest::newRow("mixed case") << "list.M3u"
                                    << "list.M3u.m3u";
        QTest::newRow("other extension") << "list.txt"
                                         << "list.txt.m3u";
        QTest::newRow("two letters") << "ab"
                                     << "ab.m3u";
        QTest::newRow("only the extension") << ".m3u"
                                            << ".m3u";
        QTest::newRow("m3u without dot") << "listm3u"
                                         << "listm3u.m3u";
    }
    void extensionRule() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        fake->saveNames.push_back(at(typed));
        save();
        QCOMPARE(testfiles::NamesIn(dir->path()), QStringList{written});
        QCOMPARE(testfiles::ReadAll(at(written)),
                 QByteArray("C:\\music\\a.mp3\r\n/home/u/b.wav\r\nsub\\c.mid\r\n"));
        QCOMPARE(window->Shared().ListModified, kFalse);
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(fake->ends, 0);
        QVERIFY(!window->Shared().channel1.IsOpen());
        QCOMPARE(m3u::WithPlaylistExtension(typed), written);
    }

    // The dialog gets the one filter and "無題" on every call, also after a save under another
    // name; a second save replaces the file instead of appending to it.
    void savingAgainReplacesTheFile() {
        const QString target = at(QStringLiteral("mix.m3u"));
        fake->saveNames = {target, target, target};
        save();
        const QByteArray first = testfiles::ReadAll(target);
        save();
        QCOMPARE(testfiles::ReadAll(target), first);
        window->List1->Clear();
        window->List1->AddItem(QStringLiteral("only.mp3"));
        save();
        QCOMPARE(testfiles::ReadAll(target), QByteArray("only.mp3\r\n"));
        QCOMPARE(fake->saveDialogs.size(), 3);
        for (const auto& call : fake->saveDialogs) {
            QCOMPARE(call.filter, QStringLiteral("m3uファイル (*.m3u)"));
            QCOMPARE(call.proposedName, QStringLiteral("無題"));
        }
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<qint16>("modified");
        QTest::addColumn<qint16>("exitAfterSave");
        QTest::addColumn<bool>("channelOpen");
        QTest::newRow("changed list") << kTrue << kFalse << false;
        QTest::newRow("asked to end after the save") << kTrue << kTrue << false;
        QTest::newRow("saved list, channel left open") << kFalse << kFalse << true;
    }
    void cancelChangesNothing() {
        QFETCH(qint16, modified);
        QFETCH(qint16, exitAfterSave);
        QFETCH(bool, channelOpen);
        QVERIFY(testfiles::WriteAll(at(QStringLiteral("old.m3u")), kOldBytes));
        if (channelOpen)
            QVERIFY(window->Shared().channel1.OpenForInput(at(QStringLiteral("old.m3u")), m3u::DecodeText));
        window->Shared().ListModified = modified;
        window->Shared().ExitAfterSave = exitAfterSave;
        fake->saveNames.push_back(std::nullopt);
        save();
        QCOMPARE(fake->saveDialogs.size(), 1);
        QCOMPARE(testfiles::NamesIn(dir->path()), QStringList{QStringLiteral("old.m3u")});
        QCOMPARE(testfiles::ReadAll(at(QStringLiteral("old.m3u"))), kOldBytes);
        QCOMPARE(window->Shared().ListModified, modified);
        QCOMPARE(window->Shared().ExitAfterSave, exitAfterSave);
        QCOMPARE(window->Shared().channel1.IsOpen(), channelOpen);
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(fake->ends, 0);
    }

    void emptyListGivesAnEmptyFile() {
        QVERIFY(testfiles::WriteAll(at(QStringLiteral("empty.m3u")), kOldBytes));
        window->List1->Clear();
        fake->saveNames.push_back(at(QStringLiteral("empty.m3u")));
        save();
        QCOMPARE(QFileInfo(at(QStringLiteral("empty.m3u"))).size(), qint64(0));
        QCOMPARE(window->Shared().ListModified, kFalse);
    }

    // Every entry exactly as the list holds it, CR LF after each, UTF-8 on this platform.
    void bytesOfJapaneseEntries() {
#ifdef Q_OS_WIN
        QSKIP("Windows builds write the system's ANSI code page");
#endif
        window->List1->Clear();
        window->List1->AddItem(QStringLiteral("C:\\音楽\\曲名 ①.mp3"));
        window->List1->AddItem(QStringLiteral(" ミュージック/ｶﾀｶﾅ.wav "));
        window->List1->AddItem(QStringLiteral("#not a comment when written"));
        fake->saveNames.push_back(at(QStringLiteral("日本語のリスト")));
        save();
        const QByteArray expected =
            "C:\\\xE9\x9F\xB3\xE6\xA5\xBD\\\xE6\x9B\xB2\xE5\x90\x8D \xE2\x91\xA0.mp3\r\n"
            " \xE3\x83\x9F\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\x83\xE3\x82\xAF/"
            "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85.wav \r\n"
            "#not a comment when written\r\n";
        QCOMPARE(testfiles::ReadAll(at(QStringLiteral("日本語のリスト.m3u"))), expected);
    }

    // The file holds each entry's line as the format encodes it, one after another, however the
    // writer groups the lines: empty entries, a lone half of a surrogate pair at either end of a
    // line (replaced on its own, never paired with its neighbour across the line end), and lists
    // of several hundred thousand characters, with entries longer than that.
    void bytesAreEveryLineAsEncoded_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("empty entries")
            << QStringList{QString(), QString(), QStringLiteral("a.mp3"), QString()};
        QTest::newRow("halves of surrogate pairs at the line ends")
            << QStringList{QStringLiteral("a") + QChar(0xD83D), QChar(0xDE00) + QStringLiteral("b"),
                           QString(QChar(0xD83D)), QString(QChar(0xDE00))};
        QStringList many;
        for (int i = 0; i < 30000; ++i)
            many << QStringLiteral("/music/曲 %1.mp3").arg(i);
        QTest::newRow("many entries") << many;
        QStringList longOnes = many.mid(0, 9000);
        longOnes.prepend(QString(200000, QLatin1Char('a')));
        longOnes.insert(4000, QString(300000, QChar(0x66F2)));
        longOnes.append(QString(140000, QLatin1Char('z')));
        QTest::newRow("entries of hundreds of thousands of characters") << longOnes;
    }
    void bytesAreEveryLineAsEncoded() {
        QFETCH(QStringList, entries);
        PlaylistModel list;
        QByteArray expected;
        for (const QString& entry : entries) {
            list.append(entry);
            expected += m3u::EncodeLine(entry);
        }
        const QString path = at(QStringLiteral("lines.m3u"));
        QVERIFY(testfiles::WriteAll(path, kOldBytes));
        platform::FileChannel channel;
        WriteFailure failure;
        QVERIFY(WritePlaylistFile(channel, list, path, failure));
        const QByteArray written = testfiles::ReadAll(path);
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written == expected);
    }

    void endsAfterASuccessfulSaveOnlyWhenAsked_data() {
        QTest::addColumn<qint16>("exitAfterSave");
        QTest::addColumn<int>("ends");
        QTest::newRow("ordinary save") << kFalse << 0;
        QTest::newRow("save from the question") << kTrue << 1;
    }
    void endsAfterASuccessfulSaveOnlyWhenAsked() {
        QFETCH(qint16, exitAfterSave);
        QFETCH(int, ends);
        window->Shared().ExitAfterSave = exitAfterSave;
        fake->saveNames.push_back(at(QStringLiteral("done.m3u")));
        save();
        QCOMPARE(fake->ends, ends);
        QCOMPARE(testfiles::ReadAll(at(QStringLiteral("done.m3u"))).count('\n'), 3);
        QCOMPARE(window->Shared().ListModified, kFalse);
        QVERIFY(!window->Shared().channel1.IsOpen()); // closed before the end
    }

    // The dialog only asked about the name as typed; the extended name is asked about before it
    // is replaced, No being the default.
    void replacingTheExtendedName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QList<platform::MsgAnswer>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replaced");
        using A = QList<platform::MsgAnswer>;
        QTest::newRow("extended name exists, Yes")
            << "name" << QStringList{"name.m3u"} << A{platform::MsgAnswer::Yes} << true << true;
        QTest::newRow("extended name exists, No")
            << "name" << QStringList{"name.m3u"} << A{platform::MsgAnswer::No} << true << false;
        QTest::newRow("extended name exists, default")
            << "name" << QStringList{"name.m3u"} << A{} << true << false;
        QTest::newRow("typed with .m3u: the dialog asked")
            << "name.m3u" << QStringList{"name.m3u"} << A{} << false << true;
        QTest::newRow("only the typed name exists") << "name" << QStringList{"name"} << A{} << false << true;
        QTest::newRow("nothing exists") << "name" << QStringList{} << A{} << false << true;
    }
    void replacingTheExtendedName() {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QList<platform::MsgAnswer>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        for (const QString& name : existing)
            QVERIFY(testfiles::WriteAll(at(name), kOldBytes));
        window->Shared().ExitAfterSave = kTrue; // a declined replacement must not end the program either
        fake->answers.assign(answers.begin(), answers.end());
        fake->saveNames.push_back(at(typed));
        save();

        const QString target = at(m3u::WithPlaylistExtension(typed));
        QCOMPARE(fake->messages.size(), asked ? 1 : 0);
        if (asked) {
            const RecordedMessage& question = fake->messages.first();
            QCOMPARE(question.title, texts::kReplaceTitle);
            QVERIFY2(question.text.contains(QDir::toNativeSeparators(target)), qPrintable(question.text));
            QCOMPARE(question.buttons, platform::MsgButtons::YesNo);
            QCOMPARE(question.defaultAnswer, platform::MsgAnswer::No);
        }
        if (replaced) {
            QCOMPARE(testfiles::ReadAll(target).count('\n'), 3);
            QCOMPARE(window->Shared().ListModified, kFalse);
            QCOMPARE(fake->ends, 1);
        } else {
            QCOMPARE(testfiles::ReadAll(target), kOldBytes);
            QCOMPARE(window->Shared().ListModified, kTrue);
            QCOMPARE(fake->ends, 0);
            QVERIFY(!window->Shared().channel1.IsOpen());
        }
        for (const QString& name : existing)
            if (at(name) != target)
                QCOMPARE(testfiles::ReadAll(at(name)), kOldBytes);
    }

    // A save that cannot be written: the old file keeps its bytes, the message names the file and
    // the reason, nothing stays open, the list stays marked and the program goes on, also when it
    // was asked to end after the save.
    void failureKeepsTheOldFile_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("detail");
        QTest::newRow("target is a folder") << "folder"
                                            << "box.m3u" << texts::kWriteReasonIsFolder << "";
        QTest::newRow("folder missing") << "missing"
                                        << "gone/list.m3u" << texts::kWriteReasonNoFolder << "";
        QTest::newRow("disk full while writing")
            << "fullOnWrite"
            << "old.m3u" << texts::kWriteReasonOther << "No space left on device";
        QTest::newRow("disk full at commit")
            << "fullOnCommit"
            << "old.m3u" << texts::kWriteReasonOther << "No space left on device";
        QTest::newRow("read-only file") << "readOnlyFile"
                                        << "old.m3u" << texts::kWriteReasonDenied << "";
        QTest::newRow("read-only folder") << "readOnlyFolder"
                                          << "locked/list.m3u" << texts::kWriteReasonDenied << "";
    }
    void failureKeepsTheOldFile() {
        QFETCH(QString, setup);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        QFETCH(QString, detail);
        // Permissions bind an ordinary user only: those saves run as one.
        const bool asUser =
            setup == QLatin1String("readOnlyFile") || setup == QLatin1String("readOnlyFolder");

        QVERIFY(testfiles::WriteAll(at(QStringLiteral("old.m3u")), kOldBytes));
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("box.m3u")));
        if (setup == QLatin1String("fullOnWrite"))
            SetWriteFaultHook([](const QString&) { return QStringLiteral("No space left on device"); });
        if (setup == QLatin1String("fullOnCommit")) {
            window->List1->Clear(); // no line is written: only the commit is asked
            SetWriteFaultHook([](const QString&) { return QStringLiteral("No space left on device"); });
        }
        if (asUser) { // the user's own folder and files
            QVERIFY(asuser::Own(dir->path()));
            QVERIFY(asuser::Own(at(QStringLiteral("old.m3u"))));
        }
        if (setup == QLatin1String("readOnlyFile"))
            QVERIFY(QFile::setPermissions(at(QStringLiteral("old.m3u")), QFileDevice::ReadOwner));
        if (setup == QLatin1String("readOnlyFolder")) {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("locked")));
            QVERIFY(asuser::Own(at(QStringLiteral("locked"))));
            QVERIFY(QFile::setPermissions(at(QStringLiteral("locked")),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const QStringList before = testfiles::NamesIn(dir->path());

        window->Shared().ExitAfterSave = kTrue;
        fake->saveNames.push_back(at(typed));
        if (asUser)
            QVERIFY(RunAsUser([&] { save(); }));
        else
            save();

        QCOMPARE(fake->messages.size(), 1);
        const RecordedMessage& message = fake->messages.first();
        QCOMPARE(message.title, texts::kSaveFailedTitle);
        QCOMPARE(message.buttons, platform::MsgButtons::Ok);
        QVERIFY2(message.text.contains(QDir::toNativeSeparators(at(typed))), qPrintable(message.text));
        QVERIFY2(message.text.contains(reason), qPrintable(message.text));
        QVERIFY2(message.text.contains(detail), qPrintable(message.text));
        QCOMPARE(testfiles::ReadAll(at(QStringLiteral("old.m3u"))), kOldBytes);
        QCOMPARE(testfiles::NamesIn(dir->path()), before); // no temporary file left behind
        QCOMPARE(window->Shared().ListModified, kTrue);
        QCOMPARE(fake->ends, 0);
        QVERIFY(!window->Shared().channel1.IsOpen());

        QFile::setPermissions(at(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The program goes on: the next save into a good place works.
        SetWriteFaultHook(nullptr);
        window->List1->AddItem(QStringLiteral("next.mp3"));
        fake->saveNames.push_back(at(QStringLiteral("next.m3u")));
        save();
        QVERIFY(testfiles::ReadAll(at(QStringLiteral("next.m3u"))).endsWith("next.mp3\r\n"));
        QCOMPARE(window->Shared().ListModified, kFalse);
    }

    // The same faults from a real file system: a read-only mount and a full one.
    void realFileSystemFaults_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only mount") << true << texts::kWriteReasonDenied;
        QTest::newRow("full disk") << false << texts::kWriteReasonDiskFull;
    }
    void realFileSystemFaults() {
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        ScratchMount mount(at(QStringLiteral("mnt")), "size=64k,mode=0755");
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a scratch file system here: ") + mount.error()));
        const QString target = at(QStringLiteral("mnt/list.m3u"));
        QVERIFY(testfiles::WriteAll(target, kOldBytes));
        if (readOnly) {
            QVERIFY(mount.MakeReadOnly());
        } else {
            // About 200 KiB of entries for a 64 KiB file system.
            const QString longEntry =
                QStringLiteral("/music/") + QString(1000, QLatin1Char('x')) + QStringLiteral(".mp3");
            for (int i = 0; i < 200; ++i)
                window->List1->AddItem(longEntry);
        }
        window->Shared().ExitAfterSave = kTrue;
        fake->saveNames.push_back(target);
        save();

        QCOMPARE(fake->messages.size(), 1);
        QVERIFY2(fake->messages.first().text.contains(target), qPrintable(fake->messages.first().text));
        QVERIFY2(fake->messages.first().text.contains(reason), qPrintable(fake->messages.first().text));
        QCOMPARE(testfiles::ReadAll(target), kOldBytes);
        QCOMPARE(testfiles::NamesIn(at(QStringLiteral("mnt"))), QStringList{QStringLiteral("list.m3u")});
        QCOMPARE(window->Shared().ListModified, kTrue);
        QCOMPARE(fake->ends, 0);
        QVERIFY(!window->Shared().channel1.IsOpen());
    }
};

LYSTREL_TEST_MAIN(TestSavePlaylist)
#include "tst_save_playlist.moc"
