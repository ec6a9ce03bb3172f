// The fault table of dropped playlists: each row a bad playlist file, dropped on the running main
// window between two plain files, and what the user sees. Nothing crashes or hangs, the program
// goes on, and the playlist file itself is never changed.
#include "core/shared.h"
#include "platform/file_channel.h"
#include "resources/texts.h"
#include "support/as_user.h"
#include "support/drops.h"
#include "support/fake_desktop.h"
#include "support/main_window_test.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/title_strip.h"
#include "ui/windows/progress_window.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

// Sends a file drop, offered as a copy only, to the list as the desktop delivers it; the
// processing runs later (runQueuedDrop), from the event loop, as after a real drop.
void sendDrop(ListBox* list, const QStringList& paths) {
    deliverFileDrop(list, paths, Qt::CopyAction, Qt::CopyAction);
}

// The bytes of a literal, NULs included.
template <size_t N> QByteArray bytesOf(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}

QByteArray manyLines(int count) {
    return testfiles::NumberedLines(count, QStringLiteral("/m/%1.mp3"));
}

QStringList manyEntries(int count) {
    QStringList entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i)
        entries << QStringLiteral("/m/%1.mp3").arg(i);
    return entries;
}

const QByteArray k50MB = QByteArray(50 * 1024 * 1024, 'a');

} // namespace

class TestPlaylistFaults : public MainWindowTest {
    Q_OBJECT

    // The drop is over: the main window is back, the progress window gone, the channel closed.
    void verifyDropEnded() {
        QVERIFY(window->isVisible());
        QVERIFY(window->List1->isEnabled());
        QVERIFY(!window->Shared().channel1.IsOpen());
        auto* progress = dynamic_cast<ProgressWindowHost*>(&window->Progress());
        QVERIFY(progress && !progress->Window());
    }
    // The program goes on: the next drop works as usual.
    void verifyNextDropWorks() {
        const int before = window->List1->ListCount();
        const int messages = int(fake->messages.size());
        sendDrop(window->List1, {at(QStringLiteral("next.mp3"))});
        runQueuedDrop(window->List1);
        QCOMPARE(window->List1->ListCount(), before + 1);
        QCOMPARE(window->List1->List(before), at(QStringLiteral("next.mp3")));
        QCOMPARE(int(fake->messages.size()), messages);
    }

  private slots:
    void init() { QVERIFY(SetUpMainWindow(Shown::Yes)); }
    void cleanup() { TearDownMainWindow(); }

    // Bad content: what reaches the list, and whether the invalid-file message comes. "%D/"
    // stands for the playlist's folder. The drop is before.mp3, the playlist, after.mp3.
    void badContent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("invalidFile");

