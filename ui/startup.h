// What runs before and right after the application object is built.
#pragma once

class QApplication;

// The Wayland rule and the display check; false (after one line on stderr) when there is no
// display to open windows on.
bool PrepareEnvironment();
// Qt's Japanese translation, the font substitutions and the program icon.
void InstallApplicationDefaults(QApplication& app);
