// lystrel_e2e_drop_floor: the least a Qt program can do on screen with a drop of files, timed by
// the end-to-end case drop_timing next to Lystrel. A window of the main window's size takes a
// drop of text/uri-list as a copy, hides itself as Lystrel's main window does during a drop, does
// the work with plain C++ and Qt, shows itself again and draws the count in a label at the place
// of Lystrel's count label.
//
//   lystrel_e2e_drop_floor X Y WIDTH HEIGHT LABEL_X LABEL_Y LABEL_WIDTH LABEL_HEIGHT
//                          [--progress X Y] [--list X Y WIDTH HEIGHT] [--tick]
//
// The window's frame is placed at X, Y; the label's place is in the window. With --progress a
// progress window is shown while a drop is read, at X, Y from the window's frame; with --list
// the window has a list view of the kept strings at that place; with --tick a timer sets the
// label to the count every 100 ms, except while a drop is read. These are what Lystrel must
// have besides the count, so that its times can also be set against a floor that has them.
// The work:
//   - a uri-list of one local file ending in ".m3u": the file read whole, decoded from UTF-8,
//     split at CR LF, CR or LF, each line kept as a string in space reserved beforehand, a line
//     that does not begin with "/" with the playlist's folder in front;
//   - any other uri-list: each line split off, its "file://" taken away, percent-decoded and kept
//     as a string decoded from UTF-8.
// The label shows "0" from the moment a drag enters, so that every drop changes it. It prints, one
// line each, flushed at once:
//   ready          the window is shown
//   count N        a drop's work has ended with N lines or paths, and the label shows N
#include "support/floor_work.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

// The local paths of a uri-list.
std::vector<QString> pathsOf(const QByteArray& list) {
    return floorwork::PathsOf(list, size_t(list.count('\n')) + 1);
}

// The lines of a playlist file, a relative one with the playlist's folder in front; none when it
// cannot be read.
std::vector<QString> linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return floorwork::LinesOf(bytes, size_t(bytes.count('\n')) + 1, path.left(path.lastIndexOf(u'/') + 1));
}

// The kept strings as a list model, for the floor that shows them in a list view.
class KeptModel : public QAbstractListModel {
  public:
    explicit KeptModel(const std::vector<QString>& kept) : kept_(kept) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(kept_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(kept_[size_t(index.row())]) : QVariant();
    }
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

  private:
    const std::vector<QString>& kept_;
};

class FloorWindow : public QWidget {
  public:
    FloorWindow(QSize size, QRect labelPlace, QRect listPlace, std::optional<QPoint> progressAt, bool tick)
        : progressAt_(progressAt), model_(kept_) {
        setWindowTitle(QStringLiteral("lystrel-e2e-drop-floor"));
        setFixedSize(size);
        setAcceptDrops(true);
        count_ = new QLabel(QStringLiteral("0"), this);
        count_->setGeometry(labelPlace);
        if (listPlace.isValid()) {
            auto* view = new QListView(this);
            view->setUniformItemSizes(true);
            view->setModel(&model_);
            view->setGeometry(listPlace);
            view->setAcceptDrops(false);
        }
        if (tick) {
            tick_.setInterval(100);
            connect(&tick_, &QTimer::timeout, this,
                    [this] { count_->setText(QString::number(kept_.size())); });
            tick_.start();
        }
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        count_->setText(QStringLiteral("0"));
        // The last drop's strings freed before this drop, as Lystrel's 全て削除 does.
        model_.Reset([this] { kept_ = {}; });
        takeAsCopy(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override { takeAsCopy(event); }
    void dropEvent(QDropEvent* event) override {
        // The data is the drag source's only while the drop event lasts; the work runs after the
        // event has returned, as Lystrel's does.
        QByteArray list = event->mimeData()->data(kUriList);
        takeAsCopy(event);
        QTimer::singleShot(0, this, [this, list = std::move(list)] { work(list); });
    }

  private:
    static void takeAsCopy(QDropEvent* event) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

    // A frameless tool window of Form3's size and place with a bar, a label and a button, shown
    // while the drop is read: the window system is asked for its events once after it is shown
    // and once after the bar is full, then the window is destroyed.
    std::unique_ptr<QWidget> showProgress() {
        auto window = std::make_unique<QWidget>(this, Qt::Tool | Qt::FramelessWindowHint);
        window->setFixedSize(158, 34);
        bar_ = new QProgressBar(window.get());
        bar_->setTextVisible(false);
        bar_->setGeometry(0, 0, 161, 17);
        (new QLabel(QStringLiteral("0%"), window.get()))->setGeometry(0, 16, 41, 25);
        (new QPushButton(QStringLiteral("中止"), window.get()))->setGeometry(104, 16, 49, 17);
        window->move(pos() + *progressAt_);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    void work(const QByteArray& list) {
        const bool ticking = tick_.isActive();
        tick_.stop();
        hide();
        std::unique_ptr<QWidget> progress = progressAt_ ? showProgress() : nullptr;
        model_.Reset([&] {
            kept_ = pathsOf(list);
            if (kept_.size() == 1 && kept_.front().endsWith(QStringLiteral(".m3u")))
                kept_ = linesOf(kept_.front());
        });
        if (progress) {
            bar_->setValue(100);
            QCoreApplication::processEvents();
            progress.reset();
            bar_ = nullptr;
        }
        show();
        count_->setText(QString::number(kept_.size()));
        if (ticking)
            tick_.start();
        std::printf("count %zu\n", kept_.size());
        std::fflush(stdout);
    }

    const std::optional<QPoint> progressAt_;
    QLabel* count_;
    QProgressBar* bar_ = nullptr;
    QTimer tick_;
    std::vector<QString> kept_; // kept as Lystrel keeps its entries, until the next drop
    KeptModel model_;
};

} // namespace

int main(int argc, char* argv[]) {
#ifdef __GLIBC__
    // Memory freed after a drop stays with the process for the next one. Left to the allocator's
    // own thresholds, whether it went back to the system depended on the order of earlier frees,
    // and a drop that had to take its ~2800 pages from the system again showed the count after
    // 16 ms instead of 8 ms (playlist): the floor was one or the other for a whole run, depending
    // on how its drops were interleaved with Lystrel's.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    int n[8] = {};
    std::optional<QPoint> progressAt;
    bool tick = false;
    QRect listPlace;
    int given = 0;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--progress") && i + 2 < args.size()) {
            progressAt = QPoint(args[i + 1].toInt(), args[i + 2].toInt());
            i += 2;
        } else if (args[i] == QStringLiteral("--list") && i + 4 < args.size()) {
            listPlace =
                QRect(args[i + 1].toInt(), args[i + 2].toInt(), args[i + 3].toInt(), args[i + 4].toInt());
            i += 4;
        } else if (args[i] == QStringLiteral("--tick")) {
            tick = true;
        } else if (given < 8) {
            n[given++] = args[i].toInt();
        } else {
            given = -1;
            break;
        }
    }
    if (given != 8) {
        std::fputs("usage: lystrel_e2e_drop_floor X Y WIDTH HEIGHT LABEL_X LABEL_Y LABEL_WIDTH "
                   "LABEL_HEIGHT [--progress X Y] [--list X Y WIDTH HEIGHT] [--tick]\n",
                   stderr);
        return 2;
    }
    FloorWindow window(QSize(n[2], n[3]), QRect(n[4], n[5], n[6], n[7]), listPlace, progressAt, tick);
    window.move(n[0], n[1]);
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
