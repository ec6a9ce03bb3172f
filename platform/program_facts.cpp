// Program folder, version, screen size in twips and the single-instance lock.
#include "platform/program_facts.h"

#include "resources/program.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
constexpr double kTwipsPerInch = 1440.0;
QSize g_screenOverride;

double logicalDpiX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
double logicalDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
QSize screenPixels() {
    if (!g_screenOverride.isEmpty())
        return g_screenOverride;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}
} // namespace

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

Version ProgramVersion() {
    return {program::kVersionMajor, program::kVersionMinor, program::kVersionPatch};
}

double PixelsPerTwipX() {
    return logicalDpiX() / kTwipsPerInch;
}
double PixelsPerTwipY() {
    return logicalDpiY() / kTwipsPerInch;
}
int TwipsToPixelsX(double twips) {
    return qRound(twips * PixelsPerTwipX());
}
int TwipsToPixelsY(double twips) {
    return qRound(twips * PixelsPerTwipY());
}
double PixelsToTwipsX(int pixels) {
    return pixels / PixelsPerTwipX();
}
double PixelsToTwipsY(int pixels) {
    return pixels / PixelsPerTwipY();
}
QSize TwipsToPixels(double width, double height) {
    return {TwipsToPixelsX(width), TwipsToPixelsY(height)};
}

double ScreenWidthTwips() {
    return PixelsToTwipsX(screenPixels().width());
}
double ScreenHeightTwips() {
    return PixelsToTwipsY(screenPixels().height());
}

void SetScreenSizeOverride(QSize pixels) {
    g_screenOverride = pixels;
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire() {
    if (pending_.valid())
        return pending_.get();
    return acquire(ownExecutableName());
}

void SingleInstance::beginAcquire() {
    if (pending_.valid() || (lock_ && lock_->isLocked()))
        return;
    // The own name is taken here, on the thread that owns the application object.
    pending_ = std::async(std::launch::async, [this, own = ownExecutableName()] { return acquire(own); });
}

QString SingleInstance::lockFilePath() const {
    return lockPath_;
}

bool SingleInstance::acquire(const QString& ownName) {
    if (lock_ && lock_->isLocked())
        return true;
    // The first place that can hold a lock file decides: every start passes over the same places
    // (a read-only folder, one with a folder of the lock's name in it), so that they all meet at
    // the same lock.
    for (const LockFolder& folder : lockFolders()) {
        if (folder.make)
            makePrivateFolder(folder.path);
        const QString path = QDir(folder.path).filePath(QStringLiteral("Lystrel.lock"));
        auto lock = std::make_unique<QLockFile>(path);
        // Never stale by age: only a holder that no longer runs releases the lock.
        lock->setStaleLockTime(0);
        const Attempt attempt = tryLock(*lock, path, ownName);
        if (attempt == Attempt::CannotBeMade)
            continue;
        lock_ = std::move(lock);
        lockPath_ = path;
        return attempt == Attempt::Taken;
    }
    // No place takes a lock file (a read-only home without a runtime folder): no instance can
    // hold one either, so this one runs rather than never starting.
    return true;
}

SingleInstance::Attempt SingleInstance::tryLock(QLockFile& lock, const QString& path,
                                                const QString& ownName) {
#ifdef Q_OS_UNIX
    // A folder (or anything but a file) of the lock's name: no lock file can ever be made there,
    // and Qt would take it for a lock that names no holder.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return Attempt::CannotBeMade;
#endif
    if (lock.tryLock(0))
        return Attempt::Taken;
    if (lock.error() != QLockFile::LockFailedError)
        return Attempt::CannotBeMade; // a read-only folder, a full disk
    qint64 pid = 0;
    QString hostname, appname;
    if (lock.getLockInfo(&pid, &hostname, &appname)) {
        // The folder is this user's on this machine, so the holder ran here whatever host name
        // it wrote (Qt trusts a host name only when the machine id matches, and minimal systems
        // have none): the lock is stale when that process no longer runs or is not Lystrel.
        if (holderRuns(pid, ownName))
            return Attempt::HeldByAnother;
        return takeStale(lock);
    }
    // A lock file that names no holder (empty or garbled: an instance that ended while writing
    // it) never turns stale by itself. A starting instance writes its holder right after it
    // creates the file, so once such a file is older than a moment nobody is writing it.
    const QFileInfo info(path);
    constexpr qint64 kWritingMs = 2000;
    if (!info.exists() || qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())) < kWritingMs)
        return Attempt::HeldByAnother;
    return takeStale(lock);
}

SingleInstance::Attempt SingleInstance::takeStale(QLockFile& lock) {
    // A stale lock that cannot be removed (a folder made read-only since) takes no new one.
    if (!lock.removeStaleLockFile())
        return Attempt::CannotBeMade;
    if (lock.tryLock(0))
        return Attempt::Taken;
    return lock.error() == QLockFile::LockFailedError ? Attempt::HeldByAnother : Attempt::CannotBeMade;
}

QString SingleInstance::ownExecutableName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

bool SingleInstance::holderRuns(qint64 pid, const QString& ownName) {
    if (pid <= 0)
        return false;
#ifdef Q_OS_UNIX
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
#endif
#ifdef Q_OS_LINUX
    // The process must be this program: its executable's name, as the lock's holder wrote it.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (exe.isEmpty())
        return true; // cannot tell (another user's process): count it as running
    QString name = QFileInfo(exe).fileName();
    name.remove(QStringLiteral(" (deleted)")); // an executable replaced while it runs
    return name == ownName || name == QStringLiteral("lystrel");
#else
    Q_UNUSED(ownName);
    return true;
#endif
}

namespace {
// A folder of this user's that nobody else can write in: owned by the user, mode 0700.
bool privateFolder(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return !path.isEmpty() && ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
#else
    return !path.isEmpty() && QFileInfo(path).isDir();
#endif
}
} // namespace

std::vector<SingleInstance::LockFolder> SingleInstance::lockFolders() {
    std::vector<LockFolder> folders;
#ifdef Q_OS_UNIX
    // The runtime folder of the session, read directly: QStandardPaths warns on stderr when the
    // variable is not set.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime))
        folders.push_back({runtime, false});
    // Where a login session puts the runtime folder: a shell without the variable (su, ssh)
    // finds the same lock as the desktop session.
    const QString sessionRuntime = QStringLiteral("/run/user/%1").arg(::geteuid());
    if (sessionRuntime != runtime && privateFolder(sessionRuntime))
        folders.push_back({sessionRuntime, false});
    // Else a private folder in the user's cache folder; never one that other users can write.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    folders.push_back({cache + QStringLiteral("/Lystrel"), true});
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    folders.push_back({folder, true});
#endif
    return folders;
}

void SingleInstance::makePrivateFolder(const QString& folder) {
#ifdef Q_OS_UNIX
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
#else
    QDir().mkpath(folder);
#endif
}

SingleInstance& ProgramInstance() {
    static SingleInstance instance;
    return instance;
}

} // namespace platform
