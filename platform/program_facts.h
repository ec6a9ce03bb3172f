// Facts about the program and the machine: folder, version, screen, twips, single instance.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <future>
#include <memory>
#include <vector>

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
// $XDG_CACHE_HOME/Lystrel (made with mode 0700); never a folder other users can write. A place
// where no lock file can be made (a read-only folder, a folder named like the lock file) is
// passed over for the next one.
class SingleInstance {
  public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool tryAcquire();
    // Starts the attempt of tryAcquire() on another thread and returns at once; the next
    // tryAcquire() waits for that attempt and gives its answer. Writing the lock file waits on
    // the disk, which the caller can spend on other work meanwhile. Called with the application
    // object built, at most once before that tryAcquire().
    void beginAcquire();
    // The lock file that the attempt took, or that another instance holds; empty before an
    // attempt and when no place could hold one.
    QString lockFilePath() const;

  private:
    enum class Attempt { Taken, HeldByAnother, CannotBeMade };
    struct LockFolder {
        QString path;
        bool make; // made (mode 0700) when the attempt reaches it
    };
    static std::vector<LockFolder> lockFolders();
    static void makePrivateFolder(const QString& folder);
    bool acquire(const QString& ownName);
    static Attempt tryLock(QLockFile& lock, const QString& path, const QString& ownName);
    static Attempt takeStale(QLockFile& lock);
    static bool holderRuns(qint64 pid, const QString& ownName);
    static QString ownExecutableName();

  private:
    std::unique_ptr<QLockFile> lock_;
    QString lockPath_;
    std::future<bool> pending_;
};

// The program's own instance lock, held until the process ends.
SingleInstance& ProgramInstance();

} // namespace platform
