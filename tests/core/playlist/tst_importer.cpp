// ImportPlaylist: the entry rules over a table of playlists, the progress figures, several
// playlists in one drop, Abort through the real 中止 button, a list that becomes full, the
// 16-bit line count, and real playlists written by other programs.
#include "core/drop/drop_processing.h"
#include "core/playlist/importer.h"
#include "core/playlist/m3u_format.h"
#include "core/shared.h"
#include "platform/file_channel.h"
#include "resources/texts.h"
#include "support/drops.h"
#include "support/fake_desktop.h"
#include "support/posted_click.h"
#include "support/recording_host.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/windows/progress_window.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// The real playlists in the project's shared fixtures, beside the repository: the folder the
// build names (LYSTREL_REAL_FIXTURES in tests/CMakeLists.txt), or the one the environment
// variable of that name gives.
QString realFixture(const QString& name) {
    const QString fromEnv = qEnvironmentVariable("LYSTREL_REAL_FIXTURES");
    const QString folder = fromEnv.isEmpty() ? QStringLiteral(LYSTREL_REAL_FIXTURES) : fromEnv;
    return QDir(folder).filePath(name);
}

// Running in CI (CI set, and not to "false" or "0"), where a missing fixture is a failure.
bool inContinuousIntegration() {
    const QByteArray ci = qgetenv("CI");
    return !ci.isEmpty() && ci != "false" && ci != "0";
}

// A file of the project's own test data (tests/data).
QString testData(const QString& name) {
    QString data = qEnvironmentVariable("LYSTREL_TEST_DATA");
    if (data.isEmpty())
        data = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../data");
    return QDir(data).filePath(name);
}

// Runs `atPump` at every pump: a posted event that posts itself again when it is handled (an
// event posted while posted events are handed out waits for the next pump).
class PumpProbe final : public QObject {
  public:
    explicit PumpProbe(std::function<bool()> atPump) : atPump_(std::move(atPump)) { post(); }

  protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (atPump_()) // false: no more
            post();
        return true;
    }

  private:
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    std::function<bool()> atPump_;
};

// What the label reads after each line that advanced the bar.
QStringList labelAfterEachLine(const QStringList& progressLog) {
    QStringList shown;
    QString label;
    for (const QString& call : progressLog) {
        if (call.startsWith(QLatin1String("perc:")))
            label = call.mid(5);
        else if (call.startsWith(QLatin1String("value:")))
            shown << label;
    }
    return shown;
}

} // namespace

class TestImporter : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<FakeDesktop> desktop_;
    std::unique_ptr<QTemporaryDir> dir_;

    QString path(const QString& name) const { return dir_->filePath(name); }
    // "%D/" in a row stands for the test's folder.
    QStringList expand(const QStringList& entries) const {
        return testfiles::InFolder(entries, dir_->path());
    }
    QStringList progressCalls(const RecordingHost& host, const QString& prefix) const {
        return host.progress.log.filter(QRegularExpression(QStringLiteral("^") + prefix));
    }

  private slots:
    void init() {
        desktop_ = std::make_unique<FakeDesktop>();
        dir_ = std::make_unique<QTemporaryDir>();
        QDir().mkpath(path("lists"));
    }
    void cleanup() { desktop_.reset(); }

    // One playlist dropped: what is appended, the line count (the bar's maximum), where the bar
    // ends, and the message, if any. "%D/" stands for the test's folder.
    void playlists_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("lineCount"); // 0: no maximum set
        QTest::addColumn<int>("barEnd");
        QTest::addColumn<QString>("message");
        const QString ok;
        const QString failed = texts::kInvalidFileTitle;
        QTest::newRow("extended, three lines")
            << "lists/mix.m3u" << QByteArray("#EXTM3U\r\n#EXTINF:215,Title\r\nC:\\music\\a.mp3\r\n")
            << QStringList{"C:\\music\\a.mp3"} << 3 << 1 << ok;
        QTest::newRow("spaces around lines")
            << "lists/mix.m3u" << QByteArray("   C:\\music\\a.mp3  \r\n    #x\r\n")
            << QStringList{"C:\\music\\a.mp3"} << 2 << 1 << ok;
        QTest::newRow("network and lower-case drive")
            << "lists/mix.m3u" << QByteArray("\\\\server\\share\\a.mp3\r\nc:\\a.mp3\r\n")
            << QStringList{"\\\\server\\share\\a.mp3", "c:\\a.mp3"} << 2 << 2 << ok;
        QTest::newRow("relative completion")
            << "lists/mix.m3u" << QByteArray("sub/b.mp3\r\na.mp3\r\n\r\nC:/x.mp3\r\nsub\\b.mp3\r\nx\r\n")
            << QStringList{"%D/lists/sub/b.mp3", "%D/lists/a.mp3", "%D/lists/C:/x.mp3", "%D/lists/sub\\b.mp3",
                           "%D/lists/x"}
            << 6 << 6 << ok;
        // Lines shorter than the playlist's file name are completed too.
        QTest::newRow("shorter than the file name")
            << "lists/audacious-export.m3u" << QByteArray("01 a.wav\nb\n")
            << QStringList{"%D/lists/01 a.wav", "%D/lists/b"} << 2 << 2 << ok;
        QTest::newRow("a folder with a dot") << "lists.d/mix.m3u" << QByteArray("some/a.mp3\r\n")
                                             << QStringList{"%D/lists.d/some/a.mp3"} << 1 << 1 << ok;
        QTest::newRow("last line without marker") << "lists/mix.m3u" << QByteArray("/a.mp3\r\n/b.mp3")
                                                  << QStringList{"/a.mp3", "/b.mp3"} << 2 << 2 << ok;
        QTest::newRow("CR alone") << "lists/mix.m3u" << QByteArray("/a.mp3\r/b.mp3\r")
                                  << QStringList{"/a.mp3", "/b.mp3"} << 2 << 2 << ok;
