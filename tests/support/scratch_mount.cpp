// The tmpfs of a test: mounted in a private mount namespace where the process may have one.
#include "scratch_mount.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Once per process: mounts of its own, which nothing outside sees and which go with the process.
// Where that is refused the mounts are made in the shared namespace and unmounted by the
// destructor.
void usePrivateMounts() {
    static const bool done =
        ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    Q_UNUSED(done);
}
#endif

} // namespace

ScratchMount::ScratchMount(const QString& folder, const QByteArray& options) : folder_(folder) {
#ifdef Q_OS_LINUX
    usePrivateMounts();
    QDir().mkpath(folder_);
    const QByteArray where = QFile::encodeName(folder_);
    if (::mount("lystrel-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
        mounted_ = true;
    else
        error_ = lastError();
#else
    Q_UNUSED(options);
    error_ = QStringLiteral("tmpfs mounts exist on Linux only");
#endif
}

ScratchMount::~ScratchMount() {
#ifdef Q_OS_LINUX
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
}

bool ScratchMount::MakeReadOnly() {
#ifdef Q_OS_LINUX
    const QByteArray where = QFile::encodeName(folder_);
    if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                nullptr) == 0)
        return true;
    error_ = lastError();
#endif
    return false;
}

bool ScratchMount::Fill(qint64 leaveFree) {
#ifdef Q_OS_LINUX
    // A spacer holds the room to leave while the rest is filled.
    const QByteArray spacer = QFile::encodeName(path(QStringLiteral(".spacer")));
    if (leaveFree > 0) {
        QFile file(QFile::decodeName(spacer));
        const qint64 pages = (leaveFree + 4095) / 4096;
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray(int(pages * 4096), 's')) != pages * 4096 || !file.flush()) {
            error_ = file.errorString();
            return false;
        }
    }
    const QByteArray name = QFile::encodeName(path(QStringLiteral(".filler")));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = lastError();
        return false;
    }
    char block[4096];
    std::memset(block, 'x', sizeof block);
    while (::write(fd, block, sizeof block) == ssize_t(sizeof block)) {
    }
    while (::write(fd, block, 1) == 1) { // the last partial block
    }
    const bool full = (errno == ENOSPC);
    ::close(fd);
    if (leaveFree > 0)
        ::unlink(spacer.constData());
    return full;
#else
    return false;
#endif
}
