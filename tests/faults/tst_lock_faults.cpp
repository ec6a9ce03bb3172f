// Faults of the single-instance lock, with the real program: whatever a crashed instance or
// anything else left in the runtime folder, the next start runs; a running instance still
// keeps a second one out.
//
// Each row starts the built lystrel (offscreen) with a runtime folder of its own. A start that
// runs takes the lock, which writes its process id into the lock file; a start that is refused
// ends at once with status 0.
#include "support/scratch_mount.h"
#include "support/test_files.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

namespace {

// Runs: the lock file names the process. Ends: it stopped first. StillRunning: neither by the
// deadline (running without a lock file, or too slow to tell).
enum class Outcome { Runs, Ends, StillRunning };

QString programPath() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/lystrel"));
}

class Instance {
  public:
    Instance(const QString& runtimeDir, const QString& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(home);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lockPath_ = runtimeDir + QStringLiteral("/Lystrel.lock");
        process_.start(programPath(), {});
    }
    ~Instance() { Kill(); }

    Outcome WaitForOutcome(int ms = 20000) {
        if (!process_.waitForStarted(5000))
            return Outcome::StillRunning;
        const QByteArray pid = QByteArray::number(process_.processId());
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (process_.state() == QProcess::NotRunning || process_.waitForFinished(20))
                return Outcome::Ends;
            QFile lock(lockPath_);
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == pid) {
                // Taken; the start goes on (a refused start ends right after trying the lock).
                if (process_.waitForFinished(300))
                    return Outcome::Ends;
                return Outcome::Runs;
            }
        }
        return Outcome::StillRunning;
    }

    void Kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    int ExitCode() const { return process_.exitCode(); }
    qint64 Pid() const { return process_.processId(); }

  private:
    QProcess process_;
    QString lockPath_;
};

// The lock file a crashed instance leaves: start one, let it take the lock, kill it.
QByteArray lockOfKilledInstance(const QString& runtimeDir, const QString& home) {
    Instance crashed(runtimeDir, home);
    if (crashed.WaitForOutcome() != Outcome::Runs)
        return QByteArray();
    crashed.Kill();
    return testfiles::ReadAll(runtimeDir + QStringLiteral("/Lystrel.lock"));
}

QByteArray withLine(QByteArray lockFile, int line, const QByteArray& text) {
    QList<QByteArray> lines = lockFile.split('\n');
    if (line < lines.size())
        lines[line] = text;
    return lines.join('\n');
}

} // namespace

class TestLockFaults : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (!QFileInfo(programPath()).isExecutable())
            QSKIP("the lystrel program is not built beside the tests");
    }

    void leftBehindLock_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("killed instance") << "killed";
        QTest::newRow("killed instance, its pid now another program's") << "pid-reused";
        QTest::newRow("killed instance, its pid gone") << "pid-gone";
        QTest::newRow("empty lock file") << "empty";
        QTest::newRow("lock file of garbage") << "garbage";
        QTest::newRow("lock file cut off after the pid") << "pid-only";
        QTest::newRow("killed instance, host renamed since") << "other-host";
    }
    // A lock file that no running instance holds never keeps the program from starting.
    void leftBehindLock() {
        QFETCH(QString, left);
        QTemporaryDir home, runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString lockPath = runtime.path() + QStringLiteral("/Lystrel.lock");

        const QByteArray crashed = lockOfKilledInstance(runtime.path(), home.path());
        QVERIFY2(!crashed.isEmpty(), "the first instance did not start and take the lock");
        QVERIFY(QFile::exists(lockPath)); // a killed instance leaves its lock file behind

        if (left == QLatin1String("pid-reused")) {
            // This test's own process: running, but not Lystrel.
            QVERIFY(testfiles::WriteAll(
                lockPath, withLine(crashed, 0, QByteArray::number(QCoreApplication::applicationPid()))));
        } else if (left == QLatin1String("pid-gone")) {
            QProcess gone;
            gone.start(QStringLiteral("sleep"), {QStringLiteral("0.2")});
            QVERIFY(gone.waitForStarted(5000));
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished(5000));
            QVERIFY(testfiles::WriteAll(lockPath, withLine(crashed, 0, QByteArray::number(pid))));
        } else if (left == QLatin1String("empty")) {
            QVERIFY(testfiles::WriteAll(lockPath, QByteArray()));
        } else if (left == QLatin1String("garbage")) {
            QVERIFY(testfiles::WriteAll(lockPath, QByteArray("\x00\xff\xfe not a lock\n\n\n", 17)));
        } else if (left == QLatin1String("other-host")) {
            QVERIFY(testfiles::WriteAll(lockPath, withLine(crashed, 2, "renamed-host")));
        } else if (left == QLatin1String("pid-only")) {
            QVERIFY(testfiles::WriteAll(lockPath, crashed.left(crashed.indexOf('\n') + 1)));
        }

        // The crash happened a while ago.
        {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        }

        Instance next(runtime.path(), home.path());
        QCOMPARE(next.WaitForOutcome(), Outcome::Runs);
    }

    // A runtime folder that takes no lock file: the program starts all the same (it would
    // otherwise end silently at every start).
    void lockCannotBeMade() {
        QTemporaryDir home, scratch;
        ScratchMount runtime(scratch.path() + QStringLiteral("/runtime"), "size=64k,mode=0700");
        if (!runtime.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + runtime.error()));
        QVERIFY(runtime.MakeReadOnly());
        Instance instance(runtime.root(), home.path());
        QCOMPARE(instance.WaitForOutcome(3000), Outcome::StillRunning);
        QVERIFY(!QFile::exists(runtime.path(QStringLiteral("Lystrel.lock"))));
        instance.Kill();
    }

    // The control: while an instance runs, a second start ends at once, with status 0.
    void runningInstanceKeepsASecondOut() {
        QTemporaryDir home, runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Instance first(runtime.path(), home.path());
        QCOMPARE(first.WaitForOutcome(), Outcome::Runs);
        Instance second(runtime.path(), home.path());
        QCOMPARE(second.WaitForOutcome(), Outcome::Ends);
        QCOMPARE(second.ExitCode(), 0);
        // The refused start leaves the running instance's lock as it was.
        QCOMPARE(testfiles::ReadAll(runtime.path() + QStringLiteral("/Lystrel.lock")).split('\n').value(0),
                 QByteArray::number(first.Pid()));
    }
};

LYSTREL_TEST_MAIN(TestLockFaults)
#include "tst_lock_faults.moc"
