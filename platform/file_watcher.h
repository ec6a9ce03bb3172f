// Watching one file for changes: written in place, replaced (a file renamed over it), removed, or
// created, also together with its folder.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QFileSystemWatcher;

namespace platform {

// QFileSystemWatcher on the file and on its folder (while the folder is missing, on its nearest
// existing parent, to see it made). A file that replaces the watched one is another file to the
// system, so after every report the watches are placed again for the file as it is then, and
// only after that is changed() sent: whoever reads the file on changed() sees every change made
// before it, and every change made after it is reported again.
class FileWatcher : public QObject {
    Q_OBJECT
  public:
    explicit FileWatcher(QObject* parent = nullptr);
    ~FileWatcher() override;

    // Watches `path` (which need not exist) instead of what was watched. False, and nothing is
    // watched, where changes cannot be reported: no event loop in this thread, no watch engine of
    // the system's own (QFileSystemWatcher then polls once a second by size and time in seconds,
    // which misses quick changes), or the system's limit of watches reached.
    bool start(const QString& path);
    void stop();
    bool isWatching() const { return watching_; }

  signals:
    // Something happened to the file or its folder; the file may or may not be another now.
    void changed();

  private:
    void onReport();
    bool placeWatches();

    QPointer<QFileSystemWatcher> watcher_;
    QString path_;
    bool watching_ = false;
    QString watchedFolder_;                       // the file's folder, or its nearest existing parent
    bool fileWatched_ = false;                    // the watch on the file itself is placed
    qint64 watchedDevice_ = 0, watchedInode_ = 0; // the version of the file that watch is on
};

} // namespace platform
