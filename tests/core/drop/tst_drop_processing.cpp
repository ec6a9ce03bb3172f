// Drop processing: the extension rule, IsListedExtension, real drops on List1 (what is appended
// and selected, the current entry, the busy state, the main window's visibility), the limits of
// 32767, the failure handler, special files dropped as playlists, and RestoreAfterDrop.
#include "core/drop/drop_processing.h"
#include "core/shared.h"
#include "core/store/store.h"
#include "platform/file_channel.h"
#include "resources/texts.h"
#include "support/drops.h"
#include "support/fake_desktop.h"
#include "support/main_window_test.h"
#include "support/recording_host.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/windows/progress_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QString kDefault = QStringLiteral("<default>");

// Counts the main window's hide and show events.
class VisibilityLog : public QObject {
  public:
    explicit VisibilityLog(QWidget* window) { window->installEventFilter(this); }
    QStringList log;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            log << QStringLiteral("hide");
        else if (event->type() == QEvent::Show)
            log << QStringLiteral("show");
        return false;
    }
};

#ifdef Q_OS_UNIX
// Creates a file whose name is these bytes (QFile cannot name a file that is not UTF-8).
bool createRawFile(const QByteArray& rawPath, const QByteArray& content = QByteArray()) {
    const int fd = ::open(rawPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written =
        content.isEmpty() || ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}
#endif

} // namespace

class TestDropProcessing : public MainWindowTest {
    Q_OBJECT
  private:
    // "%D/" in a row stands for the test's folder.
    QStringList expand(const QStringList& names) const { return testfiles::InFolder(names, dir->path()); }
    void setExtensions(const QString& list) {
        if (list != kDefault)
            settings::Write(window->Shared().settings, settings::key::ExTextForDrop, list);
    }
    void fill(int count) {
        for (int i = 0; i < count; ++i)
            window->List1->AddItem(QStringLiteral("/old/%1.mp3").arg(i));
    }

  private slots:
    void init() { QVERIFY(SetUpMainWindow(Shown::Yes)); }
    void cleanup() { TearDownMainWindow(); }

