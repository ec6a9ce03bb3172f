// QSettings behind the settings store. On Windows the native registry keeps the place where the
// original program's store kept its values; elsewhere an INI file in the user's config folder.
#include "platform/settings_backend.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace platform {

namespace {
const QString kSection = QStringLiteral("Propaty");
}

SettingsBackend& SettingsBackend::instance() {
    static SettingsBackend backend;
    return backend;
}

SettingsBackend::SettingsBackend() = default;
SettingsBackend::~SettingsBackend() = default;

QSettings& SettingsBackend::settings() {
    if (!settings_) {
        if (!iniPath_.isEmpty()) {
            settings_ = std::make_unique<QSettings>(iniPath_, QSettings::IniFormat);
        } else {
#ifdef Q_OS_WIN
            settings_ = std::make_unique<QSettings>(
                QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Lystrel"),
                QSettings::NativeFormat);
#else
            settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                    QStringLiteral("Lystrel"), QStringLiteral("Lystrel"));
#endif
        }
    }
    return *settings_;
}

QString SettingsBackend::read(const QString& key, const QString& defaultText) {
    const QVariant value = settings().value(kSection + QLatin1Char('/') + key);
    if (!value.isValid())
        return defaultText;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SettingsBackend::write(const QString& key, const QString& text) {
    settings().setValue(kSection + QLatin1Char('/') + key, text);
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
