// Small file systems of our own for the tests of a full disk and a read-only folder: a tmpfs
// mounted in a private mount namespace of the test process, so that nothing shows outside it and
// nothing stays behind when the process ends. Needs root (CAP_SYS_ADMIN) on Linux; elsewhere
// available() is false and the tests skip.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

class ScratchMount {
  public:
    // Mounts a tmpfs of `kibibytes` at `folder` (created when missing).
    ScratchMount(const QString& folder, int kibibytes) : folder_(folder) {
#ifdef Q_OS_LINUX
        if (!privateNamespace())
            return;
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
        mounted_ = ::mount("lystrel-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                           options.constData()) == 0;
#else
        Q_UNUSED(kibibytes);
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

    bool available() const {
        return mounted_;
    }

    // Makes the whole file system read-only: no file in it can be created, replaced or written.
    bool makeReadOnly() {
#ifdef Q_OS_LINUX
        return mounted_ && ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr,
                                   MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
        return false;
#endif
    }

  private:
#ifdef Q_OS_LINUX
    static bool privateNamespace() {
        static const bool ready =
            ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return ready;
    }
#endif

    QString folder_;
    bool mounted_ = false;
};