    void pathExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::newRow("upper case") << "D:\\music\\Song.MP3"
                                    << "mp3";
        QTest::newRow("posix") << "/home/u/Music/Song.Mp3"
                               << "mp3";
        QTest::newRow("playlist") << "/lists/mix.m3u"
                                  << "m3u";
        QTest::newRow("dot in a folder") << "C:\\a.b\\readme"
                                         << "b\\readme";
        QTest::newRow("posix dot in a folder") << "/music/a.b/readme"
                                               << "b/readme";
        QTest::newRow("no dot at all") << "/Music/ReadMe"
                                       << "/music/readme";
        QTest::newRow("ends in a dot") << "/music/song."
                                       << "";
        QTest::newRow("two dots") << "/m/a.tar.GZ"
                                  << "gz";
        // The ASCII range's edges: A and Z are converted, the characters just outside are not.
        QTest::newRow("A alone") << "/m/x.A"
                                 << "a";
        QTest::newRow("Z alone") << "/m/x.Z"
                                 << "z";
        QTest::newRow("beside A and Z") << "/m/x.@[`{"
                                        << "@[`{";
        // k is counted on the path as dropped, the characters taken from its trimmed form.
        QTest::newRow("space after the extension") << "/m/a.mp3 "
                                                   << ".mp3";
        QTest::newRow("space before the path") << " /m/a.mp3"
                                               << "mp3";
        QTest::newRow("japanese") << QStringLiteral("/音楽/曲.ＭＰ３") << QStringLiteral("ｍｐ３");
    }
    void pathExtension() {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QString lowered;
        QCOMPARE(PathExtension(path, lowered).toString(), extension);
    }

    void isListedExtension_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("listed");
        const QString defaults = QStringLiteral("mp3 wav wma mid midi avi mpg mpeg ");
        QTest::newRow("first word") << defaults << "mp3" << true;
        QTest::newRow("last word") << defaults << "mpeg" << true;
        QTest::newRow("prefix of a word") << defaults << "mp" << false;
        QTest::newRow("mid, not midi") << defaults << "mid" << true;
        QTest::newRow("not listed") << defaults << "txt" << false;
        QTest::newRow("no final space: last word never found") << "mp3 wav"
                                                               << "wav" << false;
        QTest::newRow("no final space: others found") << "mp3 wav"
                                                      << "mp3" << true;
        QTest::newRow("upper-case word") << "MP3 "
                                         << "mp3" << false;
        QTest::newRow("empty list") << ""
                                    << "mp3" << false;
        QTest::newRow("empty list, empty word") << ""
                                                << "" << false;
        QTest::newRow("empty word from two spaces") << "mp3  "
                                                    << "" << true;
        QTest::newRow("empty word from a leading space") << " mp3 "
                                                         << "" << true;
        QTest::newRow("no empty word") << "mp3 wav "
                                       << "" << false;
        QTest::newRow("tab is a word character") << "mp3\twav "
                                                 << "wav" << false;
        QTest::newRow("tab inside the word") << "mp3\twav "
                                             << "mp3\twav" << true;
        QTest::newRow("full-width space is a word character")
            << QStringLiteral("mp3　wav ") << "mp3" << false;
        QTest::newRow("line break is a word character") << "mp3\nwav "
                                                        << "wav" << false;
        QTest::newRow("word with a folder") << "b/readme "
                                            << "b/readme" << true;
    }
    void isListedExtension() {
        QFETCH(QString, list);
        QFETCH(QString, word);
        QFETCH(bool, listed);
        QCOMPARE(IsListedExtension(window->Shared().pump, list, word, QStringLiteral(" ")),
                 listed ? kTrue : kFalse);
    }

    void isListedExtensionOtherSeparator() {
        QCOMPARE(IsListedExtension(window->Shared().pump, QStringLiteral("mp3,wav,"), QStringLiteral("wav"),
                                   QStringLiteral(",")),
                 kTrue);
        QCOMPARE(IsListedExtension(window->Shared().pump, QStringLiteral("mp3 wav "), QStringLiteral("wav"),
                                   QStringLiteral(",")),
                 kFalse);
    }

    // Pending events are handled while the list is read, one pump per character examined.
    void isListedExtensionPumps() {
        int handled = 0;
        QObject scope; // the second call pumps nothing: its timer must not outlive this test
        QTimer::singleShot(0, &scope, [&] { ++handled; });
        QCOMPARE(IsListedExtension(window->Shared().pump, QStringLiteral("mp3 "), QStringLiteral("mp3"),
                                   QStringLiteral(" ")),
                 kTrue);
        QCOMPARE(handled, 1);
        QTimer::singleShot(0, &scope, [&] { ++handled; });
        QCOMPARE(
            IsListedExtension(window->Shared().pump, QString(), QStringLiteral("mp3"), QStringLiteral(" ")),
            kFalse);
        QCOMPARE(handled, 1); // an empty list examines nothing, and pumps nothing
    }

    // The list takes every drag as a copy, never as a move.
    void dropTakenAsCopy_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("taken");
        QTest::newRow("copy, move and link")
            << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << int(Qt::CopyAction);
        QTest::newRow("move and link") << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction);
        QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::IgnoreAction);
    }
    void dropTakenAsCopy() {
        QFETCH(int, offered);
        QFETCH(int, taken);
        QMimeData mime;
        mime.setUrls(fileUrls({at("a.mp3")}));
        const DropOutcome outcome = sendDrop(window->List1->viewport(), mime, Qt::DropActions(offered));
        QVERIFY(outcome.accepted);
        QCOMPARE(int(outcome.action), taken);
        QCoreApplication::sendPostedEvents(window->List1, QEvent::MetaCall);
        QCOMPARE(entriesOf(*window->List1), QStringList{at("a.mp3")}); // processed all the same
    }

    // The processing runs after the drop event has returned.
    void processedAfterTheEvent() {
        QMimeData mime;
        mime.setUrls(fileUrls({at("a.mp3")}));
        sendDrop(window->List1->viewport(), mime);
        QCOMPARE(window->List1->ListCount(), 0);
        QTRY_COMPARE(window->List1->ListCount(), 1);
    }

    void dropFlow_data() {
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("appended");
        const QStringList none;
        QTest::newRow("listed, upper case")
            << kDefault << QStringList{"%D/Song.MP3"} << QStringList{"%D/Song.MP3"};
        QTest::newRow("not listed") << kDefault << QStringList{"%D/notes.txt"} << none;
        QTest::newRow("in order, unlisted skipped")
            << kDefault << QStringList{"%D/1.mp3", "%D/x.txt", "%D/2.wav", "%D/3.mpeg"}
            << QStringList{"%D/1.mp3", "%D/2.wav", "%D/3.mpeg"};
        QTest::newRow("no final space")
            << "mp3 wav" << QStringList{"%D/a.mp3", "%D/b.wav"} << QStringList{"%D/a.mp3"};
        QTest::newRow("upper-case word") << "MP3 " << QStringList{"%D/a.mp3", "%D/b.MP3"} << none;
        QTest::newRow("empty extension list") << "" << QStringList{"%D/a.mp3"} << none;
        QTest::newRow("ends in a dot, default") << kDefault << QStringList{"%D/a."} << none;
        QTest::newRow("ends in a dot, two spaces")
            << "mp3  " << QStringList{"%D/a.", "%D/b.mp3"} << QStringList{"%D/a.", "%D/b.mp3"};
        QTest::newRow("ends in a dot, leading space")
            << " mp3 " << QStringList{"%D/a."} << QStringList{"%D/a."};
        QTest::newRow("dot in a folder") << kDefault << QStringList{"%D/a.b/readme"} << none;
        QTest::newRow("same file twice")
            << kDefault << QStringList{"%D/a.mp3", "%D/a.mp3"} << QStringList{"%D/a.mp3", "%D/a.mp3"};
        QTest::newRow("tab in the list") << "mp3\twav " << QStringList{"%D/a.mp3", "%D/b.wav"} << none;
        // Files are not looked at: a missing file or a folder with a listed name is appended.
        QTest::newRow("folder named like a file")
            << kDefault << QStringList{"%D/sub.mp3"} << QStringList{"%D/sub.mp3"};
        QTest::newRow("playlist entries, then listed path")
            << "mp3 m3u " << QStringList{"%D/one.mp3", "%D/list.m3u", "%D/two.mp3"}
            << QStringList{"%D/one.mp3", "/p/x.mp3", "/p/y.mp3", "%D/list.m3u", "%D/two.mp3"};
        QTest::newRow("playlist not listed itself")
            << kDefault << QStringList{"%D/list.m3u"} << QStringList{"/p/x.mp3", "/p/y.mp3"};
        QTest::newRow("playlist read with an empty list")
            << "" << QStringList{"%D/list.m3u", "%D/a.mp3"} << QStringList{"/p/x.mp3", "/p/y.mp3"};
    }
    void dropFlow() {
        QFETCH(QString, extensions);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, appended);
        setExtensions(extensions);
        QDir().mkpath(at("sub.mp3"));
        QVERIFY(testfiles::WriteAll(at("list.m3u"), "#EXTM3U\n/p/x.mp3\n/p/y.mp3\n"));
        fill(3);
        window->List1->SetSelected(1, true);
        window->List1->setCurrentIndex(window->List1->model()->index(2, 0));

        const DropOutcome outcome = dropFiles(window->List1, expand(dropped));
        QVERIFY(outcome.accepted);
        QVERIFY(fake->messages.isEmpty());
        const QStringList entries = entriesOf(*window->List1);
        QCOMPARE(entries.mid(3), expand(appended));
        // Exactly the appended entries are selected; the earlier selection is gone.
        QList<int> expectedSelection;
        for (int i = 0; i < appended.size(); ++i)
            expectedSelection << 3 + i;
        QCOMPARE(selectedRows(*window->List1), expectedSelection);
        QCOMPARE(window->List1->ListIndex(), 2); // a drop on a list with entries leaves the focus
        // Marked as modified even when nothing was appended; the busy state is over.
        QCOMPARE(window->Shared().ListModified, kTrue);
        QVERIFY(window->Timer1->isActive());
        for (QWidget* control :
             {static_cast<QWidget*>(window->List1), static_cast<QWidget*>(window->Del_One),
              static_cast<QWidget*>(window->dell_all), static_cast<QWidget*>(window->closebtm),
              static_cast<QWidget*>(window->Save_playlist)})
            QVERIFY(control->isEnabled());
        QVERIFY(window->isVisible());
        QVERIFY(!window->Shared().channel1.IsOpen());
        QVERIFY(window->findChildren<Form3*>().isEmpty()); // unloaded
    }

    void dropOnEmptyListFocusesFirstEntry() {
        dropFiles(window->List1, {at("a.mp3"), at("b.mp3")});
        QCOMPARE(window->List1->ListIndex(), 0);
        QCOMPARE(window->List1->Text(), at("a.mp3"));
    }

    // 削除 right after a drop takes exactly the entries of that drop.
    void deleteAfterDrop() {
        dropFiles(window->List1, {at("a.mp3"), at("b.mp3")});
        dropFiles(window->List1, {at("c.mp3"), at("d.txt"), at("e.mp3")});
        QTest::mouseClick(window->Del_One, Qt::LeftButton);
        QCOMPARE(entriesOf(*window->List1), (QStringList{at("a.mp3"), at("b.mp3")}));
    }

    // The busy state and its end, in order, once per drop, whichever way the drop ends.
    void busyStateAndRestore_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("prefilled");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("message");
        const QStringList end{"timer on", "controls on", "unload"};
        QTest::newRow("normal") << QStringList{"a.mp3", "b.txt"} << 0
                                << QStringList{"controls off", "timer off", "reset", "reset"} + end << "";
        QTest::newRow("empty file list")
            << QStringList{} << 0 << QStringList{"controls off", "timer off", "timer on", "controls on"}
            << "";
        QTest::newRow("list full") << QStringList{"a.mp3", "b.mp3"} << kMaxListEntries
                                   << QStringList{"controls off", "timer off", "reset"} + end
                                   << texts::kListFullTitle;
        QTest::newRow("failure") << QStringList{"a.mp3", "missing.m3u", "b.mp3"} << 0
                                 << QStringList{"controls off", "timer off", "reset", "reset", "show"} + end
                                 << texts::kInvalidFileTitle;
    }
    void busyStateAndRestore() {
        QFETCH(QStringList, dropped);
        QFETCH(int, prefilled);
        QFETCH(QStringList, log);
        QFETCH(QString, message);
        RecordingHost host;
        host.window.show();
        for (int i = 0; i < prefilled; ++i)
            host.list->AddItem(QStringLiteral("/old/%1").arg(i));
        // During the drop the list is disabled and the flags are set.
        fake->onMessage = [&](const RecordedMessage&) {
            host.log << QStringLiteral("message");
            QVERIFY(!host.list->isEnabled());
        };
        host.shared.ListModified = kFalse;
        host.shared.ImportCancelled = kTrue;
        platform::DroppedFiles paths;
        for (const QString& name : dropped)
            paths << at(name);
        OLEDragDrop(host, paths);
        const QStringList combined = host.log;
        QStringList withoutMessage = combined;
        withoutMessage.removeAll(QStringLiteral("message"));
        QCOMPARE(withoutMessage, log);
        QCOMPARE(combined.count(QStringLiteral("timer on")), 1);
        QCOMPARE(combined.count(QStringLiteral("controls on")), 1);
        QCOMPARE(fake->messageTitles(), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(combined.indexOf(QStringLiteral("message")),
                     combined.indexOf(QStringLiteral("timer on")) - 1);
        QCOMPARE(host.shared.ListModified, kTrue);
        QCOMPARE(host.shared.ImportCancelled, kFalse);
        QVERIFY(host.list->isEnabled());
        QVERIFY(host.window.isVisible());
    }

    // The main window is off the screen from the first dropped path on, and back at the end,
    // also when the drop ends in a message; the message is shown while it is away.
    void mainWindowHiddenDuringDrop_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain files") << QStringList{"a.mp3"} << "";
        QTest::newRow("playlist") << QStringList{"list.m3u"} << "";
        QTest::newRow("failure") << QStringList{"empty.m3u"} << texts::kInvalidFileMessage;
        QTest::newRow("list full") << QStringList{"a.mp3", "b.mp3"} << texts::kListFullMessage;
    }
    void mainWindowHiddenDuringDrop() {
        QFETCH(QStringList, dropped);
        QFETCH(QString, message);
        QVERIFY(testfiles::WriteAll(at("list.m3u"), "/p/x.mp3\n"));
        QVERIFY(testfiles::WriteAll(at("empty.m3u"), QByteArray()));
        if (!message.isEmpty() && message == texts::kListFullMessage)
            fill(kMaxListEntries - 1);
        VisibilityLog visibility(window.get());
        bool hiddenAtMessage = false;
        fake->onMessage = [&](const RecordedMessage&) { hiddenAtMessage = !window->isVisible(); };
        QStringList paths;
        for (const QString& name : dropped)
            paths << at(name);
        dropFiles(window->List1, paths);
        QCOMPARE(visibility.log, (QStringList{"hide", "show"}));
        QVERIFY(window->isVisible());
        if (!message.isEmpty()) {
            QCOMPARE(fake->messages.size(), 1);
            QCOMPARE(fake->messages.first().text, message);
            QCOMPARE(fake->messages.first().buttons, platform::MsgButtons::Ok);
            QVERIFY(hiddenAtMessage);
        } else {
            QVERIFY(fake->messages.isEmpty());
        }
    }

    // A drag without files (text from an editor) runs the busy state, the deselection and the
    // restore only: the main window stays on the screen.
    void dropWithoutFiles() {
        fill(2);
        window->List1->SetSelected(0, true);
        VisibilityLog visibility(window.get());
        QMimeData mime;
        mime.setText(QStringLiteral("some text"));
        mime.setUrls({QUrl(QStringLiteral("https://example.org/a.mp3"))});
        QVERIFY(sendDrop(window->List1->viewport(), mime).accepted);
        QCoreApplication::sendPostedEvents(window->List1, QEvent::MetaCall);
        QCOMPARE(window->List1->ListCount(), 2);
        QCOMPARE(window->List1->SelCount(), 0);
        QCOMPARE(window->Shared().ListModified, kTrue);
        QVERIFY(window->Timer1->isActive());
        QVERIFY(visibility.log.isEmpty());
        QVERIFY(fake->messages.isEmpty());
    }

    void listFull_data() {
        QTest::addColumn<int>("prefilled");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("appended");
        QTest::addColumn<bool>("message");
        QTest::newRow("listed file on a full list") << kMaxListEntries << QStringList{"a.mp3"} << 0 << true;
        QTest::newRow("unlisted files on a full list")
            << kMaxListEntries << QStringList{"a.txt", "b.doc"} << 0 << false;
        QTest::newRow("three files, room for one")
            << kMaxListEntries - 1 << QStringList{"a.mp3", "b.mp3", "c.mp3"} << 1 << true;
        QTest::newRow("exactly full") << kMaxListEntries - 2 << QStringList{"a.mp3", "b.mp3"} << 2 << false;
        QTest::newRow("playlist on a full list") << kMaxListEntries << QStringList{"list.m3u"} << 0 << true;
        // The full list is found before the first read, which would fail.
        QTest::newRow("empty playlist on a full list")
            << kMaxListEntries << QStringList{"empty.m3u"} << 0 << true;
    }
    void listFull() {
        QFETCH(int, prefilled);
        QFETCH(QStringList, dropped);
        QFETCH(int, appended);
        QFETCH(bool, message);
        QVERIFY(testfiles::WriteAll(at("list.m3u"), "/p/x.mp3\n"));
        QVERIFY(testfiles::WriteAll(at("empty.m3u"), QByteArray()));
        fill(prefilled);
        QStringList paths;
        for (const QString& name : dropped)
            paths << at(name);
        // The message is shown over a view that has every entry appended so far.
        int rowsShown = -1;
        fake->onMessage = [&](const RecordedMessage&) { rowsShown = window->List1->model()->rowCount(); };
        dropFiles(window->List1, paths);
        QCOMPARE(window->List1->ListCount(), prefilled + appended);
        QCOMPARE(window->List1->model()->rowCount(), prefilled + appended);
        QCOMPARE(rowsShown, message ? prefilled + appended : -1);
        QCOMPARE(window->List1->SelCount(), appended);
        if (appended > 0)
            QCOMPARE(window->List1->List(prefilled), paths.first());
        if (message) {
            QCOMPARE(fake->messages.size(), 1);
            QCOMPARE(fake->messages.first().text, QStringLiteral("最大リスト数は32767個です。"));
            QCOMPARE(fake->messages.first().title, QStringLiteral("情報"));
            QCOMPARE(fake->messages.first().buttons, platform::MsgButtons::Ok);
        } else {
            QVERIFY(fake->messages.isEmpty());
        }
        QVERIFY(!window->Shared().channel1.IsOpen());
        QVERIFY(window->isVisible());
    }

    // More paths than the 16-bit count holds fail before the first path.
    void tooManyPaths() {
        fill(1);
        window->List1->SetSelected(0, true);
        VisibilityLog visibility(window.get());
        QStringList paths;
        for (int i = 0; i <= kMaxDropPaths; ++i)
            paths << at(QStringLiteral("%1.mp3").arg(i));
        dropFiles(window->List1, paths);
        QCOMPARE(window->List1->ListCount(), 1);
        QCOMPARE(window->List1->SelCount(), 0);
        QCOMPARE(fake->messageTitles(), QStringList{texts::kInvalidFileTitle});
        QCOMPARE(fake->messages.first().text,
                 QStringLiteral("不正なファイルが検出されました。選択しなおしてください。"));
        QVERIFY(visibility.log.isEmpty()); // no path was reached
    }

    // A "playlist" that is no regular file is bad input: the message comes at once, nothing is
    // read from it, the entries before it stay selected and the rest of the drop is not processed.
    void specialFilesAsPlaylists_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("folder named x.m3u") << "folder";
