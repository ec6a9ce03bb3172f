// The atomic writer: a temporary file beside the target, renamed over it (QSaveFile where there is
// no POSIX).
#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

using Fault = AtomicFile::Fault;

AtomicFile::StepHook g_stepHook = nullptr;
bool g_unnamedAllowed = true;

void reach(AtomicFile::Step step) {
    if (g_stepHook)
        g_stepHook(step);
}

constexpr char kTemporaryPrefix[] = ".Lystrel-";
constexpr int kTemporaryPrefixLength = int(sizeof kTemporaryPrefix) - 1;
constexpr int kRandomLength = 6;

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

#ifdef Q_OS_UNIX
// What the user is told, from the error the system reported.
Fault faultOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return Fault::Denied;
    case ENOSPC:
    case EDQUOT:
        return Fault::DiskFull;
    case ENOENT:
    case ENOTDIR:
        return Fault::NoFolder;
    case EISDIR:
        return Fault::IsFolder;
    default:
        return Fault::Other;
    }
}

// A new file refused in a folder that is there (it was opened): "no such file" then says that the
// folder takes no new names (procfs does so), or that it was removed meanwhile, not that it is
// missing.
Fault creationFaultOf(int error) {
    return error == ENOENT ? Fault::NoNewFile : faultOf(error);
}

QByteArray temporaryName() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(kTemporaryPrefix, kTemporaryPrefixLength);
    for (int i = 0; i < kRandomLength; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// The folder part of a file name: "." for a bare name, "/" for a name in the root folder.
QByteArray folderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

QByteArray baseNameOf(const QByteArray& name) {
    return name.mid(name.lastIndexOf('/') + 1);
}

// Follows the links at the end of the name to the file they name, which need not exist (a
// dangling link names the file to be made). A relative link counts from the link's own folder.
bool followLinks(QByteArray& name, int& error) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            if (errno == ENOENT)
                return true;
            error = errno;
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        QByteArray target(st.st_size > 0 ? qsizetype(st.st_size) + 1 : 4096, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target.truncate(qsizetype(length));
        name = target.startsWith('/') ? target : folderOf(name) + '/' + target;
    }
    error = ELOOP;
    return false;
}

