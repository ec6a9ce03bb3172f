// File channel 1: the one file number through which playlists are read and saved.
//
// Reading: the file is checked to be a regular file and opened, and the line reader
// (line_reader.h) takes it whole, has the file's format decode it and hands the text out line by
// line.
//
// Saving: the channel holds the atomic writer (atomic_file.h) of the file being saved from its
// open to its close, so that the one channel is taken while a save writes, as it is while a
// playlist is read. The writing itself is the writer's: a temporary file beside the target,
// renamed over it only once every byte is on disk.
#pragma once

#include "platform/atomic_file.h"
#include "platform/line_reader.h"

#include <QString>
#include <QStringView>
#include <memory>

namespace platform {

class FileChannel {
  public:
    enum class Mode { Closed, Input, Output };

    FileChannel();
    ~FileChannel();
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    using Decoder = LineReader::Decoder;
    // Reads the whole file at once and decodes it. Fails when the channel is open, when the path
    // is not a regular file (a folder, a named pipe, a device, or a link to one: reading those
    // could block or never end), when it cannot be read, when it is larger than
    // LineReader::kMaxBytes, or when the decoder gives no text for it.
    bool OpenForInput(const QString& path, Decoder decode);
    // The next line, as a view into the channel's text, valid until the channel reads on or
    // closes; false at the end of the file (or when not open for reading).
    bool LineInput(QStringView& line);
    // Goes past the next line as LineInput would, without making a text of it.
    bool SkipLine();
    bool Eof() const;

    // What a link at the output path stands for.
    using Links = AtomicFile::Links;
    // Why an output could not be opened or committed, from the system's error.
    using OutputFault = AtomicFile::Fault;
    // Opens the writer of a file to be saved and holds it until Close or Abandon; the save writes
    // through it. Nothing when the channel is open, or when the writer refused the target (a
    // folder, a named pipe, a file the user may not write, a folder that takes no new file:
    // Fault() and ErrorString() say why).
    AtomicFile* OpenForOutput(const QString& path, Links links = Links::Follow);

    // Closing a closed channel does nothing and succeeds. Closing an output commits its writer:
    // false when that failed, in which case the target is unchanged.
    bool Close();
    // Closes the channel; an output is dropped without touching the target (a write that cannot
    // be finished).
    void Abandon();

    Mode mode() const { return mode_; }
    bool IsOpen() const { return mode_ != Mode::Closed; }
    // Why the last open or close failed, in the system's words.
    QString ErrorString() const { return error_; }
    // The kind of the last output failure (None after a successful open or close).
    OutputFault Fault() const { return fault_; }

  private:
    bool failOutput(OutputFault fault, const QString& error);

    Mode mode_ = Mode::Closed;
    LineReader input_;
    std::unique_ptr<AtomicFile> output_;
    QString error_;
    OutputFault fault_ = OutputFault::None;
};

} // namespace platform
