// Faults of the single-instance lock, with the real program: whatever a crashed instance or
// anything else left in the runtime folder, the next start runs; a running instance still
// keeps a second one out.
//
// Each row starts the built lystrel (offscreen) with a runtime folder of its own. A start that
// runs takes the lock, which writes its process id into the lock file; a start that is refused
// ends at once with status 0.
#include "support/as_user.h"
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
#include <vector>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs: the lock file names the process. Ends: it stopped first. StillRunning: neither by the
// deadline (running without a lock file, or too slow to tell).
enum class Outcome { Runs, Ends, StillRunning };

QString programPath() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/lystrel"));
}

class Instance {
  public:
    // runtimeDir: the XDG_RUNTIME_DIR of the start, unset when empty; lockPath: where the lock
    // is expected (in the runtime folder unless given); asUser: the program runs as the
    // unprivileged user of asuser::Uid().
    Instance(const QString& runtimeDir, const QString& home, const QString& lockPath = QString(),
             bool asUser = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        if (runtimeDir.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(home);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        lockPath_ = lockPath.isEmpty() ? runtimeDir + QStringLiteral("/Lystrel.lock") : lockPath;
        if (asUser && ::geteuid() == 0)
            process_.setChildProcessModifier([] {
                // Groups first, then the group, then the user: the last step gives up the rest.
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(asuser::Gid())) != 0 ||
                    ::setuid(uid_t(asuser::Uid())) != 0)
                    ::_exit(127);
            });
        process_.start(programPath(), {});
    }
    // What the program printed on stderr so far.
    QByteArray Errors() { return process_.readAllStandardError(); }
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

