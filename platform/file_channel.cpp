// File channel 1 over the line reader (reading) and the atomic writer (saving).
#include "platform/file_channel.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// Opens a regular file for reading. Anything else (a folder, a named pipe, a device, a socket, or
// a link to one) is refused before it is read, since reading it could block or never end.
bool openRegularFile(const QString& path, QFile& file, QString& error) {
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
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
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
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
#endif
    return true;
}

} // namespace

FileChannel::FileChannel() = default;

FileChannel::~FileChannel() {
    Abandon();
}

bool FileChannel::OpenForInput(const QString& path, Decoder decode) {
    if (IsOpen()) {
        error_ = QStringLiteral("file channel already open");
        return false;
    }
    QFile file;
    if (!openRegularFile(path, file, error_))
        return false;
    if (!input_.Load(file, decode)) {
        error_ = input_.errorString();
        return false;
    }
    mode_ = Mode::Input;
    error_.clear();
    return true;
}

bool FileChannel::LineInput(QStringView& line) {
    return mode_ == Mode::Input && input_.ReadLine(line);
}

bool FileChannel::SkipLine() {
    return mode_ == Mode::Input && input_.SkipLine();
}

bool FileChannel::Eof() const {
    return mode_ != Mode::Input || input_.AtEnd();
}

bool FileChannel::failOutput(OutputFault fault, const QString& error) {
    fault_ = fault;
    error_ = error;
    return false;
}

AtomicFile* FileChannel::OpenForOutput(const QString& path, Links links) {
    if (IsOpen()) {
        failOutput(OutputFault::Other, QStringLiteral("file channel already open"));
        return nullptr;
    }
    auto output = std::make_unique<AtomicFile>();
    if (!output->Open(path, links)) {
        failOutput(output->fault(), output->errorString());
        return nullptr;
    }
    output_ = std::move(output);
    mode_ = Mode::Output;
    error_.clear();
    fault_ = OutputFault::None;
    return output_.get();
}

bool FileChannel::Close() {
    if (mode_ != Mode::Output) {
        Abandon();
        return true;
    }
    const std::unique_ptr<AtomicFile> output = std::move(output_);
    mode_ = Mode::Closed;
    if (!output->Commit())
        return failOutput(output->fault(), output->errorString());
    fault_ = OutputFault::None;
    return true;
}

void FileChannel::Abandon() {
    output_.reset(); // drops the temporary file
    input_.Clear();
    mode_ = Mode::Closed;
}

} // namespace platform
