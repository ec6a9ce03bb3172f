// The settings store behind settings/store. On Windows the native registry keeps the place where
// the original program's store kept its values; elsewhere an INI file in the user's config
// folder, in QSettings' grammar (platform/ini_file), written through the atomic writer (QSettings
// writes its file through QSaveFile, whose commit() in Qt 6.4 renames a truncated file over the
// old one when the final buffer flush fails on a full disk).
#include "platform/settings_backend.h"

#include "platform/atomic_file.h"
#include "platform/file_watcher.h"
#include "platform/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace platform {

namespace {
const QString kSection = QStringLiteral("Propaty");

// Every byte on disk, or the old file as it was. A temporary file beside the target (a link's
// target), renamed over it.
bool saveWholeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    AtomicFile file;
    return file.Open(path, AtomicFile::Links::Follow) && file.Write(bytes) && file.Commit();
}

// Reads the whole file; false when it cannot be read whole.
bool readWholeFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

QString textOf(const QVariant& value) {
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", "))
                                                    : value.toString();
}

} // namespace

SettingsBackend::SettingsBackend() = default;
SettingsBackend::~SettingsBackend() {
    sync();
    delete watcher_.data();
}

void SettingsBackend::open() {
    if (opened_)
        return;
    opened_ = true;
    read_ = false;
    reported_ = true;
    texts_.clear();
    bytes_.clear();
    if (!iniPath_.isEmpty()) {
        path_ = QFileInfo(iniPath_).absoluteFilePath();
    } else {
#ifdef Q_OS_WIN
        registry_ = std::make_unique<QSettings>(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Lystrel"),
            QSettings::NativeFormat);
        return;
#else
        path_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/Lystrel/Lystrel.ini");
#endif
    }
    startWatching();
}

void SettingsBackend::startWatching() {
    delete watcher_.data();
    readInQueued_ = false;
    steady_ = false;
    // The watcher's reports come through the event loop of the application's thread: without
    // one, nothing would ever be reported. A store opened before the application object was
    // made tries again once it is there.
    QCoreApplication* app = QCoreApplication::instance();
    if (!watcherAllowed_ || !app || QThread::currentThread() != app->thread())
        return;
    watchTried_ = true;
    auto* watcher = new FileWatcher(app);
    if (!watcher->start(path_)) {
        delete watcher;
        return;
    }
    // A reported change is read in from the event loop right after the report, not by the next
    // read: that read may be a drop's, and parsing a large file there (45 ms for a 10 MB value,
    // 27 times a 200-file drop, offscreen) would make the drop wait for what the file holds.
    QObject::connect(watcher, &FileWatcher::changed, watcher, [this, watcher] {
        reported_ = true;
        steady_ = false;
        if (readInQueued_)
            return;
        readInQueued_ = true;
        QMetaObject::invokeMethod(
            watcher,
            [this] {
                readInQueued_ = false;
                if (read_ && reported_)
                    refresh();
            },
            Qt::QueuedConnection);
    });
    // Gone with the application object: nothing reports the file's changes any more.
    QObject::connect(watcher, &QObject::destroyed, [this] { steady_ = false; });
    watcher_ = watcher;
    reported_ = true; // the first read reads the file
}

bool SettingsBackend::isWatched() const {
    return watcher_ && watcher_->isWatching();
}

void SettingsBackend::allowWatcher(bool allowed) {
    watcherAllowed_ = allowed;
}

