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
