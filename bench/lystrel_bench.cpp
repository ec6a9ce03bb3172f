// The Lystrel benchmark. Each scenario runs several times through the program's own code (a
// drop delivered as drop events on List1's viewport carrying the raw text a file manager sends,
// the real drop handler, importer and progress window, the real 削除 and 保存 buttons, the real
// display timer) and every repetition is checked. The clock of a scenario on the window stops
// when its result is on screen: the list has painted and the count label shows the count.
// Medians are compared with floors timed next to every repetition: the least honest work of
// reading the same 32767-line playlist, and of decoding the same uri-list, with plain C++ and Qt.
//
//   lystrel_bench [--reps N] [--only SCENARIO]    (--only: that scenario and the floors, to profile)
#include "core/shared.h"
#include "core/store/store.h"
#include "platform/desktop.h"
#include "platform/events.h"
#include "platform/settings_backend.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/startup.h"
#include "ui/windows/progress_window.h"
#include "ui/windows/settings_window.h"

#include "support/floor_work.h"
#include "support/platform_drop_data.h"
#include "support/posted_click.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelection>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr int kEntries = 32767;
// Display ticks an idle measurement lasts (the tick's period is 100 ms).
constexpr int kIdleTicks = 5;
// A result not on screen by then is a failure, not a slow run.
constexpr int kScreenTimeoutMs = 10000;

// Nothing modal may stop a run: messages are counted and answered with their default.
class BenchDesktop final : public platform::Desktop {
  public:
    int messages = 0;
    QString lastMessage;
    platform::MsgAnswer messageBox(QWidget*, const QString& text, const QString&, platform::MsgButtons,
                                   platform::MsgAnswer defaultAnswer) override {
        ++messages;
        lastMessage = text;
        return defaultAnswer;
    }
    void beep() override {}
    void endProgram() override {}
    void openWithAssociatedApp(QWidget*, const QString&) override {}
    std::optional<QString> saveName; // what the save dialog answers; nothing: cancelled
    std::optional<QString> saveFileName(QWidget*, const QString&, const QString&) override {
        return saveName;
    }
    bool pickFont(QWidget*, platform::FontChoice&) override { return false; }
    bool pickColour(QWidget*, qint32&) override { return false; }
};

// Resident memory, in MB: now (VmRSS) and the peak so far (VmHWM).
double statusMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}
double rssNow() {
#ifdef __GLIBC__
    malloc_trim(0); // freed memory kept by the allocator is not the list's
#endif
    return statusMegabytes("VmRSS");
}
double rssPeak() {
    return statusMegabytes("VmHWM");
}

