// The per-user settings store: text values under application "Lystrel", section "Propaty".
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QSettings;

namespace platform {

class SettingsBackend {
public:
    static SettingsBackend& instance();

    // Reads a key's text; a missing key gives the default. A value that the store hands back as a
    // list (a hand-edited text with commas) is its items joined by ", ".
    QString read(const QString& key, const QString& defaultText);
    void write(const QString& key, const QString& text);
    bool contains(const QString& key);
    void sync();

    // Points the store at an INI file of its own (tests); an empty path goes back to the user's store.
    void useFile(const QString& iniPath);
    QString fileName() const;

    // Tests watch the reads and writes as they happen (key, text); nothing by default.
    using Observer = std::function<void(const QString& key, const QString& text)>;
    void setObservers(Observer onRead, Observer onWrite);

private:
    SettingsBackend();
    ~SettingsBackend();
    QSettings& settings();

    std::unique_ptr<QSettings> settings_;
    QString iniPath_;
    Observer onRead_;
    Observer onWrite_;
};

} // namespace platform
