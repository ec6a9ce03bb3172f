// File channel 1: the one text file through which playlists are read and written.
//
// Reading takes the whole file at open, has the file's format decode it, and hands the text out
// line by line: CR LF and CR end a line on every build, an LF alone ends one on POSIX builds too;
// a last line without an end marker is a line.
//
// Writing goes through the atomic writer (atomic_file.h): a temporary file in the target's folder
// that is renamed over the target only once every byte is on disk, so a failed write leaves the
// old file exactly as it was. A target that is not a regular file is refused before anything is
// opened. The bytes are written as the format encoded them.
#pragma once

#include "platform/atomic_file.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

    // How a file's bytes become text (the playlist format's DecodeText); nothing for bytes that
    // are no text of the format.
    using Decoder = std::optional<QString> (*)(const QByteArray& bytes);
    // Reads the whole file at once and decodes it. Fails when the channel is open, when the path is not a
    // regular file (a folder, a named pipe, a device, or a link to one: reading those could block
    // or never end), when it cannot be read, when it is larger than kMaxInputBytes, or when the
    // decoder gives no text for it.
    bool OpenForInput(const QString& path, Decoder decode);
    // No playlist comes near this size (32767 lines of long paths are a few MB); a larger file
    // is refused instead of being taken into memory.
    static constexpr qint64 kMaxInputBytes = qint64(256) * 1024 * 1024;
    // What a link at the output path stands for.
    using Links = AtomicFile::Links;
    // Why an output could not be opened, written or committed, from the system's error.
    using OutputFault = AtomicFile::Fault;
    // Creates the file or replaces it on Close. Fails when the channel is open, when the target
    // exists and is not a writable regular file (a folder, a named pipe, a socket, a device or a
    // file the user may not write), or when no temporary file can be made in its folder (a
    // folder the user cannot write is refused: the old file is never written in place).
    bool OpenForOutput(const QString& path, Links links = Links::Follow);

    // The next line; false at the end of the file (or when not open for reading).
    bool LineInput(QString& line);
    // The same line as a view into the channel's text, valid until the channel reads on or closes.
    bool LineInput(QStringView& line);
    // Goes past the next line as LineInput would, without making a text of it.
    bool SkipLine();
    bool Eof() const;
    // Writes the bytes (a line as the format encoded it, its end included); false when the
    // write failed (the file will not be committed). Writes are buffered: a failure may show
    // only at a later line or at Close.
    bool Write(const QByteArray& bytes);

    // Closing a closed channel does nothing and succeeds. Closing an output writes out what is
    // buffered, checks that the file holds every byte and is on disk, and only then puts it in
    // place of the target; false when any step failed, in which case the target is unchanged.
    bool Close();
    // Closes an input and keeps what it read for the next OpenForInput, which still opens and
    // reads the file: when it reads the same bytes for the same decoder, it takes the text
    // decoded now instead of decoding them again. Anything else done with the channel drops what was kept.
    void CloseKeepingText();
    // Drops an output without touching the target (a write that cannot be finished).
    void Abandon();

    Mode mode() const { return mode_; }
    bool IsOpen() const { return mode_ != Mode::Closed; }
    // Why the last open, write or close failed, in the system's words.
    QString ErrorString() const { return error_; }
    // The kind of the last output failure (None after a successful open or close; Other for a
    // fault injected by a test).
    OutputFault Fault() const { return fault_; }

    // Tests make writes fail as a full disk would: the hook is asked before each write and at
    // commit; a non-empty answer is the failure's reason.
    using FaultHook = std::function<QString(const QString& path)>;
    static void SetOutputFaultHook(FaultHook hook);

  private:
    // Where the line that starts at pos_ ends (the index of its end marker, or the end).
    qsizetype lineEnd() const;
    // Moves pos_ past the line end marker at `end` (the end of the text: no marker).
    void passLineEnd(qsizetype end);
    void dropKept();

    Mode mode_ = Mode::Closed;
    QString text_;
    qsizetype pos_ = 0;
    // What the open input read, held for CloseKeepingText while its text is its own decoding
    // (a text taken from what was kept is not kept a second time).
    QByteArray bytes_;
    bool holdsBytes_ = false;
    Decoder decode_ = nullptr; // how the open input's text was decoded
    struct Kept {
        QByteArray bytes;
        QString text;
        Decoder decode; // the text is these bytes decoded by it
    };
    std::optional<Kept> kept_;
    struct Output;
    std::unique_ptr<Output> out_;
    bool outFailed_ = false;
    QString error_;
    OutputFault fault_ = OutputFault::None;
    bool failOutput(OutputFault fault, const QString& error);
};

} // namespace platform