// CPU time of the whole process (every thread), in milliseconds.
double cpuMilliseconds() {
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// Waits until the file's bytes are on the disk.
void syncToDisk(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        std::fprintf(stderr, "cannot sync %s\n", qPrintable(path));
        std::exit(2);
    }
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

// What the main window has put on screen: paints of List1's viewport and of the count label
// Label2, the main window hidden and shown, the end of a drop's processing (the list enabled again
// after the busy state disabled it) and the display ticks.
class ScreenWatch : public QObject {
  public:
    explicit ScreenWatch(Main& main) : main_(main) {
        since_.start();
        main_.installEventFilter(this);
        main_.List1->installEventFilter(this);
        main_.List1->viewport()->installEventFilter(this);
        main_.Label2->installEventFilter(this);
        // Connected after the window's own handler, so it counts ticks that have ended.
        connect(main_.Timer1, &QTimer::timeout, this, [this] { ++ticks_; });
    }

    // From now on a paint of the list counts only once the work has ended; a drop's work ends
    // when its processing has ended, other work when endWork() is called.
    void begin(bool drop) {
        drop_ = drop;
        ended_ = false;
        disabledSeen_ = false;
        listPainted_ = false;
    }
    void endWork() {
        ended_ = true;
        ticksAtEnd_ = ticks_;
        listPainted_ = false;
    }
    bool ended() const { return ended_; }
    qint64 now() const { return since_.nsecsElapsed(); }
    int ticks() const { return ticks_; }
    // Display ticks that have run to their end since the work ended.
    int ticksSinceEnd() const { return ended_ ? ticks_ - ticksAtEnd_ : 0; }

    // The count label shows `count`: it holds that text and its last paint since the window was
    // last shown drew it.
    bool labelShows(const QString& count) const {
        return main_.isVisible() && labelPaintedSinceShow_ && labelPainted_ == count &&
               main_.Label2->text() == count;
    }
    // The work's result is on screen: the work has ended, the list has painted since (when the
    // work changes it) and the count label shows `count`.
    bool onScreen(const QString& count, bool listChanges) const {
        return ended_ && (!listChanges || listPainted_) && labelShows(count);
    }
    QString state(const QString& count) const {
        return QStringLiteral("work ended: %1, list painted since: %2, count label holds \"%3\" and last "
                              "drew \"%4\", expected \"%5\"")
            .arg(ended_ ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(listPainted_ ? QStringLiteral("yes") : QStringLiteral("no"))
            .arg(main_.Label2->text(), labelPainted_, count);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint) {
            if (watched == main_.List1->viewport() && ended_ && main_.isVisible())
                listPainted_ = true;
            else if (watched == main_.Label2) {
                labelPainted_ = main_.Label2->text();
                labelPaintedSinceShow_ = true;
            }
        } else if (watched == main_.List1 && type == QEvent::EnabledChange) {
            if (!main_.List1->isEnabled())
                disabledSeen_ = true;
            else if (drop_ && disabledSeen_ && !ended_)
                endWork();
        } else if (watched == &main_ && (type == QEvent::Show || type == QEvent::Hide)) {
            labelPaintedSinceShow_ = false;
            listPainted_ = false;
        }
        return false;
    }

  private:
    Main& main_;
    QElapsedTimer since_;
    bool drop_ = false;
    bool ended_ = true;
    bool disabledSeen_ = false;
    bool listPainted_ = false;
    QString labelPainted_;
    bool labelPaintedSinceShow_ = false;
    int ticks_ = 0;
    int ticksAtEnd_ = 0;
};

// Sets `painted` when `widget` paints, while it lives.
class PaintSeen : public QObject {
  public:
    PaintSeen(QWidget* widget, bool& painted) : painted_(painted) { widget->installEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

  private:
    bool& painted_;
};

// Runs the event loop until `done` holds or the time is up; false when it is up. `wake` keeps
// the loop looking at `done` between events; it is left off where it would add to a CPU
// measurement (the display tick wakes the loop ten times a second anyway).
bool runUntil(const std::function<bool()>& done, bool wake = true) {
    QTimer waker;
    if (wake) {
        waker.setInterval(5);
        waker.start();
    }
    QDeadlineTimer deadline(kScreenTimeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // with a time limit it would spin
    }
    return true;
}

struct Result {
    QString name;
    QString reference; // the line the ratio is taken over
    double ms = 0.0;
    double peakMb = 0.0;
    QString note;
    // The medians of the floors timed next to this scenario's repetitions (0: none were).
    double floorMs = 0.0;
    double floorUriListMs = 0.0;
};

class Bench {
  public:
    Bench(int reps, QString only) : reps_(reps), only_(std::move(only)) {}

    int run() {
        if (!dir_.isValid())
            return 2;
        main_.Shared().settings.useFile(dir_.filePath(QStringLiteral("bench.ini")));
        // A store that holds the extension list, as a user's does once the settings were saved.
        settings::Write(main_.Shared().settings, settings::key::ExTextForDrop,
                        QString::fromUtf16(kExtensions));
        platform::setDesktop(&desktop_);
        makeFixtures();

        main_.show();
        watch_ = std::make_unique<ScreenWatch>(main_);
        if (!settleOnScreen())
            fail(QStringLiteral("setup"), 0, QStringLiteral("the empty window never showed its count"));
        // The display tick runs from the first drop on; before it the count label is never
        // updated. One drop of a name the list does not take, as a user's first drop, so that
        // every scenario (each one alone under --only too) meets the program as it runs.
        {
            QElapsedTimer unused;
            watch_->begin(true);
            dropWork(unlistedUriList_)(unused);
            if (!runUntil([&] { return watch_->onScreen(QStringLiteral("0"), false); }))
                fail(QStringLiteral("setup"), 0, QStringLiteral("the first drop never ended"));
        }

        floorRep(); // warm-up: file cache, decoder tables
        floorPeakMb_ = rssPeak();
        if (wanted(QStringLiteral("memory")))
            measureMemory();
        floorsFrom_ = floorMs_.size(); // the warm-up's floor belongs to no scenario
        if (wanted(QStringLiteral("import_absolute")))
            timeGui(
                QStringLiteral("import_absolute"), [&] { emptyList(); }, dropWork(absUriList_), kEntries);
        if (wanted(QStringLiteral("import_relative")))
            timeGui(
                QStringLiteral("import_relative"), [&] { emptyList(); }, dropWork(relUriList_), kEntries);
        if (wanted(QStringLiteral("drop_files")))
            timeGui(
                QStringLiteral("drop_files"), [&] { emptyList(); }, dropWork(filesUriList_), kEntries,
                expectEntry(kEntries - 1, lastFilePath_), QStringLiteral("floor_urilist"));
        if (wanted(QStringLiteral("delete_alternate")))
            timeGui(
                QStringLiteral("delete_alternate"), [&] { fullListAlternateSelected(); },
                directWork([&] { main_.Del_One->click(); }), kEntries / 2);
        if (wanted(QStringLiteral("deselect_full")))
            timeGui(
                QStringLiteral("deselect_full"), [&] { fullListAllSelected(); }, dropWork(unlistedUriList_),
                kEntries, expectSelected(0));
        if (wanted(QStringLiteral("abort_latency")))
            measureAbortLatency();
        if (wanted(QStringLiteral("save_full")))
            timeGui(
                QStringLiteral("save_full"), [&] { fullListToSave(); },
                directWork([&] { main_.Save_playlist->click(); }), kEntries, expectSaved(), {}, false);
        if (wanted(QStringLiteral("store_read")))
            measureStoreRead();
        // A settings file whose extension list is 10 MB, one long word and then "mp3" (a list
        // read whole would find it at its very end), against the same with the default list:
        // the settings window and a drop of 200 files.
        const QByteArray hugeValue = QByteArray(kHugeValueBytes - 5, 'x') + " mp3 ";
        if (wanted(QStringLiteral("settings_window")) || wanted(QStringLiteral("settings_window_10mb")))
            measureSettingsWindow(QStringLiteral("settings_window"), kExtensionsText, {});
        if (wanted(QStringLiteral("settings_window_10mb")))
            measureSettingsWindow(QStringLiteral("settings_window_10mb"), hugeValue,
                                  QStringLiteral("settings_window"));
        if (wanted(QStringLiteral("drop_200")) || wanted(QStringLiteral("drop_200_10mb")))
            timeGui(
                QStringLiteral("drop_200"), [&] { settingsWithExtensions(kExtensionsText); },
                dropWork(files200UriList_), 200, expectEntry(199, last200Path_));
        if (wanted(QStringLiteral("drop_200_10mb")))
            timeGui(
                QStringLiteral("drop_200_10mb"), [&] { settingsWithExtensions(hugeValue); },
                dropWork(files200UriList_), 200, expectEntry(199, last200Path_), QStringLiteral("drop_200"));
        if (settingsRewritten_)
            settingsWithExtensions(kExtensionsText);
        if (wanted(QStringLiteral("idle_list")))
            measureIdle(QStringLiteral("idle_list"), [&] { fillCurrent(QString()); });
        if (wanted(QStringLiteral("idle_50mb_entry")))
            measureIdle(QStringLiteral("idle_50mb_entry"), [&] {
                fillCurrent(QStringLiteral("/m/") + QString(50 * 1024 * 1024, u'a') + QStringLiteral(".mp3"));
            });
        if (wanted(QStringLiteral("startup")))
            measureStartup();
        emptyList();

        platform::setDesktop(nullptr);
        return report();
    }

  private:
    static constexpr char16_t kExtensions[] = u"mp3 wav wma mid midi avi mpg mpeg ";
    static constexpr char kExtensionsText[] = "mp3 wav wma mid midi avi mpg mpeg ";
    static constexpr qsizetype kHugeValueBytes = 10 * 1024 * 1024;

    bool wanted(const QString& name) const { return only_.isEmpty() || only_ == name; }

    // A repetition whose result is wrong: said at once, and the benchmark fails.
    // The end of a checked repetition: a message shown meanwhile is wrong too; a wrong one is
    // reported and leaves its time out, a right one keeps it. True when it was right.
    bool settle(const QString& scenario, int rep, QString wrong, int messagesBefore, double elapsedMs,
                std::vector<double>& ms) {
        if (wrong.isEmpty() && desktop_.messages != messagesBefore)
            wrong = QStringLiteral("a message: ") + desktop_.lastMessage;
        if (!wrong.isEmpty()) {
            fail(scenario, rep, wrong);
            return false;
        }
        ms.push_back(elapsedMs);
        return true;
    }

    void fail(const QString& scenario, int rep, const QString& why) {
        std::fprintf(stderr, "FAILED scenario=%s rep=%d: %s\n", qPrintable(scenario), rep + 1,
                     qPrintable(why));
        failures_.push_back(QStringLiteral("%1 (repetition %2: %3)").arg(scenario).arg(rep + 1).arg(why));
    }

    static QByteArray uriListOf(const QStringList& paths) {
        // What a file manager puts in text/uri-list: percent-encoded URLs, each line ended by CR LF.
        QByteArray list;
        for (const QString& path : paths)
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        return list;
    }

    void makeFixtures() {
        QByteArray absolute, relative;
        absolute.reserve(kEntries * 64);
        relative.reserve(kEntries * 56);
        QStringList files;
        for (int i = 0; i < kEntries; ++i) {
            const QByteArray tail = "Artist " + QByteArray::number(i % 400) + "/Album " +
                                    QByteArray::number(i % 23) + "/" + QByteArray::number(i) +
                                    " - Track title.mp3\r\n";
            absolute += "/home/user/Music/" + tail;
            relative += tail;
            files << dir_.filePath(QStringLiteral("files/%1 - Track title.mp3").arg(i));
        }
        lastFilePath_ = files.back();
        lastAbsoluteLine_ =
            QString::fromUtf8(absolute.mid(absolute.lastIndexOf('\n', absolute.size() - 2) + 1).chopped(2));
        absPath_ = dir_.filePath(QStringLiteral("absolute.m3u"));
        relPath_ = dir_.filePath(QStringLiteral("playlist.m3u"));
        writeFile(absPath_, absolute);
        writeFile(relPath_, relative);
        absUriList_ = uriListOf({absPath_});
        relUriList_ = uriListOf({relPath_});
        filesUriList_ = uriListOf(files);
        files200UriList_ = uriListOf(files.mid(0, 200));
        last200Path_ = files.at(199);
        unlistedUriList_ = uriListOf({dir_.filePath(QStringLiteral("notes.txt"))});
    }

    // The first floor: the playlist read with plain C++ and Qt. The bytes read, decoded at once,
    // split at CR LF, CR or LF, and each line kept as a string of its own made straight from the
    // decoded text, in space reserved beforehand.
    bool floor() {
        QFile file(absPath_);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const std::vector<QString> lines = floorwork::LinesOf(file.readAll(), kEntries);
        return int(lines.size()) == kEntries && lines.back() == lastAbsoluteLine_;
    }

    // The second floor: the uri-list of the file drop decoded with plain C++ and Qt. Each line
    // split off, its "file://" taken away, percent-decoded into one reused buffer and kept as a
    // string decoded from UTF-8, in space reserved beforehand.
    bool floorUriList() {
        const std::vector<QString> paths = floorwork::PathsOf(filesUriList_, kEntries);
        return int(paths.size()) == kEntries && paths.back() == lastFilePath_;
    }

    // One repetition of each floor, timed; run next to every repetition of a scenario, so that
    // the floor meets the same machine (load, caches, the allocator's state) as the scenario.
    void floorRep() {
        QElapsedTimer clock;
        clock.start();
        const bool playlistOk = floor();
        floorMs_.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        const bool uriListOk = floorUriList();
        floorUriListMs_.push_back(clock.nsecsElapsed() / 1e6);
        if (!playlistOk)
            fail(QStringLiteral("floor"), int(floorMs_.size()) - 1,
                 QStringLiteral("the playlist did not split into its lines"));
        if (!uriListOk)
            fail(QStringLiteral("floor_urilist"), int(floorUriListMs_.size()) - 1,
                 QStringLiteral("the uri-list did not decode into its paths"));
    }

    // A floor repetition always starts from an empty list, as an import does: the floor's time
    // changes by up to a third with where the allocator finds room for its lines, which with a
    // full list alive measured what a scenario's set-up left in memory instead of the machine.
    void floorRepOnEmptyList() {
        emptyList();
        settleOnScreen();
        floorRep();
    }

    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Until the window shows the list as it is now: the count label drawn with the list's count
    // (the display tick sets it).
    bool settleOnScreen() {
        settle();
        const QString count = QString::number(main_.List1->ListCount());
        return runUntil([&] { return watch_->labelShows(count); });
    }
    void emptyList() { main_.List1->Clear(); }
    void fill() {
        emptyList();
        for (int i = 0; i < kEntries; ++i)
            main_.List1->AddItem(QStringLiteral("/home/user/Music/%1 - Track title.mp3").arg(i));
    }
    // A full list whose current entry is `current` (the last entry), or the first entry.
    void fillCurrent(const QString& current) {
        fill();
        if (!current.isEmpty())
            main_.List1->AddItem(current);
        const QAbstractItemModel* model = main_.List1->model();
        main_.List1->setCurrentIndex(model->index(current.isEmpty() ? 0 : model->rowCount() - 1, 0));
    }
    void fullListAlternateSelected() {
        fill();
        QItemSelection every;
        const QAbstractItemModel* model = main_.List1->model();
        for (int i = 0; i < kEntries; i += 2)
            every.append(QItemSelectionRange(model->index(i, 0)));
        main_.List1->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
    }
    void fullListAllSelected() {
        fill();
        const QAbstractItemModel* model = main_.List1->model();
        main_.List1->selectionModel()->select(
            QItemSelection(model->index(0, 0), model->index(kEntries - 1, 0)),
            QItemSelectionModel::ClearAndSelect);
    }
    // A full list saved through 保存 over an existing file of the same size (the dialog answers
    // at once; the time is the writing through file channel 1 and QSaveFile's rename).
    void fullListToSave() {
        fill();
        if (savedBytes_.isEmpty()) {
            for (int i = 0; i < kEntries; ++i)
                savedBytes_ += main_.List1->List(i).toUtf8() + "\r\n";
        }
        savePath_ = dir_.filePath(QStringLiteral("saved.m3u"));
        writeFile(savePath_, QByteArray(savedBytes_.size(), 'x'));
        syncToDisk(savePath_); // a user's old playlist has long been on the disk
        desktop_.saveName = savePath_;
        main_.Shared().ListModified = kTrue;
    }

    // The work of a scenario starts its clock where the user's action is: a drop's at the drop
    // event (the release of the mouse button), after the drag has entered and moved.
    using Work = std::function<void(QElapsedTimer&)>;
    Work dropWork(const QByteArray& uriList) {
        return [this, uriList](QElapsedTimer& clock) {
            PlatformDropData mime(uriList);
            QWidget* target = main_.List1->viewport();
            const QPoint at = target->rect().center();
            const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
            clock.start();
            QApplication::sendEvent(target, &drop);
            if (!drop.isAccepted())
                std::fprintf(stderr, "the list did not accept a drop\n");
        };
    }
    Work directWork(std::function<void()> action) {
        return [this, action](QElapsedTimer& clock) {
            clock.start();
            action();
            watch_->endWork();
        };
    }

    // A scenario on the window: the set-up is not timed and ends with the window showing it; the
    // time runs from the user's action until the result is on screen. Every repetition is checked:
    // the count, `verify` and that no message was shown.
    void timeGui(const QString& name, const std::function<void()>& setUp, const Work& work, int count,
                 const std::function<QString()>& verify = {}, const QString& reference = {},
                 bool listChanges = true) {
        const QString countText = QString::number(count);
        std::vector<double> ms;
        bool ok = true;
        for (int rep = 0; rep < reps_ && ok; ++rep) {
            const int messagesBefore = desktop_.messages;
            floorRepOnEmptyList();
            setUp();
            if (!settleOnScreen()) {
                fail(name, rep,
                     QStringLiteral("the set-up never showed on screen: ") + watch_->state(countText));
                break;
            }
            QElapsedTimer clock;
            watch_->begin(true);
            work(clock);
            // Two display ticks after the work without the count on screen: it never will be.
            bool shown = false;
            const bool settled = runUntil([&] {
                shown = watch_->onScreen(countText, listChanges);
                return shown || watch_->ticksSinceEnd() >= 2;
            });
            const double elapsed = clock.nsecsElapsed() / 1e6;
            QString wrong;
            if (!shown)
                wrong =
                    (settled ? QStringLiteral("not on screen two display ticks after the work ended: ")
                             : QStringLiteral("not on screen after %1 s: ").arg(kScreenTimeoutMs / 1000)) +
                    watch_->state(countText);
            else if (main_.List1->ListCount() != count)
                wrong = QStringLiteral("%1 entries, expected %2").arg(main_.List1->ListCount()).arg(count);
            else if (verify)
                wrong = verify();
            ok = settle(name, rep, wrong, messagesBefore, elapsed, ms) && ok;
        }
        add(name, ms, ok ? QStringLiteral("ok") : QStringLiteral("WRONG"), reference);
    }

    std::function<QString()> expectSaved() {
        return [this] {
            desktop_.saveName.reset();
            QFile file(savePath_);
            const QByteArray written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (written != savedBytes_)
                return QStringLiteral("the file holds %1 bytes that are not the list's %2")
                    .arg(written.size())
                    .arg(savedBytes_.size());
            if (main_.Shared().ListModified != kFalse)
                return QStringLiteral("the list is still marked as changed");
            return QString();
        };
    }
    std::function<QString()> expectSelected(int count) {
        return [this, count] {
            return main_.List1->SelCount() == count
                       ? QString()
                       : QStringLiteral("%1 selected, expected %2").arg(main_.List1->SelCount()).arg(count);
        };
    }
    std::function<QString()> expectEntry(int row, QString entry) {
        return [this, row, entry] {
            return main_.List1->List(row) == entry ? QString()
                                                   : QStringLiteral("entry %1 is \"%2\", expected \"%3\"")
                                                         .arg(row)
                                                         .arg(main_.List1->List(row), entry);
        };
    }

    void add(const QString& name, const std::vector<double>& ms, const QString& note,
             const QString& reference = {}) {
        // The floors timed since the last scenario ended were timed next to this one's repetitions.
        const auto since = [](const std::vector<double>& all, size_t from) {
            return median(std::vector<double>(all.begin() + qMin(from, all.size()), all.end()));
        };
        results_.push_back({name, reference.isEmpty() ? QStringLiteral("floor") : reference, median(ms),
                            rssPeak(), note, since(floorMs_, floorsFrom_),
                            since(floorUriListMs_, floorsFrom_)});
        floorsFrom_ = floorMs_.size();
    }

    // Resident memory that a full list adds to the running program.
    void measureMemory() {
        QElapsedTimer unused;
        const auto drop = [&] {
            watch_->begin(true);
            dropWork(absUriList_)(unused);
            return runUntil([&] { return watch_->onScreen(QString::number(kEntries), true); });
        };
        emptyList();
        settleOnScreen();
        drop(); // first use of the drop path: code paged in, caches made
        emptyList();
        settleOnScreen();
        const double before = rssNow();
        if (!drop() || main_.List1->ListCount() != kEntries)
            fail(QStringLiteral("memory"), 0, QStringLiteral("the playlist was not imported"));
        const double after = rssNow();
        fullListMb_ = after - before;
        emptyList();
        settleOnScreen();
    }

    // From an Abort click posted half-way through the reading of the absolute playlist to the
    // progress window's unload at the end of the drop, when the main window is back.
    void measureAbortLatency() {
        const QString name = QStringLiteral("abort_latency");
        std::vector<double> ms;
        int entriesAtEnd = 0;
        bool ok = true;
        for (int rep = 0; rep < reps_ && ok; ++rep) {
            const int messagesBefore = desktop_.messages;
            floorRepOnEmptyList();
            qint64 clickedNs = -1;
            qint64 closedNs = -1;
            QMetaObject::Connection closing;
            const auto connection = QObject::connect(
                &main_.List1->Model(), &QAbstractItemModel::rowsInserted,
                [&](const QModelIndex&, int, int last) {
                    if (last < kEntries / 2 || clickedNs >= 0)
                        return;
                    auto* form = main_.findChild<Form3*>();
                    if (!form)
                        return;
                    PostClick(form->Canbtm);
                    clickedNs = watch_->now();
                    closing = QObject::connect(form, &QObject::destroyed, [&] { closedNs = watch_->now(); });
                });
            QElapsedTimer unused;
            watch_->begin(true);
            dropWork(absUriList_)(unused);
            const bool ended = runUntil([&] { return watch_->ended(); });
            QObject::disconnect(connection);
            QObject::disconnect(closing);
            entriesAtEnd = main_.List1->ListCount();
            QString wrong;
            if (!ended)
                wrong = QStringLiteral("the drop did not end");
            else if (clickedNs < 0)
                wrong = QStringLiteral("the progress window's Abort was never clicked");
            else if (closedNs < 0)
                wrong = QStringLiteral("the progress window stayed loaded after the drop");
            else if (entriesAtEnd >= kEntries)
                wrong = QStringLiteral("the click did not stop the import (%1 entries)").arg(entriesAtEnd);
            ok = settle(name, rep, wrong, messagesBefore, (closedNs - clickedNs) / 1e6, ms) && ok;
            runUntil([&] { return watch_->onScreen(QString::number(entriesAtEnd), true); });
        }
        add(name, ms,
            ok ? QStringLiteral("stopped at %1 of %2 entries").arg(entriesAtEnd).arg(kEntries)
               : QStringLiteral("WRONG"));
    }

    // The settings file as a user's may hold it, its extension list written by hand or by
    // another program: `value` as ExText. The store's watcher reports the change before the
    // scenario starts; the next read parses the file, within the scenario's time.
    void settingsWithExtensions(const QByteArray& value) {
        emptyList();
        writeFile(main_.Shared().settings.fileName(), "[Propaty]\nExText=\"" + value + "\"\n");
        settingsRewritten_ = true;
        settle();
    }

    // 設定 from the menu until the window has drawn itself, then its OK until it is gone and the
    // store's write of its four keys has run, with `value` as the file's ExText.
    void measureSettingsWindow(const QString& name, const QByteArray& value, const QString& reference) {
        std::vector<double> ms;
        bool ok = true;
        for (int rep = 0; rep < reps_ && ok; ++rep) {
            const int messagesBefore = desktop_.messages;
            floorRepOnEmptyList();
            settingsWithExtensions(value);
            settleOnScreen();
            QElapsedTimer clock;
            clock.start();
            main_.propaty->trigger();
            Form2* form = main_.findChild<Form2*>();
            bool painted = false;
            QString wrong;
            if (!form) {
                wrong = QStringLiteral("the settings window did not open");
            } else {
                PaintSeen seen(form, painted);
                if (!runUntil([&] { return painted; }))
                    wrong = QStringLiteral("the settings window never drew itself");
            }
            QString shown;
            if (wrong.isEmpty()) {
                shown = form->ExTextText();
                QPointer<Form2> open(form);
                form->Command1->click();
                QCoreApplication::processEvents(); // the store's queued write
                if (open)
                    wrong = QStringLiteral("OK left the settings window open");
            }
            const double elapsed = clock.nsecsElapsed() / 1e6;
            const QString stored = settings::Read(main_.Shared().settings, settings::key::ExTextForSettings);
            const QString fallback = settings::key::ExTextForSettings.fallback.toString();
            if (wrong.isEmpty() && shown != fallback && shown != QString::fromLatin1(value))
                wrong = QStringLiteral("the box showed %1 characters, neither the value nor the default")
                            .arg(shown.size());
            const QString expected = shown.endsWith(QLatin1Char(' ')) ? shown : shown + QLatin1Char(' ');
            if (wrong.isEmpty() && stored != expected && stored != fallback)
                wrong = QStringLiteral("OK stored %1 characters, not the box's %2")
                            .arg(stored.size())
                            .arg(shown.size());
            ok = settle(name, rep, wrong, messagesBefore, elapsed, ms) && ok;
        }
        add(name, ms, ok ? QStringLiteral("ok, opened, drawn, OK") : QStringLiteral("WRONG"), reference);
    }

    // The extension list as the drop processing reads it for every dropped path.
    void measureStoreRead() {
        const QString name = QStringLiteral("store_read");
        const QString expected = QString::fromUtf16(kExtensions);
        std::vector<double> ms;
        bool ok = true;
        for (int rep = 0; rep < reps_ && ok; ++rep) {
            floorRepOnEmptyList();
            int wrong = 0;
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < kEntries; ++i)
                wrong += settings::Read(main_.Shared().settings, settings::key::ExTextForDrop) != expected;
            ms.push_back(clock.nsecsElapsed() / 1e6);
            if (wrong) {
                fail(name, rep, QStringLiteral("%1 of %2 reads gave another text").arg(wrong).arg(kEntries));
                ok = false;
            }
        }
        add(name, ms, ok ? QStringLiteral("%1 reads").arg(kEntries) : QStringLiteral("WRONG"));
    }

    // CPU time of the whole program over kIdleTicks display ticks of the real timer, with the
    // window on screen and nothing else happening (no floor runs next to it: it would be counted).
    void measureIdle(const QString& name, const std::function<void()>& setUp) {
        setUp();
        // Run alone (--only), no drop has switched the display timer on yet: switched on as the
        // end of a drop does.
        if (!main_.Timer1->isActive())
            main_.SetTimerEnabled(true);
        std::vector<double> ms, percent;
        bool ok = settleOnScreen();
        if (!ok)
            fail(name, 0, QStringLiteral("the list never showed on screen"));
        for (int rep = 0; rep < reps_ && ok; ++rep) {
            const int messagesBefore = desktop_.messages;
            const int first = watch_->ticks() + 1;
            if (!runUntil([&] { return watch_->ticks() >= first; }, false)) {
                fail(name, rep, QStringLiteral("the display tick did not run"));
                ok = false;
                break;
            }
            const double cpuBefore = cpuMilliseconds();
            QElapsedTimer wall;
            wall.start();
            const bool ticked = runUntil([&] { return watch_->ticks() >= first + kIdleTicks; }, false);
            const double cpu = cpuMilliseconds() - cpuBefore;
            const double wallMs = wall.nsecsElapsed() / 1e6;
            ms.push_back(cpu);
            percent.push_back(cpu / wallMs * 100.0);
            if (!ticked || desktop_.messages != messagesBefore) {
                fail(name, rep,
                     ticked ? QStringLiteral("a message: ") + desktop_.lastMessage
                            : QStringLiteral("fewer than %1 ticks in %2 s")
                                  .arg(kIdleTicks)
                                  .arg(kScreenTimeoutMs / 1000));
                ok = false;
            }
        }
        add(name, ms,
            ok ? QStringLiteral("%1 ticks, %2 % of a core").arg(kIdleTicks).arg(median(percent), 0, 'f', 3)
               : QStringLiteral("WRONG"));
        cpuPercent_.push_back({name, median(percent)});
        emptyList();
        settleOnScreen();
    }

    // From the start of a process to its first drawing of its window, put on screen whole:
    // Qt's own painting log (qt.widgets.painting) says when the window's backing store is first
    // flushed, on the platform the benchmark runs on (offscreen unless chosen otherwise).
    double startToFirstFlush(const QString& program, const QString& window, QString& why) {
        QTemporaryDir runtime; // the single-instance lock lives here: a fresh one per start
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("startup-config")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting.info=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setReadChannel(QProcess::StandardError);
        const QByteArray flushed = "Flushing QRegion(0,0 ";
        const QByteArray of = " of " + window.toUtf8() + '(';
        QElapsedTimer clock;
        clock.start();
        process.start(program, {});
        double ms = -1.0;
        QByteArray seen;
        while (ms < 0 && clock.elapsed() < kScreenTimeoutMs) {
            if (!process.canReadLine() && !process.waitForReadyRead(100) &&
                process.state() == QProcess::NotRunning)
                break;
            while (process.canReadLine()) {
                const QByteArray line = process.readLine();
                if (line.startsWith(flushed) && line.contains(of)) {
                    ms = clock.nsecsElapsed() / 1e6;
                    break;
                }
                if (seen.size() < 2000)
                    seen += line;
            }
        }
        if (ms < 0)
            why = QStringLiteral("%1 never drew its window (%2); it said: %3")
                      .arg(program, process.errorString(), QString::fromLocal8Bit(seen.left(500)));
        process.kill();
        process.waitForFinished(5000);
        return ms;
    }

    void measureStartup() {
        const QString lystrel = QStringLiteral(LYSTREL_PROGRAM);
        const QString hello = QStringLiteral(LYSTREL_HELLO_WORLD);
        QDir().mkpath(dir_.filePath(QStringLiteral("startup-config")));
        std::vector<double> lystrelMs, helloMs;
        bool ok = true;
        QString why;
        // One start of each first: libraries paged in, font caches read.
        ok = startToFirstFlush(hello, QStringLiteral("QLabel"), why) >= 0 &&
             startToFirstFlush(lystrel, QStringLiteral("Main"), why) >= 0;
        for (int rep = 0; rep < reps_ && ok; ++rep) {
            const double h = startToFirstFlush(hello, QStringLiteral("QLabel"), why);
            const double l = h < 0 ? -1.0 : startToFirstFlush(lystrel, QStringLiteral("Main"), why);
            ok = h >= 0 && l >= 0;
            helloMs.push_back(h);
            lystrelMs.push_back(l);
        }
        if (!ok)
            fail(QStringLiteral("startup"), int(lystrelMs.size()), why);
        add(QStringLiteral("startup_hello"), helloMs,
            ok ? QStringLiteral("Qt Widgets hello-world") : QStringLiteral("WRONG"),
            QStringLiteral("startup_hello"));
        add(QStringLiteral("startup"), lystrelMs,
            ok ? QStringLiteral("the program, to its first drawing") : QStringLiteral("WRONG"),
            QStringLiteral("startup_hello"));
    }

    double referenceMs(const QString& name) const {
        if (name == QLatin1String("floor"))
            return median(floorMs_);
        if (name == QLatin1String("floor_urilist"))
            return median(floorUriListMs_);
        for (const Result& r : results_) {
            if (r.name == name)
                return r.ms;
        }
        return 0.0;
    }

    int report() {
        results_.insert(results_.begin(),
                        {QStringLiteral("floor_urilist"), QStringLiteral("floor_urilist"),
                         median(floorUriListMs_), floorPeakMb_, QStringLiteral("decode, split, keep")});
        results_.insert(results_.begin(), {QStringLiteral("floor"), QStringLiteral("floor"), median(floorMs_),
                                           floorPeakMb_, QStringLiteral("read, decode, split, keep")});
        QTextStream out(stdout);
        out << "Lystrel benchmark: " << kEntries << " entries, median of " << reps_ << " runs, platform "
            << QGuiApplication::platformName() << "\n\n";
        out << QStringLiteral("%1 %2 %3 %4  %5\n")
                   .arg(QStringLiteral("scenario"), -18)
                   .arg(QStringLiteral("ms"), 10)
                   .arg(QStringLiteral("ratio"), 8)
                   .arg(QStringLiteral("peak MB"), 8)
                   .arg(QStringLiteral("check"));
        // A scenario is compared with the floor timed next to its own repetitions, which met the
        // machine as the scenario did (the speed of this machine's processors changes by up to
        // twice from one minute to the next); one without floors of its own, with the run's.
        const auto ownFloor = [](const Result& r) {
            return r.reference == QLatin1String("floor_urilist") ? r.floorUriListMs
                   : r.reference == QLatin1String("floor")       ? r.floorMs
                                                                 : 0.0;
        };
        const auto ratio = [&](const Result& r) {
            const double reference = ownFloor(r) > 0 ? ownFloor(r) : referenceMs(r.reference);
            return reference > 0 ? r.ms / reference : 0.0;
        };
        for (const Result& r : results_) {
            QString note = r.note;
            if (r.reference != QLatin1String("floor") && r.reference != r.name)
                note += QStringLiteral(" (ratio over ") + r.reference + QLatin1Char(')');
            if (ownFloor(r) > 0 && r.reference != r.name)
                note += QStringLiteral(", floor next to it %1 ms").arg(ownFloor(r), 0, 'f', 2);
            out << QStringLiteral("%1 %2 %3 %4  %5\n")
                       .arg(r.name, -18)
                       .arg(r.ms, 10, 'f', 2)
                       .arg(ratio(r), 8, 'f', 1)
                       .arg(r.peakMb, 8, 'f', 1)
                       .arg(note);
        }
        out << "\nresident memory a full list adds: " << QString::number(fullListMb_, 'f', 1) << " MB\n";
        out << "idle pump: " << QString::number(pumpMicroseconds(), 'f', 2) << " us\n\n";
        for (const Result& r : results_) {
            out << "scenario=" << r.name << " ms=" << QString::number(r.ms, 'f', 2)
                << " ratio=" << QString::number(ratio(r), 'f', 1)
                << " rss_mb=" << QString::number(r.peakMb, 'f', 1) << "\n";
        }
        for (const auto& [name, percent] : cpuPercent_)
            out << name << "_cpu_pct=" << QString::number(percent, 'f', 3) << "\n";
        out << "full_list_added_mb=" << QString::number(fullListMb_, 'f', 1) << "\n";
        if (!failures_.empty()) {
            out << "\nbenchmark FAILED:\n";
            for (const QString& failure : failures_)
                out << "  " << failure << "\n";
        }
        out.flush();
        return failures_.empty() ? 0 : 1;
    }

    static double pumpMicroseconds() {
        constexpr int n = 100000;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < n; ++i)
            platform::DoEvents();
        return clock.nsecsElapsed() / 1e3 / n;
    }

    int reps_;
    QString only_;
    QTemporaryDir dir_;
    BenchDesktop desktop_;
    Main main_;
    std::unique_ptr<ScreenWatch> watch_;
    QString absPath_, relPath_, savePath_, lastFilePath_, lastAbsoluteLine_;
    QByteArray savedBytes_; // the full list as 保存 writes it
    QByteArray absUriList_, relUriList_, filesUriList_, unlistedUriList_, files200UriList_;
    QString last200Path_;
    bool settingsRewritten_ = false;
    std::vector<double> floorMs_, floorUriListMs_;
    size_t floorsFrom_ = 0; // the first floor timed for the scenario under way
    std::vector<Result> results_;
    std::vector<std::pair<QString, double>> cpuPercent_;
    std::vector<QString> failures_;
    double fullListMb_ = 0.0;
    double floorPeakMb_ = 0.0;
};

} // namespace

// The offscreen platform says at every show of a window that it cannot raise it.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("does not support raise()")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

int main(int argc, char** argv) {
    qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int reps = 7;
    QString only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--reps") == 0)
            reps = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--only") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]);
    }
    QApplication app(argc, argv);
    InstallApplicationDefaults(app);
    Bench bench(reps, only);
    return bench.run();
}
