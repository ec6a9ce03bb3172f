// File channel 1 over QFile (reading) and a temporary file renamed over the target (writing;
// QSaveFile where there is no POSIX).
#include "platform/file_channel.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <QtAlgorithms>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

FileChannel::FaultHook& faultHook() {
    static FileChannel::FaultHook hook;
    return hook;
}

QString injectedFault(const QString& path) {
    return faultHook() ? faultHook()(path) : QString();
}

// Reads a regular file whole. Anything else (a folder, a named pipe, a device, a socket, or a
// link to one) is refused before it is read, since reading it could block or never end; so is a
// file too large to be a playlist.
bool readWholeFile(const QString& path, QByteArray& bytes, QString& error) {
    if (path.isEmpty()) {
        error = QStringLiteral("file not found");
        return false;
    }
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) { // follows links: a link to a device is a device
        error = qt_error_string(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = QStringLiteral("not a regular file");
        return false;
    }
    // O_NONBLOCK: should the path have been replaced by a pipe since the test above, opening it
    // still returns at once, and the second test below refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("not a regular file");
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
    const qint64 expected = qint64(st.st_size);
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("file not found");
        return false;
    }
    if (!info.isFile()) {
        error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const qint64 expected = file.size();
#endif
    if (expected > FileChannel::kMaxInputBytes) {
        error = QStringLiteral("file too large");
        return false;
    }
    // Read straight into the bytes' own storage (one copy less than through a buffer of pieces),
    // sized for the file as it is now and one byte more, so that a whole file comes in one read
    // and the next one tells its end. A file that grows meanwhile, or one whose size the system
    // does not know (such as those under /proc), is taken on in pieces up to the limit, so that
    // the read cannot go on without end.
    constexpr qsizetype kPiece = 64 * 1024;
    constexpr qsizetype kLimit = qsizetype(FileChannel::kMaxInputBytes);
    bytes.clear();
    bytes.resize(qsizetype(expected) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > kLimit) {
                error = QStringLiteral("file too large");
                return false;
            }
            bytes.resize(qMin(filled + kPiece, kLimit + 1));
        }
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            error = file.errorString();
            return false;
        }
        if (got == 0)
            break;
        filled += qsizetype(got);
    }
    bytes.truncate(filled);
    return true;
}

} // namespace

FileChannel& FileChannel::One() {
    static FileChannel channel;
    return channel;
}

FileChannel::FileChannel() = default;

FileChannel::~FileChannel() {
    Abandon();
}

void FileChannel::SetOutputFaultHook(FaultHook hook) {
    faultHook() = std::move(hook);
}

bool FileChannel::OpenForInput(const QString& path, Decoder decode) {
    if (IsOpen()) {
        error_ = QStringLiteral("file channel already open");
        return false;
    }
    QByteArray bytes;
    const bool read = readWholeFile(path, bytes, error_);
    std::optional<Kept> kept = std::move(kept_);
    dropKept();
    if (!read)
        return false;
    if (kept && kept->bytes == bytes && kept->decode == decode) {
        text_ = std::move(kept->text);
        bytes_ = QByteArray();
        holdsBytes_ = false;
    } else {
        kept.reset();
        std::optional<QString> text = decode(bytes);
        if (!text) {
            error_ = QStringLiteral("not text of the file's format");
            return false;
        }
        text_ = std::move(*text);
        bytes_ = std::move(bytes);
        holdsBytes_ = true;
    }
    decode_ = decode;
    pos_ = 0;
    mode_ = Mode::Input;
    error_.clear();
    return true;
}

// --- Output ---------------------------------------------------------------------------------
//
// The new content goes to a temporary file in the target's folder, never into the target itself:
// the target is replaced by a rename once every byte has been written and is on disk, so it keeps
// its old bytes after any failure, and a named pipe, a device or a socket is never opened. Where
// the folder takes no new file (a folder the user cannot write) the output is refused rather than
// written in place: an in-place write loses the old content when it fails half-way or the program
// is killed.

namespace {

using Fault = FileChannel::OutputFault;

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

// The folder part of a file name: "." for a bare name, "/" for a name in the root folder.
QByteArray folderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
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

QByteArray randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(".", 1);
    for (int i = 0; i < 6; ++i)
        suffix += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return suffix;
}
#endif

} // namespace

struct FileChannel::Output {
    QString path; // as given, for the fault hook
#ifdef Q_OS_UNIX
    QByteArray target;   // the name the new file takes (with Links::Follow, where the links lead)
    QByteArray tempName; // the temporary file's name; empty while it is an unnamed file
    int fd = -1;
    QByteArray buffer;
    qint64 written = 0; // bytes handed to the system so far

