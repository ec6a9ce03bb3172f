#include "platform/file_watcher.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace platform {

namespace {

// Whether the watcher has an engine of the system's own (inotify here); without one it polls.
bool hasNativeEngine(const QFileSystemWatcher& watcher) {
    const QObjectList children = watcher.children();
    for (const QObject* child : children)
        if (child->inherits("QFileSystemWatcherEngine") &&
            !child->inherits("QPollingFileSystemWatcherEngine"))
            return true;
    return false;
}

// The folder itself when it exists, else its nearest existing parent (where it will be made).
QString nearestExistingFolder(const QString& folder) {
    QString at = QDir::cleanPath(folder);
    while (!QFileInfo(at).isDir()) {
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    return at;
}

// Which file `path` is now (following links); false when there is none.
bool identityOf(const QString& path, qint64& device, qint64& inode) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = qint64(st.st_dev);
    inode = qint64(st.st_ino);
    return true;
#else
    // No identity to compare: the watch is placed again at every report.
    Q_UNUSED(path);
    device = inode = 0;
    return false;
#endif
}

} // namespace

FileWatcher::FileWatcher(QObject* parent) : QObject(parent) {}

FileWatcher::~FileWatcher() {
    stop();
}

bool FileWatcher::start(const QString& path) {
    stop();
    // Reports come through the event loop of the thread the watcher lives in.
    if (QThread::currentThread() != thread() || !QAbstractEventDispatcher::instance())
        return false;
    auto* watcher = new QFileSystemWatcher(this);
    if (!hasNativeEngine(*watcher)) {
        delete watcher;
        return false;
    }
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &FileWatcher::onReport);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatcher::onReport);
    watcher_ = watcher;
    path_ = QFileInfo(path).absoluteFilePath();
    watching_ = placeWatches();
    if (!watching_)
        stop();
    return watching_;
}

void FileWatcher::stop() {
    delete watcher_.data();
    watcher_.clear();
    watching_ = false;
    watchedFolder_.clear();
    fileWatched_ = false;
    watchedDevice_ = watchedInode_ = 0;
}

void FileWatcher::onReport() {
    if (!watcher_)
        return;
    if (!placeWatches())
        stop(); // the system takes no more watches: the reader looks at the file itself from now on
    emit changed();
}

// False when a watch the system refuses leaves the file unwatched.
bool FileWatcher::placeWatches() {
    QFileSystemWatcher* watcher = watcher_.data();
    // A folder removed between the look and the watch is looked for again, higher up.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString wanted = nearestExistingFolder(QFileInfo(path_).absolutePath());
        const QStringList folders = watcher->directories();
        if (wanted == watchedFolder_ && folders.contains(wanted))
            break;
        if (!watchedFolder_.isEmpty() && folders.contains(watchedFolder_))
            watcher->removePath(watchedFolder_);
        watchedFolder_.clear();
        if (watcher->addPath(wanted)) {
            watchedFolder_ = wanted;
            break;
        }
        if (QFileInfo(wanted).isDir())
            return false;
    }
    if (watchedFolder_.isEmpty())
        return false;
    qint64 device = 0, inode = 0;
    const bool exists = identityOf(path_, device, inode) || QFileInfo::exists(path_);
    const bool listed = watcher->files().contains(path_);
    if (!exists) {
        if (listed)
            watcher->removePath(path_);
        fileWatched_ = false;
        return true; // the folder's watch reports the file's making
    }
    if (listed && fileWatched_ && device != 0 && device == watchedDevice_ && inode == watchedInode_)
        return true;
    if (listed)
        watcher->removePath(path_);
    fileWatched_ = watcher->addPath(path_);
    watchedDevice_ = device;
    watchedInode_ = inode;
    // Refused while the file is there: the limit of watches. Gone meanwhile: the folder's watch
    // has reported that.
    return fileWatched_ || !QFileInfo::exists(path_);
}

} // namespace platform
