// Program facts: twips, version, the single-instance lock and the end of the program.
#include "core/shared.h"
#include "platform/desktop.h"
#include "platform/program_facts.h"
#include "platform/settings_backend.h"
#include "support/fake_desktop.h"
#include "support/lock_holder.h"
#include "support/test_main.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

class TestProgramFacts : public QObject {
    Q_OBJECT
  private slots:
    void twipsAtQtDefaultDpi_data() {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one pixel") << 15.0 << 1;
        QTest::newRow("client width") << 4335.0 << 289;
        QTest::newRow("client height") << 4455.0 << 297;
        QTest::newRow("rounds half up") << 22.5 << 2;
        QTest::newRow("below half") << 22.0 << 1;
        QTest::newRow("left of a 1024 screen") << 4800.0 << 320;
        QTest::newRow("zero") << 0.0 << 0;
    }
    void twipsAtQtDefaultDpi() {
        QFETCH(double, twips);
        QFETCH(int, pixels);
        QCOMPARE(platform::PixelsPerTwipX(), 96.0 / 1440.0); // Qt's logical DPI on these platforms
        QCOMPARE(platform::TwipsToPixelsX(twips), pixels);
        QCOMPARE(platform::TwipsToPixelsY(twips), pixels);
    }

    void screenInTwips() {
        platform::SetScreenSizeOverride(QSize(1024, 768));
        QCOMPARE(platform::ScreenWidthTwips(), 15360.0);
        QCOMPARE(platform::ScreenHeightTwips(), 11520.0);
        platform::SetScreenSizeOverride(QSize());
        QCOMPARE(platform::ScreenWidthTwips(), 800 * 15.0); // the offscreen platform's screen
    }

    void version() {
        const platform::Version v = platform::ProgramVersion();
        QCOMPARE(v.major, 1);
        QCOMPARE(v.minor, 0);
        QCOMPARE(v.revision, 0);
    }

    void lockHeldAndReleased() {
        {
            platform::SingleInstance first;
            QVERIFY(first.tryAcquire());
            QVERIFY(first.tryAcquire()); // asking again while holding it
            platform::SingleInstance second;
            QVERIFY(!second.tryAcquire());
        }
        platform::SingleInstance afterwards;
        QVERIFY(afterwards.tryAcquire());
        QVERIFY(afterwards.lockFilePath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    }

#ifdef Q_OS_UNIX
    // Started on another thread, the attempt gives the same answers: refused while a running
    // holder has the lock (recognised by its executable's name), taken and held once it ended.
    void lockTakenOnAnotherThread() {
        LockHolderProcess holder;
        QVERIFY(holder.start());
        {
            platform::SingleInstance whileRunning;
            whileRunning.beginAcquire();
            QVERIFY(!whileRunning.tryAcquire());
        }
        holder.kill();
        platform::SingleInstance next;
        next.beginAcquire();
        QVERIFY(next.tryAcquire());
        QVERIFY(next.tryAcquire());
        platform::SingleInstance another;
        another.beginAcquire();
        QVERIFY(!another.tryAcquire());
    }

    // A holder that is killed leaves its lock file behind; the next start runs all the same.
    void lockLeftByKilledProcess() {
        LockHolderProcess holder;
        QVERIFY(holder.start());
        QString lockFile;
        {
            platform::SingleInstance whileRunning;
            QVERIFY(!whileRunning.tryAcquire());
            lockFile = whileRunning.lockFilePath();
        }
        holder.kill();
        QVERIFY(QFile::exists(lockFile));
        platform::SingleInstance next;
        QVERIFY(next.tryAcquire());
    }

    // The real end: the store reaches the disk, then the process stops at once with status 0
    // (no destructor or close handler of the ended process runs).
    void realEndFlushesTheStoreAndExits() {
        SharedState shared;
        const QString ini = testenv::FreshSettingsFile(shared.settings);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            shared.settings.write(QStringLiteral("DelDir"), QStringLiteral("0"));
            shared.EndProgram();
            ::_exit(99); // not reached when the end works
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QSettings written(ini, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("Propaty/DelDir")).toString(), QStringLiteral("0"));
    }
#endif

    // In tests the end is recorded and the call returns.
    void recordedEnd() {
        FakeDesktop fake;
        platform::EndProgram();
        QCOMPARE(fake.ends, 1);
        QCOMPARE(fake.log, QStringList{QStringLiteral("end")});
    }
};

LYSTREL_TEST_MAIN(TestProgramFacts)
#include "tst_program_facts.moc"
