// A file written whole or not at all: the writer of file channel 1's output and of the settings
// file.
//
// The new bytes go to a temporary file in the target's folder, never into the target itself:
// every write is checked, the size is checked, the file is synced, and only then is it renamed
// over the target and the folder synced. A failed write leaves the old file exactly as it was. A
// target that is not a regular file (a folder, a named pipe, a socket, a device) is refused before
// anything is opened; so is a file the user may not write, and a folder that takes no new file
// is never written in place.
//
// The temporary file is an unnamed one (O_TMPFILE) where the file system has them, given its name
// just before the rename; elsewhere a named one from the start. Its name is short, so that any
// name the file system takes saves, and recognisably ours: ".Lystrel-" and six letters or
// digits. A program killed before the rename leaves such a file behind; the next write in that
// folder removes it. A write holds a lock (flock) on its temporary file until the rename, and a
// leftover is removed only when nobody holds its lock, so a write running at the same time in
// another process (or in this one) keeps its file.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

class AtomicFile {
  public:
    // What a link at the target stands for.
    enum class Links {
        Follow,  // the file the link points to is written (as editors do), in that file's folder
        Replace, // the link itself is replaced by a regular file; what it points to is not touched
    };
    // Why the target could not be opened, written or committed, from the system's error.
    enum class Fault {
        None,
        Denied,     // the user may not write the file or the folder, or the file system is read-only
        DiskFull,   // no room or no inode left
        NoFolder,   // the target's folder does not exist
        IsFolder,   // the target is a folder
        NotRegular, // the target is a named pipe, a socket, a device
        NoNewFile,  // the folder exists but takes no new file (a kernel file system such as /proc)
        Other,
    };

    AtomicFile();
    // Discards what is not committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the target and makes the temporary file beside it, after removing the leftovers of
    // ended writes there.
    bool Open(const QString& path, Links links = Links::Follow);
    // Buffered: a failure may show only at a later write or at Commit.
    bool Write(const QByteArray& bytes);
    // Every byte on disk, then the file in place of the target. False (the target unchanged, the
    // temporary file gone) when any step failed.
    bool Commit();
    // Drops the temporary file; the target is not touched.
    void Discard();

    bool IsOpen() const;
    Fault fault() const { return fault_; }
    // The system's own words for the last failure.
    QString errorString() const { return error_; }

    // Whether a file name is one the temporary files take.
    static bool IsTemporaryName(const QByteArray& name);

    // Tests: a hook called at the steps of every write, in the writing process (a test raises a
    // signal there to kill the write); and a switch that makes every temporary file a named one,
    // as on a file system without O_TMPFILE.
    enum class Step {
        Created,      // the temporary file exists, nothing written
        BeforeRename, // every byte on disk, the file under its temporary name
    };
    using StepHook = void (*)(Step step);
    static void SetStepHook(StepHook hook);
    static void SetUnnamedFilesAllowed(bool allowed);

  private:
    struct Target;
    bool fail(Fault fault, const QString& error);
    std::unique_ptr<Target> target_;
    Fault fault_ = Fault::None;
    QString error_;
};

} // namespace platform
