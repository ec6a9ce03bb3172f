// Start-up steps around the application object: the display check and the program's defaults.
#include "ui/startup.h"

#include "platform/appearance.h"
#include "platform/display_check.h"
#include "platform/widgets/qt_desktop.h"
#include "resources/program.h"

#include <QApplication>
#include <QIcon>

bool PrepareEnvironment() {
    platform::SilenceRuntimeFolderWarning();
    platform::PreferXWaylandOnWayland();
    return platform::DisplayAvailable();
}

void InstallApplicationDefaults(QApplication& app) {
    QApplication::setApplicationName(QLatin1String(program::kName));
    QApplication::setOrganizationName(QLatin1String(program::kName));
    QApplication::setApplicationVersion(QLatin1String(program::kVersion));
    QGuiApplication::setDesktopFileName(
        QLatin1String(program::kApplicationId)); // the installed desktop entry
    QApplication::setWindowIcon(QIcon(QLatin1String(program::kIconPath)));
    platform::InstallQtDesktop();
    platform::InstallQtJapaneseTranslation(app);
    platform::InstallFontSubstitutions();
}
