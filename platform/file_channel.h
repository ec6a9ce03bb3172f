// File channel 1: the one text file through which playlists are read and written.
//
// Reading takes the whole file at open and hands it out line by line: CR LF and CR end a line
// on every build, an LF alone ends one on POSIX builds too; a last line without an end marker is
// a line. The bytes are decoded by the playlist format's rules (platform/playlist_text.h).
//
// Writing goes through QSaveFile: the old file is replaced only once everything was written, so
// a failed write leaves it as it was. Every line ends in CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSaveFile;

namespace platform {

class FileChannel {
  public:
    enum class Mode { Closed, Input, Output };

    // File channel 1.
    static FileChannel& One();

    FileChannel();
    ~FileChannel();
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    // Reads the whole file at once. Fails when the channel is open, when the path is not a
    // regular file (a folder, a named pipe, a device, or a link to one: reading those could block
    // or never end), when it cannot be read, or when it is larger than kMaxInputBytes.
    bool OpenForInput(const QString& path);
    // No playlist comes near this size (32767 lines of long paths are a few MB); a larger file
    // is refused instead of being taken into memory.
    static constexpr qint64 kMaxInputBytes = qint64(256) * 1024 * 1024;
    // Creates the file or replaces its content on Close. Fails when the channel is open or the
    // file cannot be created.
    bool OpenForOutput(const QString& path);

    // The next line; false at the end of the file (or when not open for reading).
    bool LineInput(QString& line);
    // Goes past the next line as LineInput would, without making a text of it.
    bool SkipLine();
    bool Eof() const;
    // Writes the text and CR LF; false when the write failed (the file will not be committed).
    bool PrintLine(const QString& text);

    // Closing a closed channel does nothing and succeeds. Closing an output commits it; false
    // when it could not be completed, in which case the old file is unchanged.
    bool Close();
    // Closes an input and keeps what it read for the next OpenForInput, which still opens and
    // reads the file: when it reads the same bytes, it takes the text decoded now instead of
    // decoding them again. Anything else done with the channel drops what was kept.
    void CloseKeepingText();
    // Drops an output without touching the target (a write that cannot be finished).
    void Abandon();

    Mode mode() const { return mode_; }
    bool IsOpen() const { return mode_ != Mode::Closed; }
    // Why the last open, write or close failed, in the system's words.
    QString ErrorString() const { return error_; }

    // Decodes a playlist file's bytes (DecodePlaylistText).
    static QString DecodeText(const QByteArray& bytes);
    // Encodes a line for writing (UTF-8 on POSIX builds).
    static QByteArray EncodeText(const QString& text);

    // Tests make writes fail as a full disk would: the hook is asked before each write and at
    // commit; a non-empty answer is the failure's reason.
    using FaultHook = std::function<QString(const QString& path)>;
    static void SetOutputFaultHook(FaultHook hook);

  private:
    // Where the line that starts at pos_ ends (the index of its end marker, or the end).
    qsizetype lineEnd() const;
    void dropKept();

    Mode mode_ = Mode::Closed;
    QString text_;
    qsizetype pos_ = 0;
    // What the open input read, held for CloseKeepingText while its text is its own decoding
    // (a text taken from what was kept is not kept a second time).
    QByteArray bytes_;
    bool holdsBytes_ = false;
    struct Kept {
        QByteArray bytes;
        QString text;
    };
    std::optional<Kept> kept_;
    std::unique_ptr<QSaveFile> out_;
    bool outFailed_ = false;
    QString error_;
};

} // namespace platform
