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

SingleInstance::SingleInstance() : lock_(std::make_unique<QLockFile>(lockFilePath())) {
    // Never stale by age: only a holder that no longer runs releases the lock.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire() {
    if (pending_.valid())
        return pending_.get();
    return acquire(ownExecutableName());
}

void SingleInstance::beginAcquire() {
    if (pending_.valid() || lock_->isLocked())
        return;
    // The own name is taken here, on the thread that owns the application object.
    pending_ = std::async(std::launch::async, [this, own = ownExecutableName()] { return acquire(own); });
}

bool SingleInstance::acquire(const QString& ownName) {
    if (lock_->isLocked())
        return true;
    if (lock_->tryLock(0))
        return true;
    // No lock file can be made at all (a read-only runtime folder): no instance can hold one
    // either, so this one runs rather than never starting.
    if (lock_->error() != QLockFile::LockFailedError)
        return true;
    qint64 pid = 0;
    QString hostname, appname;
    if (lock_->getLockInfo(&pid, &hostname, &appname)) {
        // The folder is this user's on this machine, so the holder ran here whatever host name
        // it wrote (Qt trusts a host name only when the machine id matches, and minimal systems
        // have none): the lock is stale when that process no longer runs or is not Lystrel.
        if (holderRuns(pid, ownName))
            return false;
        return lock_->removeStaleLockFile() && lock_->tryLock(0);
    }
    // A lock file that names no holder (empty or garbled: an instance that ended while writing
    // it) never turns stale by itself. A starting instance writes its holder right after it
    // creates the file, so once such a file is older than a moment nobody is writing it.
    const QFileInfo info(lockFilePath());
    constexpr qint64 kWritingMs = 2000;
    if (!info.exists() || qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())) < kWritingMs)
        return false;
    return lock_->removeStaleLockFile() && lock_->tryLock(0);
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

QString SingleInstance::lockFolder() {
#ifdef Q_OS_UNIX
    // The runtime folder of the session, read directly: QStandardPaths warns on stderr when the
    // variable is not set.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime))
        return runtime;
    // Where a login session puts the runtime folder: a shell without the variable (su, ssh)
    // finds the same lock as the desktop session.
    const QString sessionRuntime = QStringLiteral("/run/user/%1").arg(::geteuid());
    if (privateFolder(sessionRuntime))
        return sessionRuntime;
    // Else a private folder in the user's cache folder; never one that other users can write.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/Lystrel");
    QDir().mkpath(cache);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    return folder;
#endif
}

QString SingleInstance::lockFilePath() {
    return QDir(lockFolder()).filePath(QStringLiteral("Lystrel.lock"));
}

SingleInstance& ProgramInstance() {
    static SingleInstance instance;
    return instance;
}

} // namespace platform