// Hides the machine id from this process and the instances it starts, as on a minimal system
// that has none: in the test's own mount namespace (see ScratchMount), an empty file is bound
// over each machine-id file there is.
struct MachineIdHidden {
    explicit MachineIdHidden(const QString& scratchFolder)
        : mount(scratchFolder + QStringLiteral("/empty"), "size=16k") {
        if (!mount.mounted()) {
            error = mount.error();
            return;
        }
        const QString empty = mount.path(QStringLiteral("machine-id"));
        testfiles::WriteAll(empty, QByteArray());
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            if (!QFileInfo::exists(QString::fromLatin1(path)))
                continue;
            if (::mount(QFile::encodeName(empty).constData(), path, nullptr, MS_BIND, nullptr) != 0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            bound.push_back(path);
        }
        if (!QSysInfo::machineUniqueId().isEmpty())
            error = QStringLiteral("a machine id is still visible");
    }
    ~MachineIdHidden() {
        for (const char* path : bound)
            ::umount2(path, MNT_DETACH);
    }
    ScratchMount mount;
    std::vector<const char*> bound;
    QString error;
};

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
        QTest::newRow("killed instance, host renamed since, no machine id") << "other-host-no-machine-id";
    }
    // A lock file that no running instance holds never keeps the program from starting.
    void leftBehindLock() {
        QFETCH(QString, left);
        QTemporaryDir home, runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString lockPath = runtime.path() + QStringLiteral("/Lystrel.lock");
        std::unique_ptr<MachineIdHidden> hidden;
        if (left.endsWith(QLatin1String("no-machine-id"))) {
            hidden = std::make_unique<MachineIdHidden>(home.path());
            if (!hidden->error.isEmpty())
                QSKIP(qPrintable(QStringLiteral("the machine id cannot be hidden here: ") + hidden->error));
        }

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
        } else if (left.startsWith(QLatin1String("other-host"))) {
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

    // A runtime folder that takes no lock file is passed over for the next place of the rule,
    // /run/user/<uid> or else the cache folder, by every start alike: the first start runs with
    // its lock there, and a second one ends. The test gets /run of its own (a tmpfs in its mount
    // namespace). As the unprivileged user, the runtime folder is theirs (mode 0700), as a
    // session makes it.
    void placeThatTakesNoLock_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("runUser"); // /run/user/<uid> is a private folder
        QTest::addColumn<bool>("asUser");
        struct Row {
            const char* name;
            const char* fault;
        };
        const Row rows[] = {
            {"read-only runtime folder", "readOnly"},
            {"read-only runtime folder with a killed instance's lock", "readOnlyStale"},
            {"folder named Lystrel.lock in the runtime folder", "folderNamedLikeTheLock"},
            {"full runtime folder", "full"},
        };
        for (const bool asUser : {false, true})
            for (const bool runUser : {true, false})
                for (const Row& row : rows)
                    QTest::newRow(QByteArray(row.name)
                                      .append(runUser ? ", /run/user there" : ", no /run/user")
                                      .append(asUser ? ", as a user" : "")
                                      .constData())
                        << QString::fromLatin1(row.fault) << runUser << asUser;
    }
    void placeThatTakesNoLock() {
        QFETCH(QString, fault);
        QFETCH(bool, runUser);
        QFETCH(bool, asUser);
        ScratchMount run(QStringLiteral("/run"), "size=1m,mode=0755");
        if (!run.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted on /run here: ") + run.error()));
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const int uid = asUser ? asuser::Uid() : int(::geteuid());
        const QString home = scratch.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        if (asUser) {
            QVERIFY(asuser::Own(scratch.path()));
            QVERIFY(asuser::Own(home));
        }
        const QByteArray owner = QStringLiteral(",uid=%1,gid=%2")
                                     .arg(uid)
                                     .arg(asUser ? asuser::Gid() : int(::getegid()))
                                     .toLatin1();
        ScratchMount runtime(scratch.filePath(QStringLiteral("runtime")),
                             (fault == QLatin1String("full") ? "size=16k,mode=0700" : "size=64k,mode=0700") +
                                 owner);
        QVERIFY2(runtime.mounted(), qPrintable(runtime.error()));
        const QString runtimeLock = runtime.path(QStringLiteral("Lystrel.lock"));
        if (fault == QLatin1String("readOnlyStale"))
            QVERIFY(testfiles::WriteAll(runtimeLock, "999999999\nlystrel\nsome-host\n"));
        if (fault == QLatin1String("folderNamedLikeTheLock"))
            QVERIFY(QDir().mkpath(runtimeLock));
        if (fault.startsWith(QLatin1String("readOnly"))) {
            if (fault == QLatin1String("readOnlyStale")) {
                QFile lock(runtimeLock);
                QVERIFY(lock.open(QIODevice::ReadWrite));
                QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                         QFileDevice::FileModificationTime));
            }
            QVERIFY(runtime.MakeReadOnly());
        }
        if (fault == QLatin1String("full"))
            QVERIFY(runtime.Fill());
        const QString runUserDir = QStringLiteral("/run/user/%1").arg(uid);
        if (runUser) {
            QVERIFY(QDir().mkpath(runUserDir));
            QCOMPARE(::chmod(QFile::encodeName(runUserDir).constData(), 0700), 0);
            if (asUser)
                QVERIFY(asuser::Own(runUserDir));
        }
        const QString lockPath = runUser ? runUserDir + QStringLiteral("/Lystrel.lock")
                                         : home + QStringLiteral("/.cache/Lystrel/Lystrel.lock");
        const QStringList runtimeBefore = testfiles::NamesIn(runtime.root());

        Instance first(runtime.root(), home, lockPath, asUser);
        QCOMPARE(first.WaitForOutcome(), Outcome::Runs);
        Instance second(runtime.root(), home, lockPath, asUser);
        QCOMPARE(second.WaitForOutcome(), Outcome::Ends);
        QCOMPARE(second.ExitCode(), 0);
        QCOMPARE(testfiles::ReadAll(lockPath).split('\n').value(0), QByteArray::number(first.Pid()));
        QCOMPARE(testfiles::NamesIn(runtime.root()), runtimeBefore);
        first.Kill();
    }

    // Where no place of the rule takes a lock file (the runtime folder and the cache folder
    // read-only, no /run/user), the program starts all the same rather than never.
    void noPlaceTakesALock() {
        ScratchMount run(QStringLiteral("/run"), "size=1m,mode=0755");
        if (!run.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted on /run here: ") + run.error()));
        QTemporaryDir scratch;
        ScratchMount home(scratch.filePath(QStringLiteral("home")), "size=256k,mode=0700");
        ScratchMount runtime(scratch.filePath(QStringLiteral("runtime")), "size=64k,mode=0700");
        QVERIFY(home.mounted() && runtime.mounted());
        QVERIFY(runtime.MakeReadOnly());
        QVERIFY(home.MakeReadOnly());
        Instance instance(runtime.root(), home.root(),
                          home.path(QStringLiteral(".cache/Lystrel/Lystrel.lock")));
        QCOMPARE(instance.WaitForOutcome(3000), Outcome::StillRunning);
        QCOMPARE(testfiles::NamesIn(runtime.root()), QStringList());
        QCOMPARE(testfiles::NamesIn(home.root()), QStringList());
        instance.Kill();
    }

    // Where the lock lives: the runtime folder when it is the user's own with mode 0700, else
    // /run/user/<uid> when that is such a folder, else the user's cache folder; never /tmp. The
    // test gets /run and /tmp of its own (tmpfs in its mount namespace).
    void lockPlace_data() {
        QTest::addColumn<QString>("runtime");  // private, open (0755), foreign (another owner), unset
        QTest::addColumn<QString>("runUser");  // private, open, none: /run/user/<uid>
        QTest::addColumn<QString>("expected"); // runtime, run, cache
        QTest::newRow("runtime folder") << "private"
                                        << "private"
                                        << "runtime";
        QTest::newRow("runtime folder open to others") << "open"
                                                       << "private"
                                                       << "run";
        QTest::newRow("runtime folder of another user") << "foreign"
                                                        << "private"
                                                        << "run";
        QTest::newRow("no runtime variable") << "unset"
                                             << "private"
                                             << "run";
        QTest::newRow("no runtime variable, no /run/user") << "unset"
                                                           << "none"
                                                           << "cache";
        QTest::newRow("no runtime variable, /run/user open") << "unset"
                                                             << "open"
                                                             << "cache";
        QTest::newRow("runtime folder open, no /run/user") << "open"
                                                           << "none"
                                                           << "cache";
    }
    void lockPlace() {
        QFETCH(QString, runtime);
        QFETCH(QString, runUser);
        QFETCH(QString, expected);
        ScratchMount run(QStringLiteral("/run"), "size=1m,mode=0755");
        if (!run.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted on /run here: ") + run.error()));
        // /tmp stays the real one: the program under test may be built below it.
        const QString sharedTmpLock = QStringLiteral("/tmp/Lystrel.lock");
        const bool sharedTmpLockBefore = QFileInfo::exists(sharedTmpLock);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString home = scratch.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        const QString runUserDir = QStringLiteral("/run/user/%1").arg(::geteuid());
        if (runUser != QLatin1String("none")) {
            QVERIFY(QDir().mkpath(runUserDir));
            QCOMPARE(::chmod(QFile::encodeName(runUserDir).constData(),
                             runUser == QLatin1String("open") ? 0755 : 0700),
                     0);
        }
        QString runtimeDir;
        if (runtime != QLatin1String("unset")) {
            runtimeDir = scratch.filePath(QStringLiteral("runtime"));
            QVERIFY(QDir().mkpath(runtimeDir));
            QCOMPARE(::chmod(QFile::encodeName(runtimeDir).constData(),
                             runtime == QLatin1String("open") ? 0755 : 0700),
                     0);
            if (runtime == QLatin1String("foreign"))
                QCOMPARE(::chown(QFile::encodeName(runtimeDir).constData(), 65534, 65534), 0);
        }
        const QString lockPath =
            expected == QLatin1String("runtime") ? runtimeDir + QStringLiteral("/Lystrel.lock")
            : expected == QLatin1String("run")   ? runUserDir + QStringLiteral("/Lystrel.lock")
                                                 : home + QStringLiteral("/.cache/Lystrel/Lystrel.lock");
        Instance instance(runtimeDir, home, lockPath);
        QCOMPARE(instance.WaitForOutcome(), Outcome::Runs);
        if (!sharedTmpLockBefore)
            QVERIFY(!QFileInfo::exists(sharedTmpLock));
        if (expected == QLatin1String("cache")) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(home + QStringLiteral("/.cache/Lystrel")).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
        // Qt says nothing about the missing or unusable runtime folder.
        QVERIFY2(!instance.Errors().contains("XDG_RUNTIME_DIR"), "a warning about XDG_RUNTIME_DIR");
        instance.Kill();
    }

    // A start with the runtime variable and one without it (su, ssh) find the same lock, in
    // /run/user/<uid>: the second one ends.
    void sameLockWithAndWithoutRuntimeVariable_data() {
        QTest::addColumn<bool>("firstHasVariable");
        QTest::newRow("first with the variable") << true;
        QTest::newRow("first without it") << false;
    }
    void sameLockWithAndWithoutRuntimeVariable() {
        QFETCH(bool, firstHasVariable);
        ScratchMount run(QStringLiteral("/run"), "size=1m,mode=0755");
        if (!run.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted on /run here: ") + run.error()));
        QTemporaryDir home;
        const QString runUserDir = QStringLiteral("/run/user/%1").arg(::geteuid());
        QVERIFY(QDir().mkpath(runUserDir));
        QCOMPARE(::chmod(QFile::encodeName(runUserDir).constData(), 0700), 0);
        const QString lockPath = runUserDir + QStringLiteral("/Lystrel.lock");
        Instance first(firstHasVariable ? runUserDir : QString(), home.path(), lockPath);
        QCOMPARE(first.WaitForOutcome(), Outcome::Runs);
        Instance second(firstHasVariable ? QString() : runUserDir, home.path(), lockPath);
        QCOMPARE(second.WaitForOutcome(), Outcome::Ends);
        QCOMPARE(second.ExitCode(), 0);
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