        const QString a = QStringLiteral("/m/a.mp3");
        // No path holds a NUL: a text that holds one is no playlist, wherever it stands and
        // whatever the encoding (an entry would be saved back with it).
        QTest::newRow("binary data with NUL bytes")
            << bytesOf("\x00\x00\r\n/m/a.mp3\r\n\xff\xfe\x00\x01\r\n/m/\x00.mp3") << QStringList{} << true;
        QTest::newRow("a NUL in one name")
            << bytesOf("/m/a.mp3\r\n/m/secret.txt\x00.mp3\r\n/m/b.mp3\r\n") << QStringList{} << true;
        QTest::newRow("a NUL byte at the very end") << bytesOf("/m/a.mp3\r\n\x00") << QStringList{} << true;
        QTest::newRow("a NUL in a code page 932 line")
            << bytesOf("/m/\x89\xb9\x8a\x79\x00.mp3\r\n") << QStringList{} << true;
        // UTF-16 with its mark, what Windows Notepad saves as "Unicode": decoded by its mark.
        QTest::newRow("UTF-16 LE with its mark")
            << testfiles::Utf16WithMark(QStringConverter::Utf16LE,
                                        QStringLiteral("#EXTM3U\r\n/m/曲.mp3\r\nsub/歌.mp3\r\n"))
            << QStringList{QStringLiteral("/m/曲.mp3"), QStringLiteral("%D/sub/歌.mp3")} << false;
        QTest::newRow("UTF-16 BE with its mark, LF alone")
            << testfiles::Utf16WithMark(QStringConverter::Utf16BE, QStringLiteral("/m/a.mp3\n/m/b.mp3"))
            << QStringList{a, QStringLiteral("/m/b.mp3")} << false;
        QTest::newRow("UTF-16 LE holding a NUL")
            << testfiles::Utf16WithMark(QStringConverter::Utf16LE,
                                        QStringLiteral("/m/a.mp3\r\n/m/") + QChar(0) + QStringLiteral(".mp3"))
            << QStringList{} << true;
        QTest::newRow("UTF-16 mark only") << QByteArray("\xff\xfe") << QStringList{} << true;
        QTest::newRow("UTF-32 LE with its mark: a NUL after UTF-16's mark")
            << bytesOf("\xff\xfe\x00\x00/\x00\x00\x00") << QStringList{} << true;
        QTest::newRow("a lone CR") << QByteArray("\r") << QStringList{} << false;
        QTest::newRow("CRs only") << QByteArray("\r\r\r\r") << QStringList{} << false;
        QTest::newRow("invalid UTF-8, read as code page 932")
            << QByteArray("/m/\xc3\x28.mp3\r\n") << QStringList{QStringLiteral("/m/ﾃ(.mp3")} << false;
        QTest::newRow("UTF-8 cut off at the end")
            << QByteArray("/m/a.mp3\r\n/m/\xe9\x9f") << QStringList{a, QStringLiteral("/m/髻")} << false;
        QTest::newRow("code page 932 lead byte at the very end")
            << QByteArray("/m/a.mp3\r\n/m/b\x81") << QStringList{a, QStringLiteral("/m/b\x1a")} << false;
        QTest::newRow("mixed UTF-8 and code page 932: each line in its own encoding")
            << QByteArray("/m/\x89\xb9\x8a\x79.mp3\r\n/m/\xe9\x9f\xb3.mp3\r\n")
            << QStringList{QStringLiteral("/m/音楽.mp3"), QStringLiteral("/m/音.mp3")} << false;
        QTest::newRow("byte-order mark, removed") << QByteArray("\xef\xbb\xbf/m/a.mp3\r\n/m/b.mp3")
                                                  << QStringList{a, QStringLiteral("/m/b.mp3")} << false;
        QTest::newRow("byte-order mark only") << QByteArray("\xef\xbb\xbf") << QStringList{} << true;
        QTest::newRow("a 50 MB line, absolute")
            << QByteArray("/m/" + k50MB + ".mp3\r\n")
            << QStringList{QStringLiteral("/m/") + QString::fromLatin1(k50MB) + QStringLiteral(".mp3")}
            << false;
        QTest::newRow("a 50 MB line, relative, no line end")
            << QByteArray("sub/" + k50MB)
            << QStringList{QStringLiteral("%D/sub/") + QString::fromLatin1(k50MB)} << false;
        QTest::newRow("32767 lines") << manyLines(32767) << manyEntries(32767) << false;
        QTest::newRow("32768 lines") << manyLines(32768) << QStringList{} << true;
        QTest::newRow("empty file") << QByteArray() << QStringList{} << true;
    }
    void badContent() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QFETCH(bool, invalidFile);
        const QString playlist = at(QStringLiteral("x.m3u"));
        QVERIFY(testfiles::WriteAll(playlist, bytes));
        entries = testfiles::InFolder(entries, dir->path());
        // Large playlists alone: one more entry would not fit into the list.
        const bool alone = entries.size() >= kMaxListEntries - 1 || bytes.size() > 100000;
        QStringList dropped{at(QStringLiteral("before.mp3")), playlist, at(QStringLiteral("after.mp3"))};
        if (alone)
            dropped = QStringList{playlist};

        sendDrop(window->List1, dropped);
        runQueuedDrop(window->List1);

        QStringList expected = entries;
        if (!alone) {
            expected.prepend(dropped.first());
            if (!invalidFile)
                expected.append(dropped.last());
        }
        const QStringList got = entriesOf(*window->List1);
        QCOMPARE(got.size(), expected.size());
        if (bytes.size() < 1000)
            QCOMPARE(got, expected);
        QVERIFY(got == expected); // not QCOMPARE: a 50 MB entry would be printed
        QCOMPARE(window->List1->SelCount(), int(expected.size()));
        QCOMPARE(fake->messageTitles(), invalidFile ? QStringList{texts::kInvalidFileTitle} : QStringList{});
        if (invalidFile)
            QCOMPARE(fake->messages.first().text, texts::kInvalidFileMessage);
        QVERIFY(testfiles::ReadAll(playlist) == bytes); // the program never writes a dropped playlist
        verifyDropEnded();

        // What the user sees next: the window drawn, and a display tick with the count and the
        // current entry's file name in the title strip.
        window->grab();
        window->Timer1_Timer();
        QCOMPARE(window->Label2->text(), QString::number(expected.size()));
        const QString current = window->List1->Text();
        const auto& printed = window->Pic->PrintedSinceClear();
        QCOMPARE(int(printed.size()), 1);
        QVERIFY(printed.front().text == current.mid(current.lastIndexOf(QLatin1Char('/')) + 1));

        if (expected.size() < kMaxListEntries)
            verifyNextDropWorks();
    }

    // An extended playlist ("#EXTM3U" first) whose relative lines are percent-escaped, with files
    // beside it: the first escaped line decides for the whole playlist. A file named as that
    // line is written keeps every line as written; otherwise they are decoded, as VLC writes
    // them. "%D/" stands for the playlist's folder.
    void escapedNames_data() {
        QTest::addColumn<QStringList>("beside"); // the files beside the playlist
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("a real file named with an escape")
            << QStringList{"x%20y.wav"} << QByteArray("#EXTM3U\r\nx%20y.wav\r\n")
            << QStringList{"%D/x%20y.wav"};
        QTest::newRow("decided at the first escaped line: later lines kept too")
            << QStringList{"a%20b.wav"} << QByteArray("#EXTM3U\na%20b.wav\n/m/c.wav\nc%20d.wav\n")
            << QStringList{"%D/a%20b.wav", "/m/c.wav", "%D/c%20d.wav"};
        QTest::newRow("the first escaped line names no file as written: all decoded")
            << QStringList{"c%20d.wav"} << QByteArray("#EXTM3U\na%20b.wav\nc%20d.wav\n")
            << QStringList{"%D/a b.wav", "%D/c d.wav"};
        QTest::newRow("the decoded name is the real one")
            << QStringList{"a b.wav"} << QByteArray("#EXTM3U\na%20b.wav\n") << QStringList{"%D/a b.wav"};
        QTest::newRow("in a folder beside the playlist")
            << QStringList{"sub/x%2By.wav"} << QByteArray("#EXTM3U\nsub/x%2By.wav\nsub/z%2Bw.wav\n")
            << QStringList{"%D/sub/x%2By.wav", "%D/sub/z%2Bw.wav"};
        // A line whose escapes decode to no name (not UTF-8) is kept as it is and decides nothing.
        QTest::newRow("a line that cannot be decoded decides nothing")
            << QStringList{"b%20c.wav"} << QByteArray("#EXTM3U\ncaf%E9.wav\nb%20c.wav\n")
            << QStringList{"%D/caf%E9.wav", "%D/b%20c.wav"};
        QTest::newRow("not extended: never decoded")
            << QStringList{} << QByteArray("x%20y.wav\n") << QStringList{"%D/x%20y.wav"};
    }
    void escapedNames() {
        QFETCH(QStringList, beside);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        for (const QString& name : beside) {
            QVERIFY(QDir().mkpath(QFileInfo(at(name)).path()));
            QVERIFY(testfiles::WriteAll(at(name), QByteArray()));
        }
        const QString playlist = at(QStringLiteral("vlc.m3u8"));
        QVERIFY(testfiles::WriteAll(playlist, bytes));
        sendDrop(window->List1, {playlist});
        runQueuedDrop(window->List1);
        QCOMPARE(entriesOf(*window->List1), testfiles::InFolder(entries, dir->path()));
        QVERIFY(fake->messages.isEmpty());
        verifyDropEnded();
    }

    // Playlists that cannot be read: each brings the invalid-file message at once, nothing of it
    // is appended, the entry before it stays and the rest of the drop is not processed.
    void unreadable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("removed between the drop and the read") << "removed";
        QTest::newRow("made unreadable between the drop and the read") << "unreadable";
        QTest::newRow("a folder") << "folder";
