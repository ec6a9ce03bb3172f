// The per-user settings store: text values under application "Lystrel", section "Propaty".
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QSettings;

namespace platform {

class FileWatcher;

// The store reads the settings file as it is now: a change made to the file while the program
// runs (by hand or by another program) is seen by the next read once the event loop has run. The
// file's texts are kept in memory as last read (the one copy of them); a FileWatcher reports every
// change of the file, and while it has reported nothing a read looks at nothing on disk. A report
// has the file read again from the event loop right after it, so that a drop's read rarely finds
// a file to read; it is parsed only when its bytes differ from those last read, which also tells a
// rewrite of the same size and time. Where no watcher can be had (no application object, no event
// loop in this thread, no watch engine of the system's own, no watch left) every read stat()s the
// file instead and reads it again when its stamp changed. Writes are kept in memory and reach the
// file at the next flush (queued right after the write, and at sync()): the new value is set in
// the file's current text, so keys changed on disk meanwhile are kept, and the whole text goes
// through the atomic writer, which either puts every byte on disk or leaves the old file as it
// was. A write that cannot reach the disk stays in memory; later reads see it and the next flush
// tries again.
class SettingsBackend {
  public:
    // The user's store until useFile() points it elsewhere. Destroyed, it puts its pending writes
    // on disk first.
    SettingsBackend();
    ~SettingsBackend();
    SettingsBackend(const SettingsBackend&) = delete;
    SettingsBackend& operator=(const SettingsBackend&) = delete;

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

    // What the store has done on disk so far: looks at the file (a stat, and a read after it when
    // the file may have changed) and parses of it. Tests check that reads of an unchanged, watched
    // file do neither.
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

  private:
    // What marks one version of the file on disk, for the reads without a watcher.
    struct Stamp {
        bool exists = false;
        bool regular = false;
        qint64 device = 0, inode = 0, size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp& o) const {
            return exists == o.exists && regular == o.regular && device == o.device && inode == o.inode &&
                   size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
        }
    };

    void open();
    void startWatching();
    // Brings the texts up to the file as it is. Unless `force`, a watched file that nothing was
    // reported for, or an unwatched one whose stamp is the same, is taken as unchanged.
    void refresh(bool force = false);
    Stamp look();
    void queueFlush();
    bool flush();

    bool opened_ = false;
    QString iniPath_;               // as useFile() gave it; empty for the user's store
    QString path_;                  // the file the store reads and writes
    QPointer<FileWatcher> watcher_; // owned by the application object: never outlives the event loop
    bool watcherAllowed_ = true;
    bool watchTried_ = false;   // a watcher was made (or refused) for this file
    bool reported_ = true;      // the watcher reported a change that is not read yet
    bool readInQueued_ = false; // a report's read-in is on its way through the event loop
    bool read_ = false;         // the texts are the file's as it was at some moment
    bool steady_ = false;       // watched, read, and nothing reported since: a read looks at nothing
    bool readable_ = true;      // the file could be read whole then (else it is never replaced)
    Stamp stamp_;
    QByteArray bytes_;              // the file as last read or written
    QHash<QString, QString> texts_; // Key -> text in section "Propaty", as last read or written
    Checks checks_;

    QMap<QString, QString> pending_; // Key -> text written by the program, not yet on disk
    bool flushQueued_ = false;
    QObject flushContext_;                // the queued flush goes with the store
    std::unique_ptr<QSettings> registry_; // Windows: the user's store is the registry
    Observer onRead_;
    Observer onWrite_;
};

} // namespace platform
