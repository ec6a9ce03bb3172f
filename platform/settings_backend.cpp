// The settings store behind settings/store. On Windows the native registry keeps the place where
// the original program's store kept its values; elsewhere an INI file in the user's config
// folder, read with QSettings and written by this file through the atomic writer (QSettings writes
// its file through QSaveFile, whose commit() in Qt 6.4 renames a truncated file over the old one
// when the final buffer flush fails on a full disk).
#include "platform/settings_backend.h"

#include "platform/atomic_file.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
const QString kSection = QStringLiteral("Propaty");

// A settings file that is there but no regular file (a named pipe, a device, a folder): reading
// it would block for ever or never end, and it must not be replaced. The store then runs on
// what it holds in memory.
bool isSpecial(const SettingsBackend::FileStamp& stamp) {
    return stamp.exists && !stamp.regular;
}

// Every byte on disk, or the old file as it was: the atomic writer that file channel 1 uses, which
// also removes what killed writes left in the folder.
bool saveWholeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    AtomicFile file; // a temporary file beside the target (a link's target), renamed over it
    return file.Open(path, AtomicFile::Links::Follow) && file.Write(bytes) && file.Commit();
}

// Reads the whole file; false when it is there and cannot be read whole.
bool readWholeFile(const QString& path, QByteArray& bytes) {
    bytes.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

namespace {

// The stamp of the file named `bytes` (its name as the file system takes it), following links.
SettingsBackend::FileStamp stampOf(const QString& path, const QByteArray& bytes) {
    SettingsBackend::FileStamp stamp;
#ifdef Q_OS_UNIX
    Q_UNUSED(path);
    struct stat st {};
    if (::stat(bytes.constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.regular = S_ISREG(st.st_mode);
    stamp.device = qint64(st.st_dev);
    stamp.inode = qint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#else
    Q_UNUSED(bytes);
    const QFileInfo info(path);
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

// Whether the watcher has an engine of the system's own. Without one (no inotify instance left,
// for example) QFileSystemWatcher silently polls every second by size and modification time in
// seconds, which misses quick changes: the store then looks at the file itself at every read.
bool hasNativeEngine(const QFileSystemWatcher& watcher) {
    const QObjectList children = watcher.children();
    for (const QObject* child : children)
        if (child->inherits("QFileSystemWatcherEngine") &&
            !child->inherits("QPollingFileSystemWatcherEngine"))
            return true;
    return false;
}

// The folder itself when it exists, else its nearest existing parent (where it will be created).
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

} // namespace

SettingsBackend::FileStamp StampOf(const QString& path) {
    return stampOf(path, QFile::encodeName(path));
}

SettingsBackend& SettingsBackend::instance() {
    static SettingsBackend backend;
    return backend;
}

SettingsBackend::SettingsBackend() = default;
SettingsBackend::~SettingsBackend() {
    stopWatching();
}

void SettingsBackend::open() {
    if (opened_)
        return;
    steadyStamp_ = 0;
    opened_ = true;
    parsed_ = false;
    onDisk_.clear();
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
    pathBytes_ = QFile::encodeName(path_);
    startWatching();
}

void SettingsBackend::startWatching() {
    stopWatching();
    // The watcher's reports come through the event loop of the application's thread: without
    // one, nothing would ever be reported. A store opened before the application object was
    // made tries again once it is there.
    QCoreApplication* app = QCoreApplication::instance();
    if (!watcherAllowed_ || !app || QThread::currentThread() != app->thread() ||
        !QAbstractEventDispatcher::instance())
        return;
    watchTried_ = true;
    auto* watcher = new QFileSystemWatcher(app);
    if (!hasNativeEngine(*watcher)) {
        delete watcher;
        return;
    }
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher, [this] {
        changeReported_ = true;
        fileWritten_ = true;
        steadyStamp_ = 0;
        readInSoon();
    });
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, [this] {
        changeReported_ = true;
        steadyStamp_ = 0;
        readInSoon();
    });
    // Gone with the application object: nothing reports the file's changes any more.
    QObject::connect(watcher, &QObject::destroyed, [this] { steadyStamp_ = 0; });
    steadyStamp_ = 0;
    watcher_ = watcher;
    changeReported_ = true; // nothing is watched yet: the first read looks and places the watches
}

// A reported change is read in from the event loop right after the report, not by the next
// read: that read may be a drop's, and parsing a large file there (45 ms for a 10 MB value,
// 27 times a 200-file drop, offscreen) would make the drop wait for what the file holds.
void SettingsBackend::readInSoon() {
    if (readInQueued_ || !watcher_)
        return;
    readInQueued_ = true;
    QMetaObject::invokeMethod(
        watcher_.data(),
        [this] {
            readInQueued_ = false;
            if (parsed_ && changeReported_)
                refresh();
        },
        Qt::QueuedConnection);
}

void SettingsBackend::stopWatching() {
    readInQueued_ = false;
    steadyStamp_ = 0;
    delete watcher_.data();
    watcher_.clear();
    watching_ = false;
    watchedFolder_.clear();
    fileWatched_ = false;
    watchedDevice_ = watchedInode_ = 0;
}

bool SettingsBackend::isWatched() const {
    return watching_ && watcher_;
}

void SettingsBackend::allowWatcher(bool allowed) {
    watcherAllowed_ = allowed;
}

// Places the watches for the file as `now` found it: its folder (or the nearest existing parent
// while the folder is missing, to see it created), and the file itself when it is there, again
// whenever it is another file than the one watched (replaced by a rename). True when a watch was
// placed, so that a change made before it took hold is looked for once more. A watch the watcher
// refuses (the system's limit of watches reached) ends the watching: every read then looks.
bool SettingsBackend::watchFor(const FileStamp& now) {
    QFileSystemWatcher* watcher = watcher_.data();
    if (!watcher) {
        watching_ = false;
        return false;
    }
    bool placed = false;
    const QString folder = QFileInfo(path_).absolutePath();
    const QString wanted = now.exists ? folder : nearestExistingFolder(folder);
    const QStringList folders = watcher->directories();
    if (wanted != watchedFolder_ || !folders.contains(wanted)) {
        if (!watchedFolder_.isEmpty() && folders.contains(watchedFolder_))
            watcher->removePath(watchedFolder_);
        watchedFolder_.clear();
        if (watcher->addPath(wanted)) {
            watchedFolder_ = wanted;
        } else if (QFileInfo(wanted).isDir()) {
            stopWatching();
            return false;
        } else {
            changeReported_ = true; // removed meanwhile: the next read looks and tries again
        }
        placed = true;
    }
    const bool listed = watcher->files().contains(path_);
    if (now.exists) {
        if (!listed || !fileWatched_ || watchedDevice_ != now.device || watchedInode_ != now.inode) {
            if (listed)
                watcher->removePath(path_);
            fileWatched_ = false;
            if (!watcher->addPath(path_)) {
                if (QFileInfo::exists(path_)) {
                    stopWatching();
                    return false;
                }
                // Gone meanwhile: the folder's watch reports what comes next.
            } else {
                fileWatched_ = true;
                watchedDevice_ = now.device;
                watchedInode_ = now.inode;
            }
            placed = true;
        }
    } else if (listed || fileWatched_) {
        if (listed)
            watcher->removePath(path_);
        fileWatched_ = false;
    }
    watching_ = !watchedFolder_.isEmpty();
    return placed;
}

SettingsBackend::FileStamp SettingsBackend::look() {
    ++checks_.looks;
    return stampOf(path_, pathBytes_);
}

void SettingsBackend::refresh(bool force) {
    open();
    if (registry_)
        return;
    if (parsed_ && !force && !changeReported_ && watching_ && watcher_)
        return; // the watcher reported nothing: the file is as last read
    steadyStamp_ = 0;
    changeReported_ = false;
    if (!watcher_ && !watchTried_)
        startWatching();
    // Written in place by someone else: parsed again even where the stamp cannot tell (the same
    // size within the file system's clock tick), but only while the watch is on this very file
    // (the store's own save replaces it by another file, whose stamp the save recorded).
    bool written = fileWritten_;
    fileWritten_ = false;
    FileStamp now = look();
    written =
        written && fileWatched_ && now.exists && now.device == watchedDevice_ && now.inode == watchedInode_;
    if (watcher_ && watchFor(now))
        now = look(); // a change made before the watches took hold
    else if (!watcher_)
        watching_ = false;
    if (parsed_ && now == stamp_ && !written)
        return; // unchanged since the last read: nothing to parse
    stamp_ = now;
    parsed_ = true;
    onDisk_.clear();
    if (!now.exists || isSpecial(now))
        return;
    ++checks_.parses;
    // QSettings keeps the files it has read and reads one again only when its size or its
    // modification time in milliseconds changed. A version that shares both with the one it last
    // read here (written in place within the same millisecond, or its time set back) is read from
    // a copy under a name QSettings has not seen; any other version is read where it is.
    const FileStamp saw = readerSaw_.value(path_);
    const bool sameToQSettings =
        saw.exists && now.size == saw.size && now.mtimeNs / 1000000 == saw.mtimeNs / 1000000;
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/Lystrel-settings-XXXXXX.ini"));
    QString source = path_;
    QByteArray bytes;
    if (sameToQSettings && readWholeFile(path_, bytes) && copy.open() && copy.write(bytes) == bytes.size() &&
        copy.flush())
        source = copy.fileName();
    else
        readerSaw_.insert(path_, now);
    // It only reads here and never writes.
    QSettings reader(source, QSettings::IniFormat);
    const QStringList keys = reader.allKeys();
    for (const QString& key : keys)
        onDisk_.insert(key, reader.value(key));
}

const QString& SettingsBackend::fullKey(const QString& key) {
    auto it = fullKeys_.constFind(key);
    if (it == fullKeys_.constEnd())
        it = fullKeys_.insert(key, kSection + QLatin1Char('/') + key);
    return *it;
}

QVariant SettingsBackend::lookUp(const QString& key) {
    if (registry_)
        return registry_->value(fullKey(key));
    if (!pending_.isEmpty()) {
        const auto pending = pending_.constFind(key);
        if (pending != pending_.constEnd())
            return *pending;
    }
    return onDisk_.value(fullKey(key));
}

QString SettingsBackend::read(const QString& key, const QString& defaultText) {
    refresh();
    const QVariant value = lookUp(key);
    QString text;
    if (!value.isValid())
        text = defaultText;
    else if (value.typeId() == QMetaType::QStringList)
        text = value.toStringList().join(QStringLiteral(", "));
    else
        text = value.toString();
    if (text.size() > kMaxValueLength)
        text = defaultText;
    if (onRead_)
        onRead_(key, text);
    else if (steadyStamp_ == 0 && !registry_ && parsed_ && !changeReported_ && watching_ && watcher_)
        steadyStamp_ = ++lastSteadyStamp_;
    return text;
}

void SettingsBackend::write(const QString& key, const QString& text) {
    steadyStamp_ = 0;
    if (onWrite_)
        onWrite_(key, text);
    open();
    if (registry_) {
        registry_->setValue(fullKey(key), text);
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
        app,
        [this] {
            flushQueued_ = false;
            flush();
        },
        Qt::QueuedConnection);
}

bool SettingsBackend::flush() {
    steadyStamp_ = 0;
    if (pending_.isEmpty())
        return true;
    // The version about to be edited is parsed first when it changed since the last read, so
    // that what the store holds afterwards is that version with the written values. The file is
    // looked at whatever the watcher reported so far: its report may still be on its way.
    refresh(true);
    if (isSpecial(stamp_))
        return false;
    QByteArray text;
    if (!readWholeFile(path_, text))
        return false; // an unreadable file would lose its other settings if replaced
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it)
        text = ini::WithValue(text, kSection.toUtf8(), it.key().toUtf8(), ini::EscapedValue(it.value()));
    if (!saveWholeFile(path_, text))
        return false;
    // What is on disk now: the version read and the written values, which QSettings reads back
    // as the same texts. The store's own file is not parsed again: QSettings tells versions apart
    // by size and modification time in milliseconds, which two quick writes can share.
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it)
        onDisk_.insert(fullKey(it.key()), it.value());
    pending_.clear();
    stamp_ = look();
    return true;
}

