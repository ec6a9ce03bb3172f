// The Lystrel benchmark. Each scenario runs several times through the program's own code (a
// drop delivered as drop events on List1's viewport, the real drop handler, importer and progress
// window, the real 削除 button); the median is compared with the floor, the cost of merely
// reading the same 32767-line playlist with plain C++ and Qt.
//
//   lystrel_bench [--reps N] [--only SCENARIO]    (--only: that scenario and the floor, to profile)
#include "app/main_window.h"
#include "app/startup.h"
#include "platform/desktop.h"
#include "platform/events.h"
#include "platform/settings_backend.h"
#include "playlist/list_box.h"
#include "playlist/shared.h"
#include "windows/progress_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelection>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kEntries = 32767;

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

double median(std::vector<double> values) {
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

// A drop as the desktop delivers it, then the processing it queued.
void dropOnList(ListBox* list, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    QWidget* target = list->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::sendPostedEvents(list, QEvent::MetaCall);
}

void postClick(QPushButton* button) {
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

struct Result {
    QString name;
    double ms = 0.0;
    double peakMb = 0.0;
    QString note;
};

class Bench {
  public:
    Bench(int reps, QString only) : reps_(reps), only_(std::move(only)) {}

    int run() {
        if (!dir_.isValid())
            return 2;
        platform::SettingsBackend::instance().useFile(dir_.filePath(QStringLiteral("bench.ini")));
        platform::setDesktop(&desktop_);
        makeFixtures();

        main_.show();
        settle();

        if (wanted(QStringLiteral("memory")))
            measureMemory();
        add(QStringLiteral("floor"), timeIt([&] { floor(); }), QStringLiteral("read, decode, split, keep"));
        if (wanted(QStringLiteral("import_absolute")))
            add(QStringLiteral("import_absolute"),
                timeGui([&] { emptyList(); }, [&] { dropOnList(main_.List1, {absUrl_}); }),
                expectCount(kEntries));
        if (wanted(QStringLiteral("import_relative")))
            add(QStringLiteral("import_relative"),
                timeGui([&] { emptyList(); }, [&] { dropOnList(main_.List1, {relUrl_}); }),
                expectCount(kEntries));
        if (wanted(QStringLiteral("drop_files")))
            add(QStringLiteral("drop_files"),
                timeGui([&] { emptyList(); }, [&] { dropOnList(main_.List1, fileUrls_); }),
                expectCount(kEntries));
        if (wanted(QStringLiteral("delete_alternate")))
            add(QStringLiteral("delete_alternate"),
                timeGui([&] { fullListAlternateSelected(); }, [&] { main_.Del_One->click(); }),
                expectCount(kEntries / 2));
        if (wanted(QStringLiteral("deselect_full")))
            add(QStringLiteral("deselect_full"),
                timeGui([&] { fullListAllSelected(); }, [&] { dropOnList(main_.List1, {unlistedUrl_}); }),
                expectSelected(0));
        if (wanted(QStringLiteral("abort_latency")))
            measureAbortLatency();
        if (wanted(QStringLiteral("save_full")))
            add(QStringLiteral("save_full"),
                timeGui([&] { fullListToSave(); }, [&] { main_.Save_playlist->click(); }), expectSaved());

        platform::setDesktop(nullptr);
        return report();
    }

  private:
    bool wanted(const QString& name) const { return only_.isEmpty() || only_ == name; }

    void makeFixtures() {
        QByteArray absolute, relative;
        absolute.reserve(kEntries * 64);
        relative.reserve(kEntries * 56);
        for (int i = 0; i < kEntries; ++i) {
            const QByteArray tail = "Artist " + QByteArray::number(i % 400) + "/Album " +
                                    QByteArray::number(i % 23) + "/" + QByteArray::number(i) +
                                    " - Track title.mp3\r\n";
            absolute += "/home/user/Music/" + tail;
            relative += tail;
            fileUrls_ << QUrl::fromLocalFile(
                dir_.filePath(QStringLiteral("files/%1 - Track title.mp3").arg(i)));
        }
        absPath_ = dir_.filePath(QStringLiteral("absolute.m3u"));
        relPath_ = dir_.filePath(QStringLiteral("playlist.m3u"));
        writeFile(absPath_, absolute);
        writeFile(relPath_, relative);
        absUrl_ = QUrl::fromLocalFile(absPath_);
        relUrl_ = QUrl::fromLocalFile(relPath_);
        unlistedUrl_ = QUrl::fromLocalFile(dir_.filePath(QStringLiteral("notes.txt")));
    }

    // What every scenario is compared with: the playlist read with plain C++ and Qt.
    void floor() {
        QFile file(absPath_);
        if (!file.open(QIODevice::ReadOnly))
            std::exit(2);
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder(QStringConverter::Utf8);
        const QString text = decoder(bytes);
        std::vector<QString> lines;
        qsizetype start = 0;
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = text.at(i);
            if (c == u'\r' || c == u'\n') {
                lines.push_back(text.mid(start, i - start));
                if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < size)
            lines.push_back(text.mid(start));
        if (int(lines.size()) != kEntries)
            std::exit(3);
    }

    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void emptyList() {
        main_.List1->Clear();
        desktop_.messages = 0;
        settle();
    }
    void fill() {
        emptyList();
        for (int i = 0; i < kEntries; ++i)
            main_.List1->AddItem(QStringLiteral("/home/user/Music/%1 - Track title.mp3").arg(i));
    }
    void fullListAlternateSelected() {
        fill();
        QItemSelection every;
        const QAbstractItemModel* model = main_.List1->model();
        for (int i = 0; i < kEntries; i += 2)
            every.append(QItemSelectionRange(model->index(i, 0)));
        main_.List1->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
        settle();
    }
    void fullListAllSelected() {
        fill();
        const QAbstractItemModel* model = main_.List1->model();
        main_.List1->selectionModel()->select(
            QItemSelection(model->index(0, 0), model->index(kEntries - 1, 0)),
            QItemSelectionModel::ClearAndSelect);
        settle();
    }

    std::vector<double> timeIt(const std::function<void()>& work) {
        std::vector<double> ms;
        work(); // warm-up
        for (int i = 0; i < reps_; ++i) {
            QElapsedTimer clock;
            clock.start();
            work();
            ms.push_back(clock.nsecsElapsed() / 1e6);
        }
        return ms;
    }
    // A GUI scenario: the set-up is not timed; the time runs until the window has repainted.
    std::vector<double> timeGui(const std::function<void()>& setUp, const std::function<void()>& work) {
        std::vector<double> ms;
        for (int i = 0; i < reps_; ++i) {
            setUp();
            QElapsedTimer clock;
            clock.start();
            work();
            QCoreApplication::processEvents();
            ms.push_back(clock.nsecsElapsed() / 1e6);
            check();
        }
        return ms;
    }

    // A full list saved through 保存 over an existing file of the same size (the dialog answers
    // at once; the time is the writing through file channel 1 and QSaveFile's rename).
    void fullListToSave() {
        fill();
        savePath_ = dir_.filePath(QStringLiteral("saved.m3u"));
        desktop_.saveName = savePath_;
        ListModified = kTrue;
        settle();
    }
    std::function<QString()> expectSaved() {
        return [this] {
            desktop_.saveName.reset();
            const qint64 expected = [&] {
                qint64 bytes = 0;
                for (int i = 0; i < main_.List1->ListCount(); ++i)
                    bytes += main_.List1->List(i).toUtf8().size() + 2;
                return bytes;
            }();
            const qint64 written = QFileInfo(savePath_).size();
            if (written != expected)
                return QStringLiteral("WRONG: %1 bytes written, expected %2").arg(written).arg(expected);
            if (ListModified != kFalse)
                return QStringLiteral("WRONG: the list is still marked as changed");
            return QString();
        };
    }

    std::function<QString()> expectCount(int count) {
        return [this, count] {
            return main_.List1->ListCount() == count ? QString()
                                                     : QStringLiteral("WRONG: %1 entries, expected %2")
                                                           .arg(main_.List1->ListCount())
                                                           .arg(count);
        };
    }
    std::function<QString()> expectSelected(int count) {
        return [this, count] {
            return main_.List1->SelCount() == count ? QString()
                                                    : QStringLiteral("WRONG: %1 selected, expected %2")
                                                          .arg(main_.List1->SelCount())
                                                          .arg(count);
        };
    }
    void add(const QString& name, const std::vector<double>& ms, const QString& note) {
        results_.push_back({name, median(ms), rssPeak(), note});
    }
    void add(const QString& name, const std::vector<double>& ms, const std::function<QString()>& verify) {
        QString note = verify();
        if (desktop_.messages)
            note += QStringLiteral(" WRONG: a message: ") + desktop_.lastMessage;
        if (!note.isEmpty())
            failed_ = true;
        results_.push_back({name, median(ms), rssPeak(), note.isEmpty() ? QStringLiteral("ok") : note});
    }
    void check() {}

    // Resident memory that a full list adds to the running program.
    void measureMemory() {
        emptyList();
        dropOnList(main_.List1, {absUrl_}); // first use of the drop path: code paged in, caches made
        emptyList();
        const double before = rssNow();
        dropOnList(main_.List1, {absUrl_});
        settle();
        const double after = rssNow();
        fullListMb_ = after - before;
        emptyList();
    }

    // From an Abort click posted half-way through the reading of the absolute playlist to the
    // end of the drop (which the end of the reading pass comes just before).
    void measureAbortLatency() {
        std::vector<double> ms;
        int entriesAtEnd = 0;
        for (int i = 0; i < reps_; ++i) {
            emptyList();
            QElapsedTimer clock;
            bool posted = false;
            const auto connection = QObject::connect(&main_.List1->Model(), &QAbstractItemModel::rowsInserted,
                                                     [&](const QModelIndex&, int first) {
                                                         if (first != kEntries / 2 || posted)
                                                             return;
                                                         auto* form = main_.findChild<Form3*>();
                                                         if (!form)
                                                             return;
                                                         postClick(form->Canbtm);
                                                         posted = true;
                                                         clock.start();
                                                     });
            dropOnList(main_.List1, {absUrl_});
            const double elapsed = clock.isValid() ? clock.nsecsElapsed() / 1e6 : -1.0;
            QObject::disconnect(connection);
            entriesAtEnd = main_.List1->ListCount();
            ms.push_back(elapsed);
        }
        QString note = QStringLiteral("stopped at %1 of %2 entries").arg(entriesAtEnd).arg(kEntries);
        if (entriesAtEnd >= kEntries || *std::min_element(ms.begin(), ms.end()) < 0) {
            note = QStringLiteral("WRONG: the click did not stop the import");
            failed_ = true;
        }
        results_.push_back({QStringLiteral("abort_latency"), median(ms), rssPeak(), note});
    }

    int report() {
        const double floorMs = results_.front().ms;
        QTextStream out(stdout);
        out << "Lystrel benchmark: " << kEntries << " entries, median of " << reps_ << " runs, platform "
            << QGuiApplication::platformName() << "\n\n";
        out << QStringLiteral("%1 %2 %3 %4  %5\n")
                   .arg(QStringLiteral("scenario"), -18)
                   .arg(QStringLiteral("ms"), 10)
                   .arg(QStringLiteral("ratio"), 8)
                   .arg(QStringLiteral("peak MB"), 8)
                   .arg(QStringLiteral("check"));
        for (const Result& r : results_) {
            const double ratio = r.name == QLatin1String("floor") ? 1.0 : r.ms / floorMs;
            out << QStringLiteral("%1 %2 %3 %4  %5\n")
                       .arg(r.name, -18)
                       .arg(r.ms, 10, 'f', 2)
                       .arg(ratio, 8, 'f', 1)
                       .arg(r.peakMb, 8, 'f', 1)
                       .arg(r.note);
        }
        out << "\nresident memory a full list adds: " << QString::number(fullListMb_, 'f', 1) << " MB\n";
        out << "idle pump: " << QString::number(pumpMicroseconds(), 'f', 2) << " us\n\n";
        for (const Result& r : results_) {
            const double ratio = r.name == QLatin1String("floor") ? 1.0 : r.ms / floorMs;
            out << "scenario=" << r.name << " ms=" << QString::number(r.ms, 'f', 2)
                << " ratio=" << QString::number(ratio, 'f', 1)
                << " rss_mb=" << QString::number(r.peakMb, 'f', 1) << "\n";
        }
        out << "full_list_added_mb=" << QString::number(fullListMb_, 'f', 1) << "\n";
        out.flush();
        return failed_ ? 1 : 0;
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
    QString absPath_, relPath_, savePath_;
    QUrl absUrl_, relUrl_, unlistedUrl_;
    QList<QUrl> fileUrls_;
    std::vector<Result> results_;
    double fullListMb_ = 0.0;
    bool failed_ = false;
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
