// Lystrel: builds the application object and the main window.
#include "ui/main_window.h"
#include "ui/startup.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (!PrepareEnvironment())
        return 1;
    QApplication app(argc, argv);
    const BackgroundStartup background;
    EndDisplayCheck();
    InstallApplicationDefaults(app);
    Main window;
    InstallProgramIcon();
    window.Form_Load();
    return app.exec();
}