    static constexpr qsizetype kBufferSize = 64 * 1024;

    ~Output() {
        Discard();
    }

    // Makes the temporary file in the target's folder, with the old file's permissions, or those
    // of a new file. An unnamed file (O_TMPFILE) where the file system has them, so that a
    // program killed while writing leaves nothing behind; else a named one beside the target.
    bool Create(const struct stat* old, int& error) {
        const QByteArray folder = folderOf(target);
#ifdef O_TMPFILE
        if (::access("/proc/self/fd", X_OK) == 0) { // an unnamed file is given a name through it
            fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                error = errno;
                return false;
            }
        }
#endif
        if (fd < 0) {
            QByteArray name = target + ".XXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd < 0) {
                error = errno;
                return false;
            }
            tempName = name;
            const mode_t mask = ::umask(0);
            ::umask(mask);
            if (!old && ::fchmod(fd, 0666 & ~mask) != 0) {
            }
        }
        if (old) {
            if (::fchmod(fd, old->st_mode & 0777) != 0) {
            }
            // Root saving a user's file leaves it the user's; elsewhere the group may still be kept.
            if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
                ::fchown(fd, old->st_uid, old->st_gid) != 0 && ::fchown(fd, uid_t(-1), old->st_gid) != 0) {
            }
        }
        return true;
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
                const QByteArray name = target + randomSuffix();
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                    tempName = name;
                else if (errno != EEXIST || attempt == 100) {
                    error = errno;
                    return false;
                }
            }
        }
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) {
            error = errno;
            return false;
        }
        // rename() replaces the name itself: with Links::Replace a link there is replaced, not
        // what it points to.
        if (::rename(tempName.constData(), target.constData()) != 0) {
            error = errno;
            return false;
        }
        tempName.clear();
        // The new name on disk too; a folder that cannot be synced changes nothing.
        const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return true;
    }

    // Drops the temporary file; the target is not touched.
    void Discard() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!tempName.isEmpty())
            ::unlink(tempName.constData());
        tempName.clear();
    }
#else
    std::unique_ptr<QSaveFile> file;
#endif
};

bool FileChannel::failOutput(OutputFault fault, const QString& error) {
    fault_ = fault;
    error_ = error;
    return false;
}

bool FileChannel::OpenForOutput(const QString& path, Links links) {
    if (IsOpen())
        return failOutput(Fault::Other, QStringLiteral("file channel already open"));
    dropKept();
    if (path.isEmpty())
        return failOutput(Fault::NoFolder, QStringLiteral("no file name"));
    auto out = std::make_unique<Output>();
    out->path = path;
#ifdef Q_OS_UNIX
    out->target = QFile::encodeName(path);
    int error = 0;
    if (links == Links::Follow && !followLinks(out->target, error))
        return failOutput(faultOf(error), qt_error_string(error));
    // What is at the name now decides before anything is opened.
    struct stat st {};
    const bool exists = ::lstat(out->target.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return failOutput(faultOf(errno), qt_error_string(errno));
    const bool replacesFile = exists && !S_ISLNK(st.st_mode); // a link here is only with Links::Replace
    if (replacesFile) {
        if (S_ISDIR(st.st_mode))
            return failOutput(Fault::IsFolder, qt_error_string(EISDIR));
        if (!S_ISREG(st.st_mode))
            return failOutput(Fault::NotRegular, QStringLiteral("not a regular file"));
        // A file the user may not write is not replaced, although a rename over it would work.
        if (::faccessat(AT_FDCWD, out->target.constData(), W_OK, AT_EACCESS) != 0)
            return failOutput(faultOf(errno), qt_error_string(errno));
    }
    if (!out->Create(replacesFile ? &st : nullptr, error))
        return failOutput(faultOf(error), qt_error_string(error));
#else
    Q_UNUSED(links); // QSaveFile follows links
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return failOutput(Fault::IsFolder, QStringLiteral("is a folder"));
    if (info.exists() && !info.isFile())
        return failOutput(Fault::NotRegular, QStringLiteral("not a regular file"));
    if (info.exists() && !info.isWritable())
        return failOutput(Fault::Denied, QStringLiteral("access denied"));
    out->file = std::make_unique<QSaveFile>(path);
    if (!out->file->open(QIODevice::WriteOnly))
        return failOutput(Fault::Other, out->file->errorString());
#endif
    out_ = std::move(out);
    outFailed_ = false;
    mode_ = Mode::Output;
    error_.clear();
    fault_ = Fault::None;
    return true;
}

qsizetype FileChannel::lineEnd() const {
    const char16_t* data = reinterpret_cast<const char16_t*>(text_.constData());
    const qsizetype size = text_.size();
    qsizetype end = pos_;
#ifdef __SSE2__
    // Eight characters at a time: a quarter of the time of the loop below on long files.
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
#ifndef Q_OS_WIN
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
#endif
    for (; end + 8 <= size; end += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + end));
        __m128i marks = _mm_cmpeq_epi16(chunk, cr);
#ifndef Q_OS_WIN
        marks = _mm_or_si128(marks, _mm_cmpeq_epi16(chunk, lf));
#endif
        const int bits = _mm_movemask_epi8(marks); // two bits per character
        if (bits != 0)
            return end + qCountTrailingZeroBits(uint(bits)) / 2;
    }
