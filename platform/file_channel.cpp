// File channel 1 over QFile (reading) and the atomic writer (writing).
#include "platform/file_channel.h"

#include <QFile>
#include <QFileInfo>

#include <QtAlgorithms>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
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
// The new content goes through the atomic writer (platform/atomic_file.h): a temporary file in the
// target's folder renamed over the target once every byte is on disk.

namespace {
using Fault = FileChannel::OutputFault;
} // namespace

struct FileChannel::Output {
    QString path; // as given, for the fault hook
    AtomicFile file;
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
    auto out = std::make_unique<Output>();
    out->path = path;
    if (!out->file.Open(path, links))
        return failOutput(out->file.fault(), out->file.errorString());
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
    if (!out_->file.Write(bytes)) {
        outFailed_ = true;
        return failOutput(out_->file.fault(), out_->file.errorString());
    }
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
    if (!out->file.Commit())
        return failOutput(out->file.fault(), out->file.errorString());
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
