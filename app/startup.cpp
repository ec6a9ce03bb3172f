// Start-up steps around the application object: the display check and the program's defaults.
#include "app/startup.h"

#include "platform/appearance.h"
#include "platform/display_check.h"

#include <QApplication>
#include <QIcon>

bool PrepareEnvironment() {
    platform::SilenceRuntimeFolderWarning();
    platform::PreferXWaylandOnWayland();
    return platform::DisplayAvailable();
}

void InstallApplicationDefaults(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Lystrel"));
    QApplication::setOrganizationName(QStringLiteral("Lystrel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Lystrel")); // the installed desktop entry
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lystrel/icon/lystrel-32.png")));
    platform::InstallQtJapaneseTranslation(app);
    platform::InstallFontSubstitutions();
}
