#include "app/startup.h"

#include "platform/appearance.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

bool PrepareEnvironment() {
#if defined(Q_OS_LINUX) || defined(Q_OS_UNIX)
#ifndef Q_OS_MACOS
    // A Wayland client can neither place its windows nor keep them on top: prefer XWayland.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    const bool needsDisplay = platformName.isEmpty() || platformName.startsWith("xcb") ||
                              platformName.startsWith("wayland");
    if (needsDisplay && !qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) {
        std::fputs("lystrel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "Lystrel needs a graphical desktop.\n",
                   stderr);
        return false;
    }
#endif
#endif
    return true;
}

void InstallApplicationDefaults(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Lystrel"));
    QApplication::setOrganizationName(QStringLiteral("Lystrel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lystrel/icon/lystrel-32.png")));
    platform::InstallQtJapaneseTranslation(app);
    platform::InstallFontSubstitutions();
}