#ifdef Q_OS_UNIX
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("link to /dev/urandom") << "urandom";
        QTest::newRow("link to a named pipe") << "link-fifo";
#endif
    }
    void specialFilesAsPlaylists() {
        QFETCH(QString, kind);
        const QString playlist = at(QStringLiteral("x.m3u"));
        if (kind == "empty")
            QVERIFY(testfiles::WriteAll(playlist, QByteArray()));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(playlist));
#ifdef Q_OS_UNIX
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(playlist).constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), playlist));
        else if (kind == "urandom")
            QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), playlist));
        else if (kind == "link-fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
            QVERIFY(QFile::link(at("pipe"), playlist));
        }
#endif
        QElapsedTimer clock;
        clock.start();
        dropFiles(window->List1, {at("before.mp3"), playlist, at("after.mp3")});
        QVERIFY2(clock.elapsed() < 5000, "the drop did not end at once");
        QCOMPARE(entriesOf(*window->List1), QStringList{at("before.mp3")});
        QCOMPARE(selectedRows(*window->List1), QList<int>{0});
        QCOMPARE(fake->messageTitles(), QStringList{texts::kInvalidFileTitle});
        QVERIFY(!window->Shared().channel1.IsOpen());
        QVERIFY(window->isVisible());
        // The next drop works as usual.
        dropFiles(window->List1, {at("next.mp3")});
        QCOMPARE(window->List1->ListCount(), 2);
        QCOMPARE(fake->messages.size(), 1);
    }

    // File channel 1 still open from a save that failed half-way: the playlist cannot be opened,
    // and the end of the drop frees the channel without committing the half-written file.
    void channelLeftOpenBySave() {
        const QString saved = at("saved.m3u");
        QVERIFY(testfiles::WriteAll(saved, "old content\r\n"));
        platform::FileChannel& channel = window->Shared().channel1;
        platform::AtomicFile* const output = channel.OpenForOutput(saved);
        QVERIFY(output);
        QVERIFY(output->Write("half\r\n"));
        QVERIFY(testfiles::WriteAll(at("list.m3u"), "/p/x.mp3\n"));
        dropFiles(window->List1, {at("list.m3u")});
        QCOMPARE(fake->messageTitles(), QStringList{texts::kInvalidFileTitle});
        QCOMPARE(window->List1->ListCount(), 0);
        QVERIFY(!channel.IsOpen());
        QCOMPARE(testfiles::ReadAll(saved), QByteArray("old content\r\n"));
        dropFiles(window->List1, {at("list.m3u")});
        QCOMPARE(entriesOf(*window->List1), QStringList{"/p/x.mp3"});
    }

    // A drop elsewhere on the main window is taken and ignored.
    void dropElsewhereIgnored_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("window surface") << "surface";
        QTest::newRow("a button") << "button";
        QTest::newRow("the disabled list") << "disabled list";
    }
    void dropElsewhereIgnored() {
        QFETCH(QString, where);
        QWidget* target = window->centralWidget();
        if (where == "button")
            target = window->closebtm;
        if (where == "disabled list") {
            window->List1->setEnabled(false);
            target = window->List1->viewport();
        }
        QMimeData mime;
        mime.setUrls(fileUrls({at("a.mp3")}));
        const DropOutcome outcome = sendDrop(target, mime);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.action, Qt::CopyAction);
        QCoreApplication::processEvents();
        QCOMPARE(window->List1->ListCount(), 0);
        QCOMPARE(window->Shared().ListModified, kFalse);
        QVERIFY(!window->Timer1->isActive());
    }

    // Two drops that reach the list before the first is processed are processed one after the
    // other, never one inside the other.
    void dropsDoNotNest() {
        QMimeData first;
        first.setUrls(fileUrls({at("a.mp3"), at("b.mp3")}));
        QMimeData second;
        second.setUrls(fileUrls({at("c.mp3")}));
        sendDrop(window->List1->viewport(), first);
        sendDrop(window->List1->viewport(), second);
        QTRY_COMPARE(window->List1->ListCount(), 3);
        QCOMPARE(entriesOf(*window->List1), (QStringList{at("a.mp3"), at("b.mp3"), at("c.mp3")}));
        QCOMPARE(selectedRows(*window->List1), QList<int>{2}); // each drop cleared the selection
        QVERIFY(window->List1->isEnabled());
    }

