// Start-up steps around the application object: the display check and the program's defaults.
#include "ui/startup.h"

#include "platform/appearance.h"
#include "platform/display_check.h"
#include "platform/program_facts.h"
#include "platform/widgets/qt_desktop.h"
#include "resources/program.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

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
    QApplication::setWindowIcon(ProgramIcon());
    platform::InstallQtDesktop();
    platform::InstallQtJapaneseTranslation(app);
    platform::InstallFontSubstitutions();
}

BackgroundStartup::BackgroundStartup() {
    platform::ProgramInstance().beginAcquire();
    // Every image format plugin there is, loaded and asked what it reads (Qt keeps them loaded,
    // for the main thread): what Qt does at the first icon read without a named format.
    imagePlugins_ = std::async(std::launch::async, [] { QImageReader::supportedImageFormats(); });
}

BackgroundStartup::~BackgroundStartup() {
    if (imagePlugins_.valid())
        imagePlugins_.wait();
}

QIcon ProgramIcon() {
    // Decoded once: the main window asks for it while the image format plugins load, and any
    // image read waits for them then.
    static const QImage image = [] {
        QImageReader reader(QLatin1String(program::kIconPath), "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }();
    return QIcon(QPixmap::fromImage(image));
}
