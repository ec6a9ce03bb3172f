// Facts about the program and the machine: folder, version, screen, twips, single instance.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

// The folder that holds the executable.
QString ProgramFolder();

struct Version {
    int major;
    int minor;
    int revision;
};
Version ProgramVersion();

// Twips: 1440 to the logical inch of the primary screen.
double PixelsPerTwipX();
double PixelsPerTwipY();
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(int pixels);
double PixelsToTwipsY(int pixels);
QSize TwipsToPixels(double width, double height);

// The primary screen's whole size (not only its available area), in twips.
double ScreenWidthTwips();
double ScreenHeightTwips();

// Tests replace the primary screen's size (in pixels); an empty size goes back to the real screen.
void SetScreenSizeOverride(QSize pixels);

// The per-user single-instance lock. tryAcquire() is true when no other instance holds it;
// the lock is held until the object is destroyed or the process ends. A lock left behind by
// a process that no longer runs, or that is not this program, does not count. The lock lives in
// a private folder of the user's on this machine: $XDG_RUNTIME_DIR when it is a folder owned by
// the user with mode 0700, else /run/user/<uid> when it is such a folder, else
// $XDG_CACHE_HOME/Lystrel (made with mode 0700); never a folder other users can write.
class SingleInstance {
  public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool tryAcquire();
    static QString lockFilePath();
    static QString lockFolder();

  private:
    static bool holderRuns(qint64 pid);

  private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace platform
