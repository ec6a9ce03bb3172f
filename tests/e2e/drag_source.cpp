// lystrel_e2e_drag_source: a small window that starts an ordinary X drag-and-drop of the files
// named on its command line (text/uri-list), the way a file manager does, for the end-to-end
// tests. The test presses the mouse button on it and carries the pointer with xdotool.
//
//   lystrel_e2e_drag_source X Y FILE...
//   lystrel_e2e_drag_source X Y @LIST     (the files named in LIST, one a line: more than a
//                                          command line holds)
//   lystrel_e2e_drag_source X Y --uri-list FILE
//                                         (FILE's bytes are the text/uri-list, exactly as they
//                                          are: lines no file manager of ours would make)
//
// The window is placed with its frame at X, Y. It prints, one line each, flushed at once:
//   ready                 the window is shown and waits for a button press
//   dragging              a press started the drag
//   action <name>         the target under the pointer answered with this action
//   result <name>         the drag ended with this action (copy, move, link, ignore)
//   finished              the target has taken the data and said so (XdndFinished)
// and then exits 0. The data is handed over after the button is released, while the target
// handles the drop, so the source stays until the target has finished, as a file manager
// does; without that answer it gives up after 20 s with status 3. Like a file manager it
// offers copy, move and link with move as the default, so a target that merely takes the
// proposed action is seen moving the files.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <cstdio>

namespace {

const char* actionName(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "ignore";
    }
}

void say(const char* what, const char* detail = nullptr) {
    if (detail)
        std::printf("%s %s\n", what, detail);
    else
        std::printf("%s\n", what);
    std::fflush(stdout);
}

// A uri-list handed out as the bytes it was given. QMimeData::setData() would parse a uri-list
// into URLs and encode them again, so that raw bytes that are no UTF-8 would leave as U+FFFD.
class RawUriList : public QMimeData {
  public:
    explicit RawUriList(QByteArray bytes) : bytes_(std::move(bytes)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& format) const override { return format == QLatin1String("text/uri-list"); }

  protected:
    QVariant retrieveData(const QString& format, QMetaType) const override {
        return format == QLatin1String("text/uri-list") ? QVariant(bytes_) : QVariant();
    }

  private:
    QByteArray bytes_;
};

class DragSource : public QWidget {
  public:
    // The files as URLs, or the uri-list's bytes as they are when `uriList` is not empty.
    DragSource(QList<QUrl> urls, QByteArray uriList) : urls_(std::move(urls)), uriList_(std::move(uriList)) {
        setWindowTitle(QStringLiteral("lystrel-e2e-drag-source"));
        setFixedSize(160, 90);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 236, 170));
        const qsizetype count = uriList_.isEmpty() ? urls_.size() : uriList_.count('\n');
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1 file(s)").arg(count));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || started_)
            return;
        started_ = true;
        QMimeData* mime = nullptr;
        if (uriList_.isEmpty()) {
            mime = new QMimeData;
            mime->setUrls(urls_);
        } else {
            mime = new RawUriList(uriList_);
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, this,
                         [](Qt::DropAction action) { say("action", actionName(action)); });
        // The platform keeps the drag object until the target's XdndFinished, then deletes it.
        QObject::connect(drag, &QObject::destroyed, qApp, [] {
            say("finished");
            QTimer::singleShot(0, qApp, &QApplication::quit);
        });
        say("dragging");
        const Qt::DropAction result =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        say("result", actionName(result));
        QTimer::singleShot(20000, qApp, [] {
            say("no answer from the target");
            QApplication::exit(3);
        });
    }

  private:
    QList<QUrl> urls_;
    QByteArray uriList_;
    bool started_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: lystrel_e2e_drag_source X Y FILE...\n", stderr);
        return 2;
    }
    QStringList files = args.mid(3);
    QByteArray uriList;
    if (files.size() == 2 && files.first() == QLatin1String("--uri-list")) {
        QFile list(files.last());
        if (!list.open(QIODevice::ReadOnly)) {
            std::fputs("cannot read the uri-list\n", stderr);
            return 2;
        }
        uriList = list.readAll();
        files.clear();
    } else if (files.size() == 1 && files.first().startsWith(QLatin1Char('@'))) {
        QFile list(files.first().mid(1));
        if (!list.open(QIODevice::ReadOnly)) {
            std::fputs("cannot read the list of files\n", stderr);
            return 2;
        }
        files = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    DragSource source(urls, uriList);
    source.move(args[1].toInt(), args[2].toInt());
    source.show();
    QTimer::singleShot(0, &source, [] { say("ready"); });
    return app.exec();
}