#ifndef Q_OS_WIN
        QTest::newRow("LF alone: separate lines") << "lists/mix.m3u" << QByteArray("/a.mp3\n/b.mp3\n")
                                                  << QStringList{"/a.mp3", "/b.mp3"} << 2 << 2 << ok;
        QTest::newRow("posix absolute")
            << "lists/mix.m3u" << QByteArray("/home/u/Music/曲.mp3\n")
            << QStringList{QStringLiteral("/home/u/Music/曲.mp3")} << 1 << 1 << ok;
#endif
        QTest::newRow("empty file") << "lists/mix.m3u" << QByteArray() << QStringList{} << 0 << 0 << failed;
        QTest::newRow("one blank line")
            << "lists/mix.m3u" << QByteArray("\r\n") << QStringList{} << 1 << 1 << ok;
        QTest::newRow("blank lines and spaces")
            << "lists/mix.m3u" << QByteArray("   \r\n\r\n") << QStringList{} << 2 << 2 << ok;
        QTest::newRow("comments only")
            << "lists/mix.m3u" << QByteArray("#EXTM3U\r\n#x\r\n") << QStringList{} << 2 << 0 << ok;
        QTest::newRow("names another playlist") << "lists/mix.m3u" << QByteArray("/lists/other.m3u\r\n")
                                                << QStringList{"/lists/other.m3u"} << 1 << 1 << ok;
        QTest::newRow("same entry twice") << "lists/mix.m3u" << QByteArray("/a.mp3\r\n/a.mp3\r\n")
                                          << QStringList{"/a.mp3", "/a.mp3"} << 2 << 2 << ok;
        QTest::newRow("code page 932")
            << "lists/mix.m3u" << QByteArray("C:\\\x89\xB9\x8A\x79\\\x95\x5C.mp3\r\n")
            << QStringList{QStringLiteral("C:\\音楽\\表.mp3")} << 1 << 1 << ok;