// write() until every byte is taken or the system refuses.
bool writeAll(int fd, const char* data, qsizetype size, int& error) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size_t(size));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += done;
        size -= qsizetype(done);
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes from the folder the temporary files that writes of ours left behind when they ended
// before their rename: names of our pattern that are regular files (a link of that name is not
// followed), that this user may write, and whose lock nobody holds, so that a write running now
// keeps its file. Whatever cannot be looked at is left alone.
void removeLeftovers(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return; // a folder that cannot be listed
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        // The names of a large folder are looked at without a copy; the listing itself is what
        // takes the time (about 0.35 µs a name on ext4: 10 ms for 30,000 files).
        if (std::strncmp(entry->d_name, kTemporaryPrefix, kTemporaryPrefixLength) != 0 ||
            (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        const QByteArray name(entry->d_name);
        if (!AtomicFile::IsTemporaryName(name))
            continue;
        // Write access: a lock on a network file system asks for it. O_NONBLOCK: should the name
        // have become a named pipe meanwhile, the open does not wait.
        const int fd =
            ::openat(folder, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            ::unlinkat(folder, name.constData(), 0);
        ::close(fd); // and with it the lock
    }
    ::closedir(entries);
}
#endif

} // namespace

struct AtomicFile::Target {
#ifdef Q_OS_UNIX
    QByteArray name;     // the target's name in its folder (with Links::Follow, where the links lead)
    int folder = -1;     // the target's folder
    QByteArray tempName; // the temporary file's name; empty while it is an unnamed file
    int fd = -1;
    QByteArray buffer;
    qint64 written = 0; // bytes handed to the system so far

    static constexpr qsizetype kBufferSize = 64 * 1024;

    ~Target() {
        Discard();
        if (folder >= 0)
            ::close(folder);
    }

    // Makes the temporary file in the target's folder, with the old file's permissions, or those
    // of a new file, and takes its lock.
    bool Create(const struct stat* old, int& error) {
#ifdef O_TMPFILE
        // An unnamed file is given its name through /proc/self/fd.
        if (g_unnamedAllowed && ::access("/proc/self/fd", X_OK) == 0) {
            fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, old ? 0600 : 0666);
            if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                error = errno;
                return false;
            }
            if (fd >= 0)
                ::flock(fd, LOCK_EX | LOCK_NB); // nobody else sees it yet; where locks work, it is held
        }
#endif
        for (int attempt = 0; fd < 0; ++attempt) {
            const QByteArray candidate = temporaryName();
            // A new file gets what the umask (or the folder's default ACL) leaves of 0666; one that
            // replaces a file gets that file's mode below.
            fd = ::openat(folder, candidate.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                          old ? 0600 : 0666);
            if (fd < 0) {
                if (errno != EEXIST || attempt == 100) {
                    error = errno;
                    return false;
                }
                continue;
            }
            // Locked, and still under its name: a look for leftovers in another process may have
            // found it in the moment before the lock (then it holds the lock, or has removed it).
            struct stat opened {};
            struct stat named {};
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
            if (!locked || ::fstat(fd, &opened) != 0 ||
                ::fstatat(folder, candidate.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(opened, named)) {
                ::close(fd);
                fd = -1;
                if (attempt == 100) {
                    error = EEXIST;
                    return false;
                }
                continue;
            }
            tempName = candidate;
        }
        if (old)
            TakeAttributesOf(*old);
        return true;
    }

    // The replaced file's owner, group and mode go to the new file. Where one cannot be given
    // back, the save goes on all the same: the bytes are what the user saved, and where the file
    // system keeps no owner or mode (vfat: chmod and chown fail there, and every file has the
    // mount's owner and mode) the old file had no other. What is not given back never lets
    // anyone do more than before: the file is made for its owner alone (0600), so a mode that
    // cannot be set leaves it so; and a group that stays the writer's instead of the old one gets
    // no more than everybody had. Root saving a user's file leaves it the user's; a user saving
    // another's file (in a folder that lets them) makes it theirs, with the old group where they
    // may give it.
    void TakeAttributesOf(const struct stat& old) {
        struct stat made {};
        const bool known = ::fstat(fd, &made) == 0;
        const bool sameOwner = known && made.st_uid == old.st_uid;
        bool groupKept = known && made.st_gid == old.st_gid;
        if (!sameOwner || !groupKept) {
            if (::fchown(fd, old.st_uid, old.st_gid) == 0 ||
                (!groupKept && ::fchown(fd, uid_t(-1), old.st_gid) == 0))
                groupKept = true;
        }
        mode_t mode = old.st_mode & 0777;
        if (!groupKept) // the writer's group gets what everybody had, no more
            mode = (mode & ~mode_t(070)) | (mode & ((mode & 07) << 3));
        // Not set (vfat): the file keeps the mode it was made with, for its owner alone, or the
        // mount's own, which the old file had as well; the save goes on.
        [[maybe_unused]] const bool modeSet = ::fchmod(fd, mode) == 0;
    }

    // Small pieces are gathered into one write; a piece as large as the buffer goes out as it
    // is, without a copy (the save hands over its lines in large pieces).
    bool Write(const QByteArray& bytes, int& error) {
        if (bytes.size() >= kBufferSize)
            return Flush(error) && Send(bytes.constData(), bytes.size(), error);
        buffer += bytes; // into an empty buffer, shared instead of copied
        return buffer.size() < kBufferSize || Flush(error);
    }

    bool Flush(int& error) {
        if (!Send(buffer.constData(), buffer.size(), error))
            return false;
        buffer.clear();
        return true;
    }

    bool Send(const char* data, qsizetype size, int& error) {
        if (!writeAll(fd, data, size, error))
            return false;
        written += size;
        return true;
    }

    // Every byte written and on disk, then the file put in place of the target.
    bool Commit(int& error) {
        if (!Flush(error))
            return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            error = errno;
            return false;
        }
        if (qint64(st.st_size) != written) {
            error = EIO;
            return false;
        }
        if (::fsync(fd) != 0) {
            error = errno;
            return false;
        }
        if (tempName.isEmpty()) { // the unnamed file gets a temporary name beside the target
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            for (int attempt = 0; tempName.isEmpty(); ++attempt) {
                const QByteArray candidate = temporaryName();
                if (::linkat(AT_FDCWD, self.constData(), folder, candidate.constData(), AT_SYMLINK_FOLLOW) ==
                    0)
                    tempName = candidate;
                else if (errno != EEXIST || attempt == 100) {
                    error = errno;
                    return false;
                }
            }
        }
        // The lock stays on a second descriptor until the rename, while the close of the first
        // reports what the system could not write.
        const int lock = ::dup(fd);
        const int closed = ::close(fd);
        fd = lock;
        if (closed != 0) {
            error = errno;
            return false;
        }
        reach(Step::BeforeRename);
        // rename() replaces the name itself: with Links::Replace a link there is replaced, not
        // what it points to.
        if (::renameat(folder, tempName.constData(), folder, name.constData()) != 0) {
            error = errno;
            return false;
        }
        tempName.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        // The new name on disk too; a folder that cannot be synced changes nothing.
        const int sync = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sync >= 0) {
            ::fsync(sync);
            ::close(sync);
        }
        return true;
    }

    void Discard() {
        if (!tempName.isEmpty())
            ::unlinkat(folder, tempName.constData(), 0);
        tempName.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#else
    std::unique_ptr<QSaveFile> file;

    void Discard() {
        file.reset();
    }
#endif
};

