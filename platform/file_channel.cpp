// File channel 1 over QFile (reading) and QSaveFile (writing).
#include "platform/file_channel.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {
namespace {

FileChannel::FaultHook& faultHook() {
    static FileChannel::FaultHook hook;
    return hook;
}

QString injectedFault(const QString& path) {
    return faultHook() ? faultHook()(path) : QString();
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

QString FileChannel::DecodeText(const QByteArray& bytes) {
    // Stateless: a sequence cut off at the end counts as an error instead of being dropped.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
#ifdef Q_OS_WIN
    QStringDecoder ansi(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
    return ansi(bytes);
#else
    QStringDecoder cp932("windows-31j", QStringConverter::Flag::ConvertInitialBom);
    if (!cp932.isValid())
        cp932 = QStringDecoder("Shift_JIS", QStringConverter::Flag::ConvertInitialBom);
    if (!cp932.isValid())
        return text; // no CP932 decoder at all: the UTF-8 reading with replacement characters
    return cp932(bytes);
#endif
}

QByteArray FileChannel::EncodeText(const QString& text) {
#ifdef Q_OS_WIN
    QStringEncoder ansi(QStringConverter::System);
    return ansi(text);
#else
    return text.toUtf8();
#endif
}

bool FileChannel::OpenForInput(const QString& path) {
    if (IsOpen()) {
        error_ = QStringLiteral("file channel already open");
        return false;
    }
    const QFileInfo info(path); // follows links, so a link to a device is a device
    if (path.isEmpty() || !info.exists()) {
        error_ = QStringLiteral("file not found");
        return false;
    }
    if (!info.isFile()) {
        error_ = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error_ = file.errorString();
        return false;
    }
    text_ = DecodeText(bytes);
    pos_ = 0;
    mode_ = Mode::Input;
    error_.clear();
    return true;
}

bool FileChannel::OpenForOutput(const QString& path) {
    if (IsOpen()) {
        error_ = QStringLiteral("file channel already open");
        return false;
    }
    auto out = std::make_unique<QSaveFile>(path);
    // Where no temporary file can be made beside the target (a writable file in a read-only
    // folder), write the file directly.
    out->setDirectWriteFallback(true);
    if (!out->open(QIODevice::WriteOnly)) {
        error_ = out->errorString();
        return false;
    }
    out_ = std::move(out);
    outFailed_ = false;
    mode_ = Mode::Output;
    error_.clear();
    return true;
}

bool FileChannel::LineInput(QString& line) {
    if (mode_ != Mode::Input || pos_ >= text_.size())
        return false;
    const QChar* data = text_.constData();
    const qsizetype size = text_.size();
    qsizetype end = pos_;
    while (end < size) {
        const char16_t c = data[end].unicode();
        if (c == u'\r')
            break;
#ifndef Q_OS_WIN
        if (c == u'\n')
            break;
#endif
        ++end;
    }
    line = text_.mid(pos_, end - pos_);
    if (end < size && data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
        pos_ = end + 2;
    else
        pos_ = end < size ? end + 1 : end;
    return true;
}

bool FileChannel::Eof() const {
    return mode_ != Mode::Input || pos_ >= text_.size();
}

bool FileChannel::PrintLine(const QString& text) {
    if (mode_ != Mode::Output)
        return false;
    if (outFailed_)
        return false;
    const QString fault = injectedFault(out_->fileName());
    if (!fault.isEmpty()) {
        error_ = fault;
        outFailed_ = true;
        return false;
    }
    QByteArray bytes = EncodeText(text);
    bytes.append("\r\n", 2);
    if (out_->write(bytes) != bytes.size()) {
        error_ = out_->errorString();
        outFailed_ = true;
        return false;
    }
    return true;
}

bool FileChannel::Close() {
    switch (mode_) {
    case Mode::Closed:
        return true;
    case Mode::Input:
        text_.clear();
        text_.squeeze();
        pos_ = 0;
        mode_ = Mode::Closed;
        return true;
    case Mode::Output:
        break;
    }
    std::unique_ptr<QSaveFile> out = std::move(out_);
    mode_ = Mode::Closed;
    if (!outFailed_) {
        const QString fault = injectedFault(out->fileName());
        if (!fault.isEmpty()) {
            error_ = fault;
            outFailed_ = true;
        }
    }
    if (outFailed_) {
        out->cancelWriting();
        out->commit(); // with writing cancelled this only removes the temporary file
        return false;
    }
    if (!out->commit()) {
        error_ = out->errorString();
        return false;
    }
    return true;
}

void FileChannel::Abandon() {
    if (mode_ == Mode::Output && out_) {
        out_->cancelWriting();
        out_->commit();
    }
    out_.reset();
    text_.clear();
    pos_ = 0;
    mode_ = Mode::Closed;
}

} // namespace platform