#ifndef Q_OS_WIN
        // A leading mark is removed; the first line stays absolute.
        QTest::newRow("byte-order mark") << "lists/mix.m3u" << QByteArray("\xEF\xBB\xBF/ab.mp3\r\n/b.mp3\r\n")
                                         << QStringList{"/ab.mp3", "/b.mp3"} << 2 << 2 << ok;
        QTest::newRow("one Latin-1 byte garbles its own line only")
            << "lists/mix.m3u" << QByteArray("/caf\xE9.mp3\n/日本語の歌.mp3\n")
            << QStringList{QStringLiteral("/caf\u001A.mp3"), QStringLiteral("/日本語の歌.mp3")} << 2 << 2
            << ok;
        QTest::newRow("file URLs") << "lists/mix.m3u"
                                   << QByteArray(
                                          "file:///m/01%20a.mp3\nfile://localhost/m/b.mp3\nfile:/m/c.mp3\n"
                                          "file:///m/%E6%97%A5.mp3\nFILE:///m/d.mp3\n")
                                   << QStringList{"/m/01 a.mp3", "/m/b.mp3", "/m/c.mp3",
                                                  QStringLiteral("/m/日.mp3"), "/m/d.mp3"}
                                   << 5 << 5 << ok;
        // Kept as they are: another host, decoded bytes that are no name a line can hold, other
        // schemes; a plain line is never percent-decoded.
        QTest::newRow("URLs taken unchanged")
            << "lists/mix.m3u"
            << QByteArray("file://nas/m/a.mp3\nfile:///m/caf%E9.mp3\nfile:///m/a%0Ab.mp3\n"
                          "http://radio.example/live?x=%20\nrtsp://cam/1\nsmb+x.y-z://h/a\n")
            << QStringList{"file://nas/m/a.mp3",  "file:///m/caf%E9.mp3",
                           "file:///m/a%0Ab.mp3", "http://radio.example/live?x=%20",
                           "rtsp://cam/1",        "smb+x.y-z://h/a"}
            << 6 << 6 << ok;
        QTest::newRow("plain lines, no URLs")
            << "lists/mix.m3u" << QByteArray("a%20b.mp3\nfile:a.mp3\nC://x.mp3\n1http://x\n")
            << QStringList{"%D/lists/a%20b.mp3", "%D/lists/file:a.mp3", "%D/lists/C://x.mp3",
                           "%D/lists/1http://x"}
            << 4 << 4 << ok;
        // Beside the music VLC writes URL references ("#EXTM3U" first): those are decoded; a
        // name with a character no URL holds unescaped, a "%" that starts no escape, or escapes
        // that decode to no name a line can hold stays as it is.
        QTest::newRow("extended: URL references decoded")
            << "lists/mix.m3u"
            << QByteArray("#EXTM3U\n01%20a.mp3\nsub/%E6%97%A5%23%25.mp3\n100% pure.mp3\nx%20y z.mp3\n"
                          "a%2.mp3\ncaf%E9.mp3\na%0Ab.mp3\n%E6%97%A5.mp3\n")
            << QStringList{"%D/lists/01 a.mp3",      QStringLiteral("%D/lists/sub/日#%.mp3"),
                           "%D/lists/100% pure.mp3", "%D/lists/x%20y z.mp3",
                           "%D/lists/a%2.mp3",       "%D/lists/caf%E9.mp3",
                           "%D/lists/a%0Ab.mp3",     QStringLiteral("%D/lists/日.mp3")}
            << 9 << 8 << ok;
        QTest::newRow("backslash in the name is no separator")
            << "lists/b\\mix.m3u" << QByteArray("x.mp3\n") << QStringList{"%D/lists/x.mp3"} << 1 << 1 << ok;
        QTest::newRow("m3u8") << "lists/mix.m3u8" << QByteArray("#EXTM3U\n/a.mp3\nb.mp3\n")
                              << QStringList{"/a.mp3", "%D/lists/b.mp3"} << 3 << 2 << ok;
        QTest::newRow("M3U8 in capitals")
            << "lists/MIX.M3U8" << QByteArray("/a.mp3\n") << QStringList{"/a.mp3"} << 1 << 1 << ok;
