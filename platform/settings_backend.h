// The per-user settings store: text values under application "Lystrel", section "Propaty".
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSettings;

namespace platform {

// The store reads the settings file as it is now: a change made to the file while the program
// runs (by hand or by another program) is seen by the next read. A read costs one stat() of the
// file while it has not changed; only a changed file is parsed again (with QSettings' own INI
// reader). Writes are kept in memory and reach the file at the next flush (queued right after
// the write, and at sync()): the new value is set in the file's current text, so keys changed on
// disk meanwhile are kept, and the whole text is written through a checked save that either puts
// every byte on disk or leaves the old file as it was. A write that cannot reach the disk stays
// in memory; later reads see it and the next flush tries again.
class SettingsBackend {
  public:
    static SettingsBackend& instance();

    // Reads a key's text; a missing key gives the default. A value that the store hands back as a
    // list (a hand-edited text with commas) is its items joined by ", ".
    QString read(const QString& key, const QString& defaultText);
    void write(const QString& key, const QString& text);
    bool contains(const QString& key);
    // Puts every pending write on disk; false (the writes kept in memory) when that failed.
    bool sync();

    // Points the store at an INI file of its own (tests); an empty path goes back to the user's store.
    void useFile(const QString& iniPath);
    QString fileName() const;

    // Tests watch the reads and writes as they happen (key, text); nothing by default.
    using Observer = std::function<void(const QString& key, const QString& text)>;
    void setObservers(Observer onRead, Observer onWrite);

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
    void refresh();
    void queueFlush();
    bool flush();
    QVariant lookUp(const QString& key);

    bool opened_ = false;
    QString iniPath_; // as useFile() gave it; empty for the user's store
    QString path_;    // the file the store reads and writes
    bool parsed_ = false;
    FileStamp stamp_;
    QMap<QString, QVariant> onDisk_; // "Propaty/Key" -> value, as last parsed or written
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