void SettingsBackend::setObservers(Observer onRead, Observer onWrite) {
    steadyStamp_ = 0;
    onRead_ = std::move(onRead);
    onWrite_ = std::move(onWrite);
}

bool SettingsBackend::contains(const QString& key) {
    refresh();
    return lookUp(key).isValid();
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
    stopWatching();
    steadyStamp_ = 0;
    watchTried_ = false;
    registry_.reset();
    pending_.clear();
    onDisk_.clear();
    opened_ = false;
    parsed_ = false;
    iniPath_ = iniPath;
    path_.clear();
    pathBytes_.clear();
}

QString SettingsBackend::fileName() const {
    if (registry_)
        return registry_->fileName();
    return path_.isEmpty() ? iniPath_ : path_;
}

namespace ini {

QByteArray EscapedValue(const QString& value) {
    // QSettings marks its own typed values with "@"; a text that begins with "@" gets another.
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QByteArray result;
    result.reserve(text.size() * 3 / 2 + 2);
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false; // after "\x.." or "\0" a hex digit would join the escape
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            needsQuotes = true;
        const bool hexDigit =
            (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (escapeNextIfHexDigit && hexDigit) {
            result += "\\x" + QByteArray::number(uint(ch), 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
        case u'\0':
            result += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            result += "\\a";
            break;
        case u'\b':
            result += "\\b";
            break;
        case u'\f':
            result += "\\f";
            break;
        case u'\n':
            result += "\\n";
            break;
        case u'\r':
            result += "\\r";
            break;
        case u'\t':
            result += "\\t";
            break;
        case u'\v':
            result += "\\v";
            break;
        case u'"':
        case u'\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1F) {
                result += "\\x" + QByteArray::number(uint(ch), 16);
                escapeNextIfHexDigit = true;
            } else if (ch < 0x80) {
                result += char(ch);
            } else {
                // A surrogate pair is one character of UTF-8.
                const qsizetype length =
                    (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                        ? 2
                        : 1;
                result += text.mid(i, length).toUtf8();
                i += length - 1;
            }
        }
    }
    if (needsQuotes || (!result.isEmpty() && (result.front() == ' ' || result.back() == ' '))) {
        result.prepend('"');
        result.append('"');
    }
    return result;
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One logical line of an INI text, found as QSettings' reader finds it: leading blanks and empty
// lines skipped, comment lines (";" first) skipped, a quoted text or a backslash may carry the
// line over a line end, and a ";" outside quotes ends it. equals: the first "=" outside quotes.
bool nextLine(const QByteArray& data, qsizetype& pos, qsizetype& start, qsizetype& length,
              qsizetype& equals) {
    const qsizetype size = data.size();
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < size && isSpace(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char ch = data.at(i++);
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    return length > 0;
}

} // namespace

QByteArray WithValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key,
                     const QByteArray& escapedValue) {
    const qsizetype from = ini.startsWith("\xef\xbb\xbf") ? 3 : 0; // a UTF-8 mark is no text
    qsizetype pos = from, start = 0, length = 0, equals = -1;
    bool inSection = false;
    qsizetype keyStart = -1, keyEnd = -1; // the last line of the key in the section
    qsizetype sectionEnd = -1;            // the end of the section's last line
    while (nextLine(ini, pos, start, length, equals)) {
        if (ini.at(start) == '[') {
            qsizetype close = ini.indexOf(']', start);
            if (close < 0 || close >= start + length)
                close = start + length;
            inSection = ini.mid(start + 1, close - start - 1).trimmed() == section;
        } else if (inSection && equals >= 0 && ini.mid(start, equals - start).trimmed() == key) {
            keyStart = start;
            keyEnd = start + length;
        }
        if (inSection)
            sectionEnd = start + length;
    }
    const QByteArray line = key + '=' + escapedValue;
    if (keyStart >= 0)
        return ini.left(keyStart) + line + ini.mid(keyEnd);
    if (sectionEnd >= 0)
        return ini.left(sectionEnd) + '\n' + line + ini.mid(sectionEnd);
    QByteArray result = ini;
    if (!result.isEmpty() && !result.endsWith('\n') && !result.endsWith('\r'))
        result += '\n';
    if (result.size() > from)
        result += '\n';
    return result + '[' + section + "]\n" + line + '\n';
}

} // namespace ini

} // namespace platform