#endif
        QTest::newRow("tab is no space") << "lists/mix.m3u" << QByteArray("\t/ab.mp3\r\n")
                                         << QStringList{"%D/lists/\t/ab.mp3"} << 1 << 1 << ok;
    }
    void playlists() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QFETCH(int, lineCount);
        QFETCH(int, barEnd);
        QFETCH(QString, message);
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QVERIFY(testfiles::WriteAll(path(name), bytes));
        RecordingHost host;
        OLEDragDrop(host, {path(name)});
        QCOMPARE(entriesOf(*host.list), expand(entries));
        QCOMPARE(host.list->SelCount(), entries.size());
        QCOMPARE(progressCalls(host, "max:"),
                 lineCount == 0 ? QStringList{} : QStringList{QStringLiteral("max:%1").arg(lineCount)});
        QCOMPARE(host.progress.value, float(barEnd));
        QCOMPARE(desktop_->messageTitles(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(host.shared.ListModified, kTrue);
        QVERIFY(!host.shared.channel1.IsOpen());
    }

    // The label shows the share read before each line that is not a comment, then the bar
    // advances; comments change neither. Figures in single precision: 29 of 100 is "29%". The
    // text is set when its whole number changes.
    void progressFigures() {
        QVERIFY(testfiles::WriteAll(path("p.m3u"), "#EXTM3U\r\n/a\r\n/b\r\n#c\r\n/d\r\n"));
        RecordingHost host;
        OLEDragDrop(host, {path("p.m3u")});
        QCOMPARE(host.progress.log, (QStringList{"reset", "show", "max:5", "perc:0%", "value:1", "perc:20%",
                                                 "value:2", "perc:40%", "value:3", "unload"}));
        QVERIFY(
            testfiles::WriteAll(path("hundred.m3u"), testfiles::NumberedLines(100, QStringLiteral("/x%1"))));
        RecordingHost second;
        OLEDragDrop(second, {path("hundred.m3u")});
        const QStringList shown = labelAfterEachLine(second.progress.log);
        QCOMPARE(shown.size(), 100);
        QCOMPARE(shown.at(0), QStringLiteral("0%"));
        QCOMPARE(shown.at(29), QStringLiteral("29%"));
        QCOMPARE(shown.at(57), QStringLiteral("57%"));
        QCOMPARE(shown.last(), QStringLiteral("99%")); // never a hundred per cent
        QCOMPARE(second.progress.value, 100.0f);
        const QStringList percents = progressCalls(second, "perc:");
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY2(percents.at(i) != percents.at(i - 1), qPrintable(percents.at(i)));
        // Three thousand lines: thirty lines a per cent, one text each.
        QVERIFY(
            testfiles::WriteAll(path("long.m3u"), testfiles::NumberedLines(3000, QStringLiteral("/l%1"))));
        RecordingHost third;
        OLEDragDrop(third, {path("long.m3u")});
        QCOMPARE(labelAfterEachLine(third.progress.log).at(2999), QStringLiteral("99%"));
        QCOMPARE(progressCalls(third, "perc:").size(), 100);
    }

    // Each playlist of a drop shows its own progress; the entries follow the drop's order.
    void twoPlaylistsInOneDrop() {
        QVERIFY(testfiles::WriteAll(path("one.m3u"), "/1a\r\n/1b\r\n"));
        QVERIFY(testfiles::WriteAll(path("two.m3u"), "#EXTM3U\r\n/2a\r\n/2b\r\n"));
        RecordingHost host;
        OLEDragDrop(host, {path("one.m3u"), path("x.mp3"), path("two.m3u")});
        QCOMPARE(entriesOf(*host.list), (QStringList{"/1a", "/1b", path("x.mp3"), "/2a", "/2b"}));
        QCOMPARE(selectedRows(*host.list), (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(host.progress.log.filter(QRegularExpression("^(reset|show|max)")),
                 (QStringList{"reset", "show", "max:2", "reset", "reset", "show", "max:3"}));
    }

    // 中止 during a long playlist, clicked on the real progress window: the line in hand is
    // finished, nothing after it is appended, the plain files of the drop still are, a later
    // playlist appends nothing; no message, and the main window comes back. Every pump finds the
    // list holding the entries appended so far, though its view is told of them in batches.
    void abortDuringReading() {
        QVERIFY(testfiles::WriteAll(path("long.m3u"),
                                    testfiles::NumberedLines(3000, QStringLiteral("/long/%1.mp3"))));
        QVERIFY(testfiles::WriteAll(path("later.m3u"), "/later/a.mp3\r\n"));
        Main main;
        testenv::FreshSettingsFile(main.Shared().settings);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        int insertions = 0;
        connect(&main.List1->Model(), &QAbstractItemModel::rowsInserted, this, [&] { ++insertions; });
        int clickedAt = -1;
        int pumpsReading = 0;
        QString wrong;
        PumpProbe probe([&] {
            const int count = main.List1->ListCount();
            if (count > 0 && main.List1->List(count - 1) != QStringLiteral("/long/%1.mp3").arg(count - 1))
                wrong = QStringLiteral("at a pump, the last entry is %1").arg(main.List1->List(count - 1));
            if (count > 0)
                ++pumpsReading;
            if (count < 99)
                return true;
            auto* form = main.findChild<Form3*>();
            if (!form || !form->isVisible() || main.isVisible())
                wrong = QStringLiteral("the progress window is not the one shown");
            else
                PostClick(form->Canbtm);
            clickedAt = count;
            return false;
        });
        dropFiles(main.List1, {path("long.m3u"), path("after.mp3"), path("later.m3u")});
        QCOMPARE(wrong, QString());
        QCOMPARE(clickedAt, 99);
        QCOMPARE(pumpsReading, 99); // one pump before each entry
        QVERIFY2(insertions < 10, qPrintable(QString::number(insertions)));
        // The click is handled at the pump before the 101st entry; that entry is the one in hand.
        QCOMPARE(main.List1->ListCount(), 102);
        QCOMPARE(main.List1->Model().rowCount(), 102);
        QCOMPARE(main.List1->List(100), QStringLiteral("/long/100.mp3"));
        QCOMPARE(main.List1->List(101), path("after.mp3"));
        QCOMPARE(main.List1->SelCount(), 102);
        QCOMPARE(main.Shared().ImportCancelled, kTrue); // until the next drop
        QVERIFY(desktop_->messages.isEmpty());
        QVERIFY(main.isVisible());
        QVERIFY(main.findChildren<Form3*>().isEmpty());
        QVERIFY(!main.Shared().channel1.IsOpen());
        // The next drop starts afresh.
        dropFiles(main.List1, {path("later.m3u")});
        QCOMPARE(main.Shared().ImportCancelled, kFalse);
        QCOMPARE(main.List1->List(102), QStringLiteral("/later/a.mp3"));
    }

    // The names one playlist line can hold and read back as they were.
    void lineCanHold_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fits");
        QTest::newRow("plain") << QStringLiteral("/m/a.mp3") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("pair") << QStringLiteral("/m/\U0001F3B5.mp3") << true;
        QTest::newRow("pair at the end") << QStringLiteral("/m/\U0001F3B5") << true;
        QTest::newRow("CR") << QStringLiteral("/m/a\r.mp3") << false;
        QTest::newRow("LF at the end") << QStringLiteral("/m/a\n") << false;
        QTest::newRow("high surrogate alone") << QString::fromUtf16(u"/m/\xD83C.mp3") << false;
        QTest::newRow("high surrogate at the end") << QString::fromUtf16(u"/m/\xD83C") << false;
        QTest::newRow("low surrogate alone") << QString::fromUtf16(u"/m/\xDFB5.mp3") << false;
        QTest::newRow("two high surrogates") << QString::fromUtf16(u"\xD83C\xD83C\xDFB5") << false;
    }
    void lineCanHold() {
        QFETCH(QString, name);
        QFETCH(bool, fits);
        QCOMPARE(m3u::LineCanHold(name), fits);
    }

    // The reading pass opens and reads the file again after the count: it reads what the file
    // holds then, other bytes of the same size included, and a file gone since fails the drop.
    void readAgainAfterTheCount_data() {
        QTest::addColumn<QByteArray>("after"); // null: the file is removed
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("invalidFile");
        QTest::newRow("unchanged") << QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n")
                                   << QStringList{"/m/a.mp3", "/m/b.mp3"} << false;
        QTest::newRow("same size, other bytes")
            << QByteArray("/m/c.mp3\r\n/m/d.mp3\r\n") << QStringList{"/m/c.mp3", "/m/d.mp3"} << false;
        QTest::newRow("removed") << QByteArray() << QStringList{} << true;
    }
    void readAgainAfterTheCount() {
        QFETCH(QByteArray, after);
        QFETCH(QStringList, entries);
        QFETCH(bool, invalidFile);
        const QString playlist = path("p.m3u");
        QVERIFY(testfiles::WriteAll(playlist, "/m/a.mp3\r\n/m/b.mp3\r\n"));
        RecordingHost host;
        host.list->AddItem(QStringLiteral("/kept")); // the playlist's entries wait for the view
        bool changed = false;
        PumpProbe probe([&] { // at the counting pass's first pump the file is read in whole
            if (!host.shared.channel1.IsOpen())
                return true;
            changed = after.isNull() ? QFile::remove(playlist) : testfiles::WriteAll(playlist, after);
            return false;
        });
        OLEDragDrop(host, {playlist});
        QVERIFY(changed);
        QCOMPARE(entriesOf(*host.list), QStringList{"/kept"} + entries);
        QCOMPARE(host.list->model()->rowCount(), 1 + entries.size());
        QCOMPARE(progressCalls(host, "max:"), QStringList{"max:2"});
        QCOMPARE(desktop_->messageTitles(),
                 invalidFile ? QStringList{texts::kInvalidFileTitle} : QStringList{});
        QVERIFY(!host.shared.channel1.IsOpen());
    }

    // Abort before the reading pass (during the count): nothing of that playlist is appended.
    void abortBeforeReading() {
        QVERIFY(testfiles::WriteAll(path("p.m3u"), "/a\r\n/b\r\n"));
        RecordingHost host;
        host.progress.onShow = [&host] { host.shared.ImportCancelled = kTrue; };
        OLEDragDrop(host, {path("p.m3u"), path("x.mp3")});
        QCOMPARE(entriesOf(*host.list), QStringList{path("x.mp3")});
        QVERIFY(progressCalls(host, "perc:").isEmpty());
        QVERIFY(desktop_->messages.isEmpty());
    }

    // The list becomes full in the middle of a playlist: the entries up to the limit stay, the
    // message is shown, nothing further of the drop is processed. Full with the playlist's last
    // line: no message from the importer.
    void listFullInTheMiddle_data() {
        QTest::addColumn<int>("playlistLines");
        QTest::addColumn<bool>("fileAfter");
        QTest::addColumn<int>("appended");
        QTest::addColumn<bool>("message");
        QTest::newRow("in the middle") << 5 << true << 2 << true;
        QTest::newRow("with the last line") << 2 << false << 2 << false;
        QTest::newRow("with the last line, a file after") << 2 << true << 2 << true;
        QTest::newRow("comments after the last entry") << 3 << false << 2 << true;
    }
    void listFullInTheMiddle() {
        QFETCH(int, playlistLines);
        QFETCH(bool, fileAfter);
        QFETCH(int, appended);
        QFETCH(bool, message);
        QByteArray bytes = testfiles::NumberedLines(qMin(playlistLines, 5), QStringLiteral("/p/%1.mp3"));
        if (QTest::currentDataTag() == QByteArray("comments after the last entry"))
            bytes = "/p/0.mp3\r\n/p/1.mp3\r\n#end\r\n";
        QVERIFY(testfiles::WriteAll(path("p.m3u"), bytes));
        RecordingHost host;
        for (int i = 0; i < kMaxListEntries - 2; ++i)
            host.list->AddItem(QStringLiteral("/old/%1").arg(i));
        platform::DroppedFiles paths{path("p.m3u")};
        if (fileAfter)
            paths << path("after.mp3");
        OLEDragDrop(host, paths);
        QCOMPARE(host.list->ListCount(), kMaxListEntries);
        QCOMPARE(host.list->SelCount(), appended);
        QCOMPARE(host.list->List(kMaxListEntries - 1), QStringLiteral("/p/1.mp3"));
        QCOMPARE(desktop_->messageTitles(), message ? QStringList{texts::kListFullTitle} : QStringList{});
        QVERIFY(!host.shared.channel1.IsOpen());
    }

    // The line count is a 16-bit number: 32767 lines are read, one more fails before anything
    // of the playlist is appended.
    void lineCountLimit() {
        QVERIFY(testfiles::WriteAll(path("full.m3u"),
                                    testfiles::NumberedLines(kMaxListEntries, QStringLiteral("/f/%1"))));
        QVERIFY(testfiles::WriteAll(
            path("over.m3u"), QByteArray("/over/first\n") +
                                  testfiles::NumberedLines(kMaxListEntries, QStringLiteral("#%1"), "\n")));
        RecordingHost host;
        OLEDragDrop(host, {path("full.m3u")});
        QCOMPARE(host.list->ListCount(), kMaxListEntries);
        QVERIFY(desktop_->messages.isEmpty());

        RecordingHost other;
        other.list->AddItem(QStringLiteral("/kept"));
        OLEDragDrop(other, {path("x.mp3"), path("over.m3u"), path("y.mp3")});
        QCOMPARE(entriesOf(*other.list), (QStringList{"/kept", path("x.mp3")}));
        QCOMPARE(selectedRows(*other.list), QList<int>{1});
        QCOMPARE(desktop_->messageTitles(), QStringList{texts::kInvalidFileTitle});
        QVERIFY(progressCalls(other, "max:").isEmpty());
    }

    // Real playlists, written by other programs.
    void linuxPlayerExport() {
        const QString fixture = realFixture(QStringLiteral("linux-player-export.m3u"));
        if (!QFileInfo::exists(fixture)) {
            const QByteArray missing = "the shared real fixture is missing: " + fixture.toLocal8Bit();
            if (inContinuousIntegration())
                QFAIL(missing.constData());
            QSKIP(missing.constData());
        }
        RecordingHost host;
        OLEDragDrop(host, {fixture});
        QVERIFY(desktop_->messages.isEmpty());
        QCOMPARE(host.list->ListCount(), 239);
        QCOMPARE(host.list->List(0),
                 QStringLiteral("/home/kadai/Music/COLLECTION/2003/Various Artists/Wolf's Rain "
                                "O.S.T/20 - gravity.mp3"));
        // Every entry is one of the file's path lines, unchanged and in the file's order.
        QFile file(fixture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList pathLines;
        for (const QByteArray& raw : file.readAll().split('\n'))
            if (raw.startsWith('/'))
                pathLines << QString::fromUtf8(raw);
        QCOMPARE(entriesOf(*host.list), pathLines);
        QCOMPARE(host.list->SelCount(), 239);
    }

#ifndef Q_OS_WIN
    // Playlists in the forms Linux players write (tests/data/playlists): every entry the player
    // holds, in its order. "%D/" stands for the playlist's folder.
    void writtenByOtherPlayers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("Audacious, beside the music")
            << "beside-the-music/audacious-export.m3u"
            << QStringList{"%D/01 tone A.wav", QStringLiteral("%D/02 日本語の歌.wav"), "%D/sub/03 b.wav"}
            << 7;
        QTest::newRow("VLC, file URLs")
            << "vlc-export.m3u8"
            << QStringList{"/tmp/music/01 tone A.wav", QStringLiteral("/tmp/music/日本語の歌.wav"),
                           "/tmp/music/a%20b#c.wav", "http://radio.example/live.mp3?x=%20"}
            << 10;
        QTest::newRow("byte-order mark")
            << "bom-utf8.m3u" << QStringList{QStringLiteral("/music/日本語の歌.mp3"), "/music/b.mp3"} << 3;
        QTest::newRow("mixed encodings")
            << "mixed-encoding.m3u"
            << QStringList{QStringLiteral("/music/日本語の歌.mp3"), QStringLiteral("/music/caf\u001A.mp3"),
                           QStringLiteral("/music/音楽.mp3"), "/music/last.mp3"}
            << 5;
    }
    void writtenByOtherPlayers() {
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        QFETCH(int, lineCount);
        const QString source = testData(QStringLiteral("playlists/") + name);
        QVERIFY(QFileInfo::exists(source));
        RecordingHost host;
        OLEDragDrop(host, {source});
        QVERIFY(desktop_->messages.isEmpty());
        QCOMPARE(entriesOf(*host.list), testfiles::InFolder(entries, QFileInfo(source).path()));
        QCOMPARE(host.list->SelCount(), entries.size());
        QCOMPARE(progressCalls(host, "max:"), QStringList{QStringLiteral("max:%1").arg(lineCount)});
    }
#endif

    void windowsWrittenPlaylist() {
        const QString source = testData(QStringLiteral("playlists/windows-cp932.m3u"));
        QVERIFY(QFileInfo::exists(source));
        RecordingHost host;
        OLEDragDrop(host, {source});
        QVERIFY(desktop_->messages.isEmpty());
        // The relative lines are completed with the playlist's folder.
        const QString folder = QFileInfo(source).path() + QLatin1Char('/');
        QCOMPARE(entriesOf(*host.list), (QStringList{QStringLiteral("C:\\音楽\\表現\\01 ソース.mp3"),
                                                     QStringLiteral("\\\\nas\\共有\\ﾃｽﾄ.wma"),
                                                     folder + QStringLiteral("サブ\\02 曲.mp3"),
                                                     QStringLiteral("d:\\Music\\03.mid"), folder + "x.mp3"}));
        QCOMPARE(progressCalls(host, "max:"), QStringList{"max:9"});
        QCOMPARE(host.progress.value, 6.0f);
    }
};

LYSTREL_TEST_MAIN(TestImporter)
#include "tst_importer.moc"
