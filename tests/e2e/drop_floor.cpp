// lystrel_e2e_drop_floor: the least a Qt program can do on screen with a drop of files, timed by
// the end-to-end case drop_timing next to Lystrel. A window of the main window's size takes a
// drop of text/uri-list as a copy, hides itself as Lystrel's main window does during a drop, does
// the work with plain C++ and Qt, shows itself again and draws the count in a label at the place
// of Lystrel's count label.
//
//   lystrel_e2e_drop_floor X Y WIDTH HEIGHT LABEL_X LABEL_Y LABEL_WIDTH LABEL_HEIGHT
//
// The window's frame is placed at X, Y; the label's place is in the window. The work:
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

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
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

class FloorWindow : public QWidget {
  public:
    FloorWindow(QSize size, QRect labelPlace) {
        setWindowTitle(QStringLiteral("lystrel-e2e-drop-floor"));
        setFixedSize(size);
        setAcceptDrops(true);
        count_ = new QLabel(QStringLiteral("0"), this);
        count_->setGeometry(labelPlace);
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        count_->setText(QStringLiteral("0"));
        kept_ = {}; // the last drop's strings freed before this drop, as Lystrel's 全て削除 does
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

    void work(const QByteArray& list) {
        hide();
        kept_ = pathsOf(list);
        if (kept_.size() == 1 && kept_.front().endsWith(QStringLiteral(".m3u")))
            kept_ = linesOf(kept_.front());
        show();
        count_->setText(QString::number(kept_.size()));
        std::printf("count %zu\n", kept_.size());
        std::fflush(stdout);
    }

    QLabel* count_;
    std::vector<QString> kept_; // kept as Lystrel keeps its entries, until the next drop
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
    if (args.size() != 9) {
        std::fputs("usage: lystrel_e2e_drop_floor X Y WIDTH HEIGHT LABEL_X LABEL_Y LABEL_WIDTH "
                   "LABEL_HEIGHT\n",
                   stderr);
        return 2;
    }
    int n[8];
    for (int i = 0; i < 8; ++i)
        n[i] = args[i + 1].toInt();
    FloorWindow window(QSize(n[2], n[3]), QRect(n[4], n[5], n[6], n[7]));
    window.move(n[0], n[1]);
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
