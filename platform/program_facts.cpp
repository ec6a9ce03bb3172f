// Program folder, version, screen size in twips and the single-instance lock.
#include "platform/program_facts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>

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

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

Version ProgramVersion() { return {LYSTREL_VERSION_MAJOR, LYSTREL_VERSION_MINOR, LYSTREL_VERSION_PATCH}; }

double PixelsPerTwipX() { return logicalDpiX() / kTwipsPerInch; }
double PixelsPerTwipY() { return logicalDpiY() / kTwipsPerInch; }
int TwipsToPixelsX(double twips) { return qRound(twips * PixelsPerTwipX()); }
int TwipsToPixelsY(double twips) { return qRound(twips * PixelsPerTwipY()); }
double PixelsToTwipsX(int pixels) { return pixels / PixelsPerTwipX(); }
double PixelsToTwipsY(int pixels) { return pixels / PixelsPerTwipY(); }
QSize TwipsToPixels(double width, double height) { return {TwipsToPixelsX(width), TwipsToPixelsY(height)}; }

double ScreenWidthTwips() { return PixelsToTwipsX(screenPixels().width()); }
double ScreenHeightTwips() { return PixelsToTwipsY(screenPixels().height()); }

void SetScreenSizeOverride(QSize pixels) { g_screenOverride = pixels; }

SingleInstance::SingleInstance() : lock_(std::make_unique<QLockFile>(lockFilePath())) {
    // Never stale by age: only a holder that no longer runs releases the lock.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire() {
    if (lock_->isLocked())
        return true;
    if (lock_->tryLock(0))
        return true;
    // No lock file can be made at all (a read-only runtime folder): no instance can hold one
    // either, so this one runs rather than never starting.
    if (lock_->error() != QLockFile::LockFailedError)
        return true;
    // A lock file that names no holder (empty or garbled: an instance that ended while writing
    // it) never turns stale by itself. A starting instance writes its holder right after it
    // creates the file, so once such a file is older than a moment nobody is writing it.
    qint64 pid = 0;
    QString hostname, appname;
    if (lock_->getLockInfo(&pid, &hostname, &appname))
        return false;
    const QFileInfo info(lockFilePath());
    constexpr qint64 kWritingMs = 2000;
    if (!info.exists() || qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())) < kWritingMs)
        return false;
    return lock_->removeStaleLockFile() && lock_->tryLock(0);
}

QString SingleInstance::lockFilePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("Lystrel.lock"));
}

} // namespace platform
