// The per-user settings store: text values under application "Lystrel", section "Propaty".
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QSettings;

namespace platform {

// The store reads the settings file as it is now: a change made to the file while the program
// runs (by hand or by another program) is seen by the next read once the event loop has run. A
// file-system watcher on the file and on its folder (or, while the folder is missing, on its
// nearest existing parent) reports every change, replacement, deletion and creation; while it
// has reported nothing a read looks at nothing on disk. After a report, the next read stat()s
// the file and parses it again (with QSettings' own INI reader) when it is another version, or
// when the watched file itself was written; a report also has that done from the event loop right
// after it, so that a drop's read rarely finds a parse to do. Where no watcher can be had (no application
// object, no event loop in this thread, the watcher refused the path or has no native engine) every read
// stat()s the file instead, so a change is seen by the next read at once. Writes are kept in memory and reach
// the file at the next flush (queued right after the write, and at sync()): the new value is set in the
// file's current text, so keys changed on disk meanwhile are kept, and the whole text is written through a
// checked save that either puts every byte on disk or leaves the old file as it was. A write that cannot
// reach the disk stays in memory; later reads see it and the next flush tries again.
class SettingsBackend {
  public:
    static SettingsBackend& instance();

    // Reads a key's text; a missing key gives the default, and so does a value longer than
    // kMaxValueLength. A value that the store hands back as a list (a hand-edited text with
    // commas) is its items joined by ", ".
    QString read(const QString& key, const QString& defaultText);

    // The longest value a read gives, in characters. Every value of the program is short: the
    // default extension list has 34 characters, a font's family name at most 31 on Windows, a
    // number a dozen; 512 characters hold an extension list of about a hundred extensions. A
    // longer value is no setting of ours (a file edited by hand or by another program) and would
    // cost every drop: the drop looks its extension up in the list for every dropped path and
    // pumps events at every character it passes, so a 200-file drop took 1.6 times as long with
    // a 512-character list whose match is its last word as with the default list, 2.4 times
    // with 1024 characters, 97 times with 64 KiB (benchmark, offscreen; the settings window's
    // text box lays a long word out in quadratic time besides: one second at 64 KiB).
    static constexpr qsizetype kMaxValueLength = 512;
    void write(const QString& key, const QString& text);
    bool contains(const QString& key);
    // Puts every pending write on disk; false (the writes kept in memory) when that failed.
    bool sync();

    // Points the store at an INI file of its own (tests); an empty path goes back to the user's store.
    void useFile(const QString& iniPath);
    QString fileName() const;

    // What the store has done on disk so far: looks at the file (stat) and parses of it. Tests
    // check that reads of an unchanged, watched file do neither.
    struct Checks {
        quint64 looks = 0;
        quint64 parses = 0;
    };
    Checks checks() const { return checks_; }
    // Whether a watcher reports the file's changes (false: every read looks at the file).
    bool isWatched() const;
    // Tests: false makes the store run as where no watcher can be had (from the next useFile()).
    void allowWatcher(bool allowed);

    // Tests watch the reads and writes as they happen (key, text); nothing by default.
    using Observer = std::function<void(const QString& key, const QString& text)>;
    void setObservers(Observer onRead, Observer onWrite);

    // Nonzero while the next read of any key would give what the last one gave: the file is
    // watched, nothing was reported, written or re-read since, and no read is observed. Every
    // such event ends it; the next steady period has another value. A caller that keeps a read's
    // text with this value may answer from it while the value is unchanged.
    quint64 steadyStamp() const { return steadyStamp_; }

    // What marks one version of the settings file on disk (all zero when there is none).
    struct FileStamp {
        bool exists = false;
        bool regular = false;
        qint64 device = 0, inode = 0, size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const FileStamp& o) const {
            return exists == o.exists && regular == o.regular && device == o.device && inode == o.inode &&
                   size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
        }
        bool operator!=(const FileStamp& o) const { return !(*this == o); }
    };

  private:
    SettingsBackend();
    ~SettingsBackend();

    void open();
    // Brings the store up to the file's current version. Unless `force`, a watched file that
    // nothing was reported for is taken as unchanged.
    void refresh(bool force = false);
    FileStamp look();
    void startWatching();
    void stopWatching();
    void readInSoon();
    bool watchFor(const FileStamp& now);
    void queueFlush();
    bool flush();
    const QString& fullKey(const QString& key);
    QVariant lookUp(const QString& key);

    bool opened_ = false;
    QString iniPath_;      // as useFile() gave it; empty for the user's store
    QString path_;         // the file the store reads and writes
    QByteArray pathBytes_; // path_ as the file system names it
    bool parsed_ = false;
    FileStamp stamp_;
    QHash<QString, FileStamp> readerSaw_; // file -> the version QSettings last read from it
    QHash<QString, QVariant> onDisk_;     // "Propaty/Key" -> value, as last parsed or written
    QHash<QString, QString> fullKeys_;    // "Key" -> "Propaty/Key", made once per key

    // The watcher (owned by the application object, so it never outlives the event loop), what
    // it watches, and what it reported since the last look at the file.
    QPointer<QFileSystemWatcher> watcher_;
    bool watcherAllowed_ = true;
    bool watchTried_ = false;     // a watcher was made (or refused) for this file
    bool watching_ = false;       // the file (or its absence) is covered: reads may skip the look
    bool changeReported_ = false; // something in the folder or the file changed
    bool fileWritten_ = false;    // the watched file itself changed (written in place, attributes)
    bool readInQueued_ = false;   // a report's read-in is on its way through the event loop
    QString watchedFolder_;       // the file's folder, or its nearest existing parent
    bool fileWatched_ = false;
    qint64 watchedDevice_ = 0, watchedInode_ = 0; // the version of the file that the watch is on
    Checks checks_;
    quint64 steadyStamp_ = 0;
    quint64 lastSteadyStamp_ = 0;

    QMap<QString, QString> pending_; // Key -> text written by the program, not yet on disk
    bool flushQueued_ = false;
    std::unique_ptr<QSettings> registry_; // Windows: the user's store is the registry
    Observer onRead_;
    Observer onWrite_;
};

namespace ini {
// A text as QSettings writes it as an INI value (its escapes and quotes, UTF-8).
QByteArray EscapedValue(const QString& text);
// `ini` with key `key` of section `section` set to `escapedValue`: the key's line is replaced
// where the file has it (the last one, which is the one that counts), else a line is added to
// the section, else the section is added at the end. Everything else keeps its bytes.
QByteArray WithValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key,
                     const QByteArray& escapedValue);
} // namespace ini

// The file's stamp, following links.
SettingsBackend::FileStamp StampOf(const QString& path);

} // namespace platform
