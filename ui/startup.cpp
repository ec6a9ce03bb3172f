// Start-up steps around the application object: the display check and the program's defaults.
#include "ui/startup.h"

#include "platform/appearance.h"
#include "platform/display_check.h"
#include "platform/program_facts.h"
#include "platform/startup_feedback.h"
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
    platform::KeepStartupId();
    return platform::DisplayAvailable();
}

void EndDisplayCheck() {
    platform::EndDisplayCheck();
}

namespace {

QImage readProgramIcon() {
    QImageReader reader(QLatin1String(program::kIconPath), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The icon as the start-up's other thread reads it; not valid when nothing reads it there.
std::shared_future<QImage>& iconBeingRead() {
    static std::shared_future<QImage> icon;
    return icon;
}

} // namespace

void InstallApplicationDefaults(QApplication& app) {
    QApplication::setApplicationName(QLatin1String(program::kName));
    QApplication::setOrganizationName(QLatin1String(program::kName));
    QApplication::setApplicationVersion(QLatin1String(program::kVersion));
    QGuiApplication::setDesktopFileName(
        QLatin1String(program::kApplicationId)); // the installed desktop entry
    platform::InstallQtDesktop();
    platform::InstallQtJapaneseTranslation(app);
    platform::InstallFontSubstitutions();
}

void InstallProgramIcon() {
    QApplication::setWindowIcon(ProgramIcon());
}

BackgroundStartup::BackgroundStartup() {
    platform::ProgramInstance().beginAcquire();
    std::promise<QImage> icon;
    iconBeingRead() = icon.get_future().share();
    imagePlugins_ = std::async(std::launch::async, [icon = std::move(icon)]() mutable {
        // The program's icon first: the main window asks for it once it is built. Reading it
        // here also takes the look through the plugin folders, which any image read starts with,
        // off the main thread.
        icon.set_value(readProgramIcon());
        // Every image format plugin there is, loaded and asked what it reads (Qt keeps them
        // loaded, for the main thread): what Qt does at the first icon read without a named
        // format.
        QImageReader::supportedImageFormats();
    });
}

BackgroundStartup::~BackgroundStartup() {
    if (imagePlugins_.valid())
        imagePlugins_.wait();
}

QIcon ProgramIcon() {
    // Decoded once, on the start-up's other thread when it runs (the main window is built
    // meanwhile), else here.
    static const QImage image = [] {
        const std::shared_future<QImage>& reading = iconBeingRead();
        return reading.valid() ? reading.get() : readProgramIcon();
    }();
    return QIcon(QPixmap::fromImage(image));
}