#endif
    while (end < size) {
        const char16_t c = data[end];
        if (c == u'\r')
            break;
#ifndef Q_OS_WIN
        if (c == u'\n')
            break;
#endif
        ++end;
    }
    return end;
}

void FileChannel::passLineEnd(qsizetype end) {
    // A CR LF pair ends one line; any other marker is one character.
    const qsizetype size = text_.size();
    if (end < size && text_.at(end) == u'\r' && end + 1 < size && text_.at(end + 1) == u'\n')
        pos_ = end + 2;
    else
        pos_ = end < size ? end + 1 : end;
}

bool FileChannel::LineInput(QString& line) {
    QStringView view;
    if (!LineInput(view))
        return false;
    line = view.toString();
    return true;
}

bool FileChannel::LineInput(QStringView& line) {
    if (mode_ != Mode::Input || pos_ >= text_.size())
        return false;
    const qsizetype end = lineEnd();
    line = QStringView(text_).mid(pos_, end - pos_);
    passLineEnd(end);
    return true;
}

bool FileChannel::SkipLine() {
    if (mode_ != Mode::Input || pos_ >= text_.size())
        return false;
    passLineEnd(lineEnd());
    return true;
}

bool FileChannel::Eof() const {
    return mode_ != Mode::Input || pos_ >= text_.size();
}

bool FileChannel::Write(const QByteArray& bytes) {
    if (mode_ != Mode::Output)
        return false;
    if (outFailed_)
        return false;
    const QString fault = injectedFault(out_->path);
    if (!fault.isEmpty()) {
        outFailed_ = true;
        return failOutput(Fault::Other, fault);
    }
#ifdef Q_OS_UNIX
    int error = 0;
    if (!out_->Write(bytes, error)) {
        outFailed_ = true;
        return failOutput(faultOf(error), qt_error_string(error));
    }
#else
    if (out_->file->write(bytes) != bytes.size()) {
        outFailed_ = true;
        return failOutput(Fault::Other, out_->file->errorString());
    }
#endif
    return true;
}

void FileChannel::dropKept() {
    kept_.reset();
}

void FileChannel::CloseKeepingText() {
    if (mode_ != Mode::Input || !holdsBytes_) {
        Close();
        return;
    }
    kept_ = Kept{std::move(bytes_), std::move(text_), decode_};
    bytes_ = QByteArray();
    text_ = QString();
    holdsBytes_ = false;
    pos_ = 0;
    mode_ = Mode::Closed;
}

bool FileChannel::Close() {
    dropKept();
    switch (mode_) {
    case Mode::Closed:
        return true;
    case Mode::Input:
        text_ = QString();
        bytes_ = QByteArray();
        holdsBytes_ = false;
        pos_ = 0;
        mode_ = Mode::Closed;
        return true;
    case Mode::Output:
        break;
    }
    std::unique_ptr<Output> out = std::move(out_);
    mode_ = Mode::Closed;
    if (!outFailed_) {
        const QString fault = injectedFault(out->path);
        if (!fault.isEmpty()) {
            outFailed_ = true;
            failOutput(Fault::Other, fault);
        }
    }
    if (outFailed_)
        return false; // the temporary file goes with `out`
#ifdef Q_OS_UNIX
    int error = 0;
    if (!out->Commit(error))
        return failOutput(faultOf(error), qt_error_string(error));
#else
    // QSaveFile's commit() does not report a failure of its final flush: flushed and checked here.
    if (!out->file->flush() || out->file->size() != out->file->pos()) {
        return failOutput(Fault::Other, out->file->errorString()); // the temporary file goes with `out`
    }
    if (!out->file->commit())
        return failOutput(Fault::Other, out->file->errorString());
#endif
    fault_ = Fault::None;
    return true;
}

void FileChannel::Abandon() {
    out_.reset(); // drops the temporary file
    text_ = QString();
    bytes_ = QByteArray();
    holdsBytes_ = false;
    dropKept();
    pos_ = 0;
    mode_ = Mode::Closed;
}

} // namespace platform