SettingsBackend::Stamp SettingsBackend::look() {
    ++checks_.looks;
    Stamp stamp;
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.regular = S_ISREG(st.st_mode);
    stamp.device = qint64(st.st_dev);
    stamp.inode = qint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#else
    const QFileInfo info(path_);
    if (!info.exists())
        return stamp;
    stamp.exists = true;
    stamp.regular = info.isFile();
    stamp.size = info.size();
    stamp.mtimeNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    stamp.ctimeNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

void SettingsBackend::refresh(bool force) {
    open();
    if (registry_)
        return;
    if (!watcher_ && !watchTried_)
        startWatching();
    Stamp now;
    if (isWatched()) {
        if (read_ && !force && !reported_)
            return; // the watcher reported nothing: the file is as last read
        reported_ = false;
        now = look();
    } else {
        now = look();
        if (read_ && !force && now == stamp_)
            return; // the same stamp: taken as unchanged
        stamp_ = now;
    }
    // A file that is there but no regular file (a named pipe, a device, a folder) is not read:
    // reading it would block for ever or never end. It is never replaced either.
    QByteArray bytes;
    const bool readable = !now.exists || (now.regular && readWholeFile(path_, bytes));
    // Parsed only when its bytes are others than those last read: a report of the store's own
    // save costs no parse, and a rewrite of the same size and time is seen.
    if (read_ && readable == readable_ && bytes == bytes_)
        return;
    read_ = true;
    readable_ = readable;
    bytes_ = bytes;
    texts_.clear();
    if (bytes_.isEmpty())
        return;
    ++checks_.parses;
    texts_ = ini::SectionTexts(bytes_, kSection);
}

QString SettingsBackend::read(const QString& key, const QString& defaultText) {
    if (!steady_) {
        refresh();
        steady_ = isWatched() && read_ && !reported_;
    }
    QString text = defaultText;
    if (registry_) {
        const QVariant value = registry_->value(kSection + QLatin1Char('/') + key);
        if (value.isValid())
            text = textOf(value);
    } else if (!pending_.isEmpty() && pending_.contains(key)) {
        text = pending_.value(key);
    } else if (const auto stored = texts_.constFind(key); stored != texts_.constEnd()) {
        text = *stored;
    }
    if (text.size() > kMaxValueLength)
        text = defaultText;
    if (onRead_)
        onRead_(key, text);
    return text;
}

void SettingsBackend::write(const QString& key, const QString& text) {
    if (onWrite_)
        onWrite_(key, text);
    open();
    if (registry_) {
        registry_->setValue(kSection + QLatin1Char('/') + key, text);
        return;
    }
    pending_.insert(key, text);
    queueFlush();
}

void SettingsBackend::queueFlush() {
    // Like QSettings, the file is written once the handler that wrote has returned, so the
    // several writes of one close or one OK make one save.
    QCoreApplication* app = QCoreApplication::instance();
    if (flushQueued_ || !app)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        &flushContext_,
        [this] {
            flushQueued_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

bool SettingsBackend::flush() {
    if (pending_.isEmpty())
        return true;
    // The version about to be edited is read first, whatever the watcher reported so far (its
    // report may still be on its way), so that what the store holds afterwards is that version
    // with the written values.
    refresh(true);
    if (!readable_)
        return false; // an unreadable file would lose its other settings if replaced
    QByteArray text = bytes_;
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it)
        text = ini::WithValue(text, kSection.toUtf8(), it.key().toUtf8(), ini::EscapedValue(it.value()));
    if (!saveWholeFile(path_, text))
        return false;
    // What is on disk now: the version read, with the written values, which the grammar reads
    // back as the same texts.
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it)
        texts_.insert(it.key(), it.value());
    pending_.clear();
    bytes_ = text;
    if (!isWatched())
        stamp_ = look();
    return true;
}

void SettingsBackend::setObservers(Observer onRead, Observer onWrite) {
    onRead_ = std::move(onRead);
    onWrite_ = std::move(onWrite);
}

bool SettingsBackend::contains(const QString& key) {
    refresh();
    if (registry_)
        return registry_->contains(kSection + QLatin1Char('/') + key);
    return pending_.contains(key) || texts_.contains(key);
}

bool SettingsBackend::sync() {
    if (registry_) {
        registry_->sync();
        return registry_->status() == QSettings::NoError;
    }
    return flush();
}

void SettingsBackend::useFile(const QString& iniPath) {
    sync();
    delete watcher_.data();
    watchTried_ = false;
    readInQueued_ = false;
    steady_ = false;
    registry_.reset();
    pending_.clear();
    texts_.clear();
    bytes_.clear();
    opened_ = false;
    read_ = false;
    iniPath_ = iniPath;
    path_.clear();
}

QString SettingsBackend::fileName() const {
    if (registry_)
        return registry_->fileName();
    return path_.isEmpty() ? iniPath_ : path_;
}

} // namespace platform
