// QSettings behind the settings store. On Windows the native registry keeps the place where the
// original program's store kept its values; elsewhere an INI file in the user's config folder.
#include "platform/settings_backend.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace platform {

namespace {
const QString kSection = QStringLiteral("Propaty");

// A settings file that is there but no regular file (a named pipe, a device): reading it would
// block for ever or never end. The store then runs on the defaults, in memory only.
bool isSpecialFile(const QString& path) {
    const QFileInfo info(path); // follows links
    return info.exists() && !info.isFile() && !info.isDir();
}
} // namespace

SettingsBackend& SettingsBackend::instance() {
    static SettingsBackend backend;
    return backend;
}

SettingsBackend::SettingsBackend() = default;
SettingsBackend::~SettingsBackend() = default;

QSettings& SettingsBackend::settings() {
    if (!settings_) {
        if (!iniPath_.isEmpty()) {
            settings_ = std::make_unique<QSettings>(isSpecialFile(iniPath_) ? QString() : iniPath_,
                                                    QSettings::IniFormat);
        } else {
#ifdef Q_OS_WIN
            settings_ = std::make_unique<QSettings>(
                QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Lystrel"),
                QSettings::NativeFormat);
#else
            // The user's file and the folder-wide one that QSettings reads behind it.
            const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            if (isSpecialFile(config + QStringLiteral("/Lystrel/Lystrel.ini")) ||
                isSpecialFile(config + QStringLiteral("/Lystrel.ini")))
                settings_ = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
            else
                settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                        QStringLiteral("Lystrel"), QStringLiteral("Lystrel"));
#endif
        }
    }
    return *settings_;
}

QString SettingsBackend::read(const QString& key, const QString& defaultText) {
    const QVariant value = settings().value(kSection + QLatin1Char('/') + key);
    QString text;
    if (!value.isValid())
        text = defaultText;
    else if (value.typeId() == QMetaType::QStringList)
        text = value.toStringList().join(QStringLiteral(", "));
    else
        text = value.toString();
    if (onRead_)
        onRead_(key, text);
    return text;
}

void SettingsBackend::write(const QString& key, const QString& text) {
    if (onWrite_)
        onWrite_(key, text);
    settings().setValue(kSection + QLatin1Char('/') + key, text);
}

void SettingsBackend::setObservers(Observer onRead, Observer onWrite) {
    onRead_ = std::move(onRead);
    onWrite_ = std::move(onWrite);
}

bool SettingsBackend::contains(const QString& key) { return settings().contains(kSection + QLatin1Char('/') + key); }

void SettingsBackend::sync() {
    if (settings_)
        settings_->sync();
}

void SettingsBackend::useFile(const QString& iniPath) {
    if (settings_)
        settings_->sync();
    settings_.reset();
    iniPath_ = iniPath;
}

QString SettingsBackend::fileName() const {
    return settings_ ? settings_->fileName() : iniPath_;
}

} // namespace platform
