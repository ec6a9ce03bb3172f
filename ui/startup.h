// What runs before and right after the application object is built.
#pragma once

#include <future>

class QApplication;
class QIcon;

// The Wayland rule, the display check and the launcher's start-up id; false (after one line on
// stderr) when there is no display to open windows on.
bool PrepareEnvironment();
// Right after the application object: the display check lets go of its own connection.
void EndDisplayCheck();
// The program's names, Qt's Japanese translation and the font substitutions.
void InstallApplicationDefaults(QApplication& app);
// The program icon as every window's default.
void InstallProgramIcon();

// The start-up steps that wait on the disk or on the loader, run on other threads while the main
// window is built, from the application object on: taking the single-instance lock (the main
// window's load event takes its answer where it always did) and loading Qt's image format
// plugins, which Qt otherwise loads one after the other when it reads its first icon without a
// named format (the menu bar's own), to ask each whether it reads that file; before them, the
// program icon. Made once by the program, right after the application object; ends when the
// steps have.
class BackgroundStartup {
  public:
    BackgroundStartup();
    ~BackgroundStartup();
    BackgroundStartup(const BackgroundStartup&) = delete;
    BackgroundStartup& operator=(const BackgroundStartup&) = delete;

  private:
    std::future<void> imagePlugins_;
};

// The program's icon, from its resource. It is a PNG and read as one: read as a file of unnamed
// format, Qt would load every image format plugin to ask each whether it reads it.
QIcon ProgramIcon();
