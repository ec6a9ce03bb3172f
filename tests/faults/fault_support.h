// Helpers of the fault tests: a small tmpfs mounted for one test (a full disk, a read-only
// folder), and whether the tests run as root (root ignores permission bits).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace faults {

inline bool RunningAsRoot() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

// A tmpfs of its own on an empty folder, unmounted (with everything on it) when the object goes.
// Mounting needs the right to mount (root, or a user namespace); error() says why it failed.
class ScratchMount {
  public:
    // options: tmpfs options such as "size=64k" or "nr_inodes=8".
    ScratchMount(const QString& folder, const QByteArray& options) : folder_(folder) {
#ifdef Q_OS_LINUX
        privateMounts();
        QDir().mkpath(folder_);
        const QByteArray where = QFile::encodeName(folder_);
        if (::mount("lystrel-fault", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) ==
            0)
            mounted_ = true;
        else
            error_ = QString::fromLocal8Bit(std::strerror(errno));
#else
        Q_UNUSED(options);
        error_ = QStringLiteral("tmpfs mounts exist on Linux only");
#endif
    }
    ~ScratchMount() {
#ifdef Q_OS_LINUX
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const {
        return mounted_;
    }
    QString error() const {
        return error_;
    }
    QString root() const {
        return folder_;
    }
    QString path(const QString& name) const {
        return folder_ + QLatin1Char('/') + name;
    }

    // Makes the whole mount read-only, for root too.
    bool MakeReadOnly() {
#ifdef Q_OS_LINUX
        const QByteArray where = QFile::encodeName(folder_);
        if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                    nullptr) == 0)
            return true;
        error_ = QString::fromLocal8Bit(std::strerror(errno));
#endif
        return false;
    }

    // Fills the mount up with one file until the disk is full; true when it is.
    bool Fill() {
#ifdef Q_OS_LINUX
        const QByteArray name = QFile::encodeName(path(QStringLiteral(".filler")));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        char block[4096];
        std::memset(block, 'x', sizeof block);
        while (::write(fd, block, sizeof block) == ssize_t(sizeof block)) {
        }
        while (::write(fd, block, 1) == 1) { // the last partial block
        }
        const bool full = (errno == ENOSPC);
        ::close(fd);
        return full;
#else
        return false;
#endif
    }

  private:
    // Where it can, the test process gets mounts of its own, which nothing outside sees and which
    // go with the process even when it crashes; otherwise the destructor unmounts.
    static void privateMounts() {
#ifdef Q_OS_LINUX
        static const bool done =
            ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        Q_UNUSED(done);
#endif
    }

    QString folder_;
    bool mounted_ = false;
    QString error_;
};

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace faults