#ifdef Q_OS_UNIX
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("a device (link to /dev/zero)") << "device";
        QTest::newRow("a device node") << "node";
        QTest::newRow("a link to nothing") << "dangling";
#endif
    }
    void unreadable() {
        QFETCH(QString, kind);
        const QString playlist = at(QStringLiteral("x.m3u"));
        if (kind == QLatin1String("removed") || kind == QLatin1String("unreadable"))
            QVERIFY(testfiles::WriteAll(playlist, "/m/a.mp3\r\n"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(playlist));
#ifdef Q_OS_UNIX
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(playlist).constData(), 0600), 0);
        if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), playlist));
        if (kind == QLatin1String("node")) {
            if (::mknod(QFile::encodeName(playlist).constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                QSKIP("no device node can be made here (needs root)");
        }
        if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(at(QStringLiteral("nowhere.m3u")), playlist));
        if (kind == QLatin1String("unreadable")) {
            // The user's own folder and file; root would read the file whatever its mode.
            QVERIFY(asuser::Own(dir->path()));
            QVERIFY(asuser::Own(playlist));
        }
#endif
        const QStringList dropped{at(QStringLiteral("before.mp3")), playlist,
                                  at(QStringLiteral("after.mp3"))};
        // The drop and what the user sees after it, as one line each, so that the permission row
        // can run it as an unprivileged user in a child process and hand the result back.
        const auto dropAndDescribe = [&]() -> QByteArray {
            sendDrop(window->List1, dropped);
            // The drop event has returned; the file changes before the processing reads it.
            if (kind == QLatin1String("removed"))
                QFile::remove(playlist);
            if (kind == QLatin1String("unreadable"))
                QFile::setPermissions(playlist, QFileDevice::Permissions());
            QElapsedTimer clock;
            clock.start();
            runQueuedDrop(window->List1);
            QStringList seen;
            seen << (clock.elapsed() < 5000 ? "ended at once" : "did not end at once");
            seen << QStringLiteral("entries: ") + entriesOf(*window->List1).join(QLatin1Char('|'));
            seen << QStringLiteral("selected: %1").arg(window->List1->SelCount());
            seen << QStringLiteral("titles: ") + fake->messageTitles().join(QLatin1Char('|'));
            seen << QStringLiteral("text: ") +
                        (fake->messages.isEmpty() ? QString() : fake->messages.first().text);
            auto* progress = dynamic_cast<ProgressWindowHost*>(&window->Progress());
            seen << QStringLiteral("ended: %1 %2 %3 %4")
                        .arg(window->isVisible())
                        .arg(window->List1->isEnabled())
                        .arg(window->Shared().channel1.IsOpen())
                        .arg(progress && !progress->Window());
            // The program goes on: the next drop works as usual.
            const int before = window->List1->ListCount();
            const int messages = int(fake->messages.size());
            sendDrop(window->List1, {at(QStringLiteral("next.mp3"))});
            runQueuedDrop(window->List1);
            seen << QStringLiteral("next: %1 %2 %3")
                        .arg(window->List1->ListCount() - before)
                        .arg(window->List1->List(before) == at(QStringLiteral("next.mp3")))
                        .arg(int(fake->messages.size()) - messages);
            return seen.join(QLatin1Char('\n')).toUtf8();
        };
        QByteArray described;
        if (kind == QLatin1String("unreadable")) {
            QString error;
            const std::optional<QByteArray> result = asuser::Run(dropAndDescribe, &error);
            QVERIFY2(result, qPrintable(error));
            described = *result;
        } else {
            described = dropAndDescribe();
        }
        const QStringList expected{
            QStringLiteral("ended at once"),
            QStringLiteral("entries: ") + dropped.first(),
            QStringLiteral("selected: 1"),
            QStringLiteral("titles: ") + texts::kInvalidFileTitle,
            QStringLiteral("text: ") + texts::kInvalidFileMessage,
            QStringLiteral("ended: 1 1 0 1"),
            QStringLiteral("next: 1 1 0"),
        };
        QCOMPARE(QString::fromUtf8(described).split(QLatin1Char('\n')), expected);
    }

    // A playlist that is rewritten while it is read (a player still saving it): the counting
    // pass sees one content and the reading pass another. Whatever it finds, the drop ends
    // normally or with the invalid-file message, and never shows a share of 0 lines.
    void changesWhileRead_data() {
        QTest::addColumn<QByteArray>("counted");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("invalidFile");
        QTest::newRow("empty, then two lines") << QByteArray() << QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n")
                                               << QStringList{QStringLiteral("/m/a.mp3")} << true;
        QTest::newRow("three lines, then empty")
            << QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n") << QByteArray() << QStringList{} << true;
        QTest::newRow("one line, then three")
            << QByteArray("/m/a.mp3\r\n") << QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n")
            << QStringList{QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3"), QStringLiteral("/m/c.mp3")}
            << false;
        QTest::newRow("32767 lines, then 32768")
            << manyLines(32767) << manyLines(32768) << manyEntries(32767) << true;
    }
    void changesWhileRead() {
        QFETCH(QByteArray, counted);
        QFETCH(QByteArray, read);
        QFETCH(QStringList, entries);
        QFETCH(bool, invalidFile);
        const QString playlist = at(QStringLiteral("x.m3u"));
        QVERIFY(testfiles::WriteAll(playlist, counted));
        // The counting pass has taken the file in whole when it first pumps events.
        bool rewritten = false;
        QTimer::singleShot(0, window.get(), [&] { rewritten = testfiles::WriteAll(playlist, read); });
        window->List1_OLEDragDrop({playlist});
        QVERIFY(rewritten);
        QVERIFY(entriesOf(*window->List1) == entries);
        if (entries.size() == kMaxListEntries) // the 32768th line finds the list full
            QCOMPARE(fake->messageTitles(), QStringList{texts::kListFullTitle});
        else
            QCOMPARE(fake->messageTitles(),
                     invalidFile ? QStringList{texts::kInvalidFileTitle} : QStringList{});
        verifyDropEnded();
    }
};

LYSTREL_TEST_MAIN(TestPlaylistFaults)
#include "tst_playlist_faults.moc"