AtomicFile::AtomicFile() = default;

AtomicFile::~AtomicFile() = default;

bool AtomicFile::IsTemporaryName(const QByteArray& name) {
    if (name.size() != kTemporaryPrefixLength + kRandomLength || !name.startsWith(kTemporaryPrefix))
        return false;
    for (qsizetype i = kTemporaryPrefixLength; i < name.size(); ++i)
        if (!isLetterOrDigit(name.at(i)))
            return false;
    return true;
}

void AtomicFile::SetStepHook(StepHook hook) {
    g_stepHook = hook;
}

void AtomicFile::SetUnnamedFilesAllowed(bool allowed) {
    g_unnamedAllowed = allowed;
}

bool AtomicFile::IsOpen() const {
    return target_ != nullptr;
}

bool AtomicFile::fail(Fault fault, const QString& error) {
    target_.reset(); // the temporary file goes with it
    fault_ = fault;
    error_ = error;
    return false;
}

bool AtomicFile::Open(const QString& path, Links links) {
    target_.reset();
    if (path.isEmpty())
        return fail(Fault::NoFolder, QStringLiteral("no file name"));
    auto target = std::make_unique<Target>();
#ifdef Q_OS_UNIX
    QByteArray name = QFile::encodeName(path);
    int error = 0;
    if (links == Links::Follow && !followLinks(name, error))
        return fail(faultOf(error), qt_error_string(error));
    // What is at the name now decides before anything is opened.
    struct stat st {};
    const bool exists = ::lstat(name.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(faultOf(errno), qt_error_string(errno));
    const bool replacesFile = exists && !S_ISLNK(st.st_mode); // a link here is only with Links::Replace
    if (replacesFile) {
        if (S_ISDIR(st.st_mode))
            return fail(Fault::IsFolder, qt_error_string(EISDIR));
        if (!S_ISREG(st.st_mode))
            return fail(Fault::NotRegular, QStringLiteral("not a regular file"));
        // A file the user may not write is not replaced, although a rename over it would work.
        if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
            return fail(faultOf(errno), qt_error_string(errno));
    }
    // Every step from here on is taken in the folder as opened now. O_PATH: a folder the user
    // may write in but not list is a folder files can be saved in.
#ifdef O_PATH
    constexpr int kFolderAccess = O_PATH;
#else
    constexpr int kFolderAccess = O_RDONLY;
#endif
    target->folder = ::open(folderOf(name).constData(), kFolderAccess | O_DIRECTORY | O_CLOEXEC);
    if (target->folder < 0)
        return fail(faultOf(errno), qt_error_string(errno));
    target->name = baseNameOf(name);
    removeLeftovers(target->folder);
    if (!target->Create(replacesFile ? &st : nullptr, error))
        return fail(creationFaultOf(error), qt_error_string(error));
#else
    Q_UNUSED(links); // QSaveFile follows links
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return fail(Fault::IsFolder, QStringLiteral("is a folder"));
    if (info.exists() && !info.isFile())
        return fail(Fault::NotRegular, QStringLiteral("not a regular file"));
    if (info.exists() && !info.isWritable())
        return fail(Fault::Denied, QStringLiteral("access denied"));
    target->file = std::make_unique<QSaveFile>(path);
    if (!target->file->open(QIODevice::WriteOnly))
        return fail(Fault::Other, target->file->errorString());
#endif
    target_ = std::move(target);
    reach(Step::Created);
    fault_ = Fault::None;
    error_.clear();
    return true;
}

bool AtomicFile::Write(const QByteArray& bytes) {
    if (!target_)
        return false;
#ifdef Q_OS_UNIX
    int error = 0;
    if (!target_->Write(bytes, error))
        return fail(faultOf(error), qt_error_string(error));
#else
    if (target_->file->write(bytes) != bytes.size())
        return fail(Fault::Other, target_->file->errorString());
#endif
    return true;
}

bool AtomicFile::Commit() {
    if (!target_)
        return false;
#ifdef Q_OS_UNIX
    int error = 0;
    if (!target_->Commit(error))
        return fail(faultOf(error), qt_error_string(error));
#else
    // QSaveFile's commit() does not report a failure of its final flush: flushed and checked here.
    if (!target_->file->flush() || target_->file->size() != target_->file->pos())
        return fail(Fault::Other, target_->file->errorString());
    reach(Step::BeforeRename);
    if (!target_->file->commit())
        return fail(Fault::Other, target_->file->errorString());
#endif
    target_.reset();
    fault_ = Fault::None;
    return true;
}

void AtomicFile::Discard() {
    target_.reset();
}

} // namespace platform