#ifdef Q_OS_UNIX
    // Names a playlist line cannot hold, dropped from a file manager (a text/uri-list with the
    // name's bytes percent-encoded) between two plain files: a name with CR or LF, or with bytes
    // that are not UTF-8, is neither appended nor read; one 情報 message names it once the drop has
    // ended. Names that are not appended or read are not looked at. A save and a re-import give
    // back exactly the entries.
    void namesALineCannotHold_data() {
        QTest::addColumn<QByteArray>("name");    // the file's name, as bytes
        QTest::addColumn<QString>("extensions"); // the extension list
        QTest::addColumn<bool>("appended");
        QTest::addColumn<QString>("shown"); // how the message shows the name; empty: no message
        const QString mp3 = QStringLiteral("mp3 ");
        QTest::newRow("LF, then a network path")
            << QByteArray("song.mp3\n\\\\evil.example\\share\\x.mp3") << mp3 << false
            << QStringLiteral("song.mp3\u21B5\\\\evil.example\\share\\x.mp3");
        QTest::newRow("LF") << QByteArray("nl\nsecond.mp3") << mp3 << false
                            << QStringLiteral("nl\u21B5second.mp3");
        QTest::newRow("CR") << QByteArray("cr\rpart.mp3") << mp3 << false
                            << QStringLiteral("cr\u21B5part.mp3");
        QTest::newRow("CR LF") << QByteArray("a\r\nb.mp3") << mp3 << false
                               << QStringLiteral("a\u21B5\u21B5b.mp3");
        QTest::newRow("Latin-1") << QByteArray("caf\xE9.mp3") << mp3 << false
                                 << QStringLiteral("caf\uFFFD.mp3");
        QTest::newRow("Shift-JIS") << QByteArray("\x89\xB9\x8A\x79.mp3") << mp3 << false
                                   << QStringLiteral("\uFFFD\uFFFD\uFFFDy.mp3");
        QTest::newRow("playlist with LF, not read")
            << QByteArray("list\n.m3u") << mp3 << false << QStringLiteral("list\u21B5.m3u");
        QTest::newRow("m3u8 playlist, Latin-1, listed: named once")
            << QByteArray("caf\xE9.m3u8") << QStringLiteral("mp3 m3u8 ") << false
            << QStringLiteral("caf\uFFFD.m3u8");
        QTest::newRow("not listed: not looked at") << QByteArray("nl\nx.txt") << mp3 << false << QString();
        QTest::newRow("UTF-8 Japanese") << QByteArray("日本語の歌.mp3") << mp3 << true << QString();
        QTest::newRow("a real U+FFFD in UTF-8") << QByteArray("\xEF\xBF\xBD.mp3") << mp3 << true << QString();
    }
    void namesALineCannotHold() {
        QFETCH(QByteArray, name);
        QFETCH(QString, extensions);
        QFETCH(bool, appended);
        QFETCH(QString, shown);
        settings::Write(window->Shared().settings, settings::key::ExTextForDrop, extensions);
        const QByteArray folder = QFile::encodeName(dir->path()) + '/';
        const QByteArray raw = folder + name;
        // A playlist that must not be read: its entry would show in the list.
        QVERIFY(createRawFile(raw, "/p/never.mp3\n"));
        fake->onMessage = [&](const RecordedMessage&) { QVERIFY(window->isVisible()); };
        const DropOutcome outcome =
            dropUriList(window->List1,
                        {fileUriOf(folder + "before.mp3"), fileUriOf(raw), fileUriOf(folder + "after.mp3")});
        QVERIFY(outcome.accepted);
        QStringList expected{at("before.mp3"), at("after.mp3")};
        if (appended)
            expected.insert(1, QString::fromUtf8(raw));
        QCOMPARE(entriesOf(*window->List1), expected);
        QCOMPARE(window->List1->SelCount(), expected.size());
        if (shown.isEmpty()) {
            QVERIFY(fake->messages.isEmpty());
        } else {
            QCOMPARE(fake->messages.size(), 1);
            const RecordedMessage& message = fake->messages.first();
            QCOMPARE(message.title, QStringLiteral("情報"));
            QCOMPARE(message.text, texts::kRefusedNamesMessage + QLatin1Char('\n') + at(shown));
            QCOMPARE(message.buttons, platform::MsgButtons::Ok);
        }
        QVERIFY(window->List1->isEnabled());

        // What is saved reads back as exactly these entries.
        fake->saveNames.push_back(at("saved.m3u"));
        window->Save_playlist_Click();
        QCOMPARE(window->Shared().ListModified, kFalse);
        window->List1->Clear();
        fake->messages.clear();
        dropFiles(window->List1, {at("saved.m3u")});
        QCOMPARE(entriesOf(*window->List1), expected);
        QVERIFY(fake->messages.isEmpty());
    }

    // Lines of a uri-list exactly as another program may send them ("%F" the folder's URL): a
    // NUL percent-escaped (the system would cut the name there: "secret.txt%00.m3u" would read
    // secret.txt) and bytes that are no UTF-8 standing raw are refused like CR and LF, and named
    // in the message (a NUL as U+FFFD); a relative file URL names no file of the drop and is
    // left out without a word, as a line that is no URL is. Beside each name lies the file a wrong reading
    // would take, a playlist whose entry would show in the list.
    void uriLinesAsSent_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("file"); // in the folder: the file it must not reach
        QTest::addColumn<QString>("shown");   // in the message; empty: no message
        QTest::newRow("NUL in a playlist's name")
            << QByteArray("%F/secret.txt%00.m3u") << QByteArray("secret.txt") << "secret.txt\uFFFD.m3u";
        QTest::newRow("NUL in a listed name")
            << QByteArray("%F/song.mp3%00.mp3") << QByteArray("song.mp3") << "song.mp3\uFFFD.mp3";
        QTest::newRow("raw bytes that are no UTF-8")
            << QByteArray("%F/\xff\xfe.mp3") << QByteArray("\xff\xfe.mp3") << "\uFFFD\uFFFD.mp3";
        QTest::newRow("raw Latin-1 playlist")
            << QByteArray("%F/caf\xe9.m3u") << QByteArray("caf\xe9.m3u") << "caf\uFFFD.m3u";
        QTest::newRow("relative file URL") << QByteArray("file:%R/rel.mp3") << QByteArray("rel.mp3") << "";
        // A NUL standing raw makes the line no URL at all (QUrl finds it invalid): left out.
        QTest::newRow("NUL standing raw in a playlist's name")
            << QByteArray("%F/secret.txt\0.m3u", 19) << QByteArray("secret.txt") << "";
        QTest::newRow("relative file URL of a playlist")
            << QByteArray("file:%R/rel.m3u") << QByteArray("rel.m3u") << "";
    }
    void uriLinesAsSent() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        const QByteArray folder = QFile::encodeName(dir->path());
        QVERIFY(createRawFile(folder + '/' + file, "/p/never.mp3\n"));
        line.replace("%F", fileUriOf(folder));
        line.replace("%R",
                     QFile::encodeName(QDir::current().relativeFilePath(dir->path())).toPercentEncoding("/"));
        dropUriList(window->List1,
                    {fileUriOf(folder + "/before.mp3"), line, fileUriOf(folder + "/after.mp3")});
        QCOMPARE(entriesOf(*window->List1), (QStringList{at("before.mp3"), at("after.mp3")}));
        if (shown.isEmpty()) {
            QVERIFY(fake->messages.isEmpty());
        } else {
            QCOMPARE(fake->messageTitles(), QStringList{QStringLiteral("情報")});
            QCOMPARE(fake->messages.first().text,
                     texts::kRefusedNamesMessage + QLatin1Char('\n') + at(shown));
        }
        QVERIFY(window->List1->isEnabled());
        QVERIFY(!window->Shared().channel1.IsOpen());
    }

    // Many such names: ten are listed, the rest counted.
    void manyNamesRefused() {
        const QByteArray folder = QFile::encodeName(dir->path()) + '/';
        QList<QByteArray> uris;
        QStringList shown;
        for (int i = 0; i < 13; ++i) {
            const QByteArray name = "n" + QByteArray::number(i) + "\n.mp3";
            QVERIFY(createRawFile(folder + name));
            uris << fileUriOf(folder + name);
            shown << at(QStringLiteral("n%1\u21B5.mp3").arg(i));
        }
        uris << fileUriOf(folder + "ok.mp3");
        dropUriList(window->List1, uris);
        QCOMPARE(entriesOf(*window->List1), QStringList{at("ok.mp3")});
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(fake->messages.first().text, texts::kRefusedNamesMessage + QLatin1Char('\n') +
                                                  shown.mid(0, 10).join(QLatin1Char('\n')) +
                                                  QStringLiteral("\nほか 3 件"));
    }

    // The drop's file list: local file URLs, "localhost" included; another host's files and
    // other URLs are left out.
    void fileListOfADrop() {
        dropUriList(window->List1,
                    {"file://localhost" + QFile::encodeName(at("a.mp3")).toPercentEncoding("/"),
                     "file://nas.example/music/b.mp3", "https://example.org/c.mp3",
                     fileUriOf(QFile::encodeName(at("d e.mp3")))});
        QCOMPARE(entriesOf(*window->List1), (QStringList{at("a.mp3"), at("d e.mp3")}));
        QVERIFY(fake->messages.isEmpty());
    }
#endif

    // RestoreAfterDrop on its own: nothing loaded and nothing open is no failure.
    void restoreWhenIdle() {
        RecordingHost host;
        RestoreAfterDrop(host);
        QCOMPARE(host.log, (QStringList{"timer on", "controls on"}));
        QVERIFY(host.window.isVisible());
    }
};

LYSTREL_TEST_MAIN(TestDropProcessing)
#include "tst_drop_processing.moc"
