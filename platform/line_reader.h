// The lines of a text file: its bytes taken whole from a device (a file, or a buffer in memory),
// decoded by the file's format, and handed out line by line. CR LF and CR end a line on every
// build, an LF alone ends one on POSIX builds too; a last line without an end marker is a line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

class QIODevice;

namespace platform {

class LineReader {
  public:
    // How a file's bytes become text (the playlist format's DecodeText); nothing for bytes that
    // are no text of the format.
    using Decoder = std::optional<QString> (*)(const QByteArray& bytes);

    // No playlist comes near this size (32767 lines of long paths are a few MB); a larger device
    // is refused instead of being taken into memory.
    static constexpr qint64 kMaxBytes = qint64(256) * 1024 * 1024;

    // Reads the device from where it stands to its end and decodes what it read; the lines then
    // start at the first. Fails (holding no text) when the device is larger than kMaxBytes, when
    // a read fails, or when the decoder gives no text for the bytes.
    bool Load(QIODevice& device, Decoder decode);
    // Drops the text: no line is left.
    void Clear();

    // The next line, as a view into the reader's text, valid until it reads on, loads or clears;
    // false at the end.
    bool ReadLine(QStringView& line);
    // Goes past the next line as ReadLine would, without making a text of it.
    bool SkipLine();
    bool AtEnd() const { return pos_ >= text_.size(); }

    // Why the last Load failed.
    QString errorString() const { return error_; }

  private:
    // Where the line that starts at pos_ ends (the index of its end marker, or the end).
    qsizetype lineEnd() const;
    // Moves pos_ past the line end marker at `end` (the end of the text: no marker).
    void passLineEnd(qsizetype end);

    QString text_;
    qsizetype pos_ = 0;
    QString error_;
};

} // namespace platform
