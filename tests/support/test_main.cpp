// The set-up of a test program with windows: what the program installs at start-up.
#include "test_main.h"

#include "ui/startup.h"

#include <QApplication>

namespace testenv {

void PrepareApplication() {
    InstallApplicationDefaults(*qApp);
    InstallProgramIcon();
}

} // namespace testenv
