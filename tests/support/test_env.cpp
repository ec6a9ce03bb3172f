// Test process set-up: private folders, platform, settings file.
#include "test_env.h"

#include "platform/settings_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace testenv {
namespace {

std::unique_ptr<QTemporaryDir>& root() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

int settingsCounter = 0;

void makePrivate(const QString& path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

void PrepareProcess() {
    root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lystrel-test-XXXXXX"));
    const QString base = root()->path();
    const QString home = base + QStringLiteral("/home");
    const char* names[][2] = {{"HOME", "/home"},
                              {"XDG_CONFIG_HOME", "/home/.config"},
                              {"XDG_DATA_HOME", "/home/.local/share"},
                              {"XDG_CACHE_HOME", "/home/.cache"},
                              {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& name : names) {
        const QString path = base + QString::fromLatin1(name[1]);
        makePrivate(path);
        qputenv(name[0], QFile::encodeName(path));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(home);
}

QString Home() {
    return root()->path() + QStringLiteral("/home");
}

QString FreshSettingsPath() {
    const QString path = root()->path() + QStringLiteral("/settings-%1.ini").arg(++settingsCounter);
    QFile::remove(path);
    return path;
}

QString FreshSettingsFile(platform::SettingsBackend& store) {
    const QString path = FreshSettingsPath();
    store.useFile(path);
    return path;
}

} // namespace testenv
