// The atomic writer that file channel 1's output and the settings file share: what a write killed
// before its rename leaves behind (a file of our short name, or nothing), and which files a write
// removes from its folder: leftovers of ours, and nothing else (no other name, no link, folder or
// named pipe of our name, no file a running write holds, in this process or another one).
#include "platform/atomic_file.h"
#include "platform/file_channel.h"
#include "platform/settings_backend.h"
#include "support/as_user.h"
#include "support/test_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::AtomicFile;

namespace {

const QByteArray kOld = "old\r\n";
const QByteArray kNew = "/music/new.mp3\r\n/music/also new.mp3\r\n";

// The two writers, each writing kNew (the settings store as the ExText value) to its file in
// `folder`; true when the write landed.
QString targetOf(const QString& writer, const QString& folder) {
    return folder + (writer == QLatin1String("settings") ? QStringLiteral("/Lystrel.ini")
                                                         : QStringLiteral("/list.m3u"));
}
bool writeThrough(const QString& writer, const QString& folder) {
    const QString target = targetOf(writer, folder);
    if (writer == QLatin1String("settings")) {
        platform::SettingsBackend store;
        store.useFile(target);
        store.write(QStringLiteral("ExText"), QString::fromUtf8(kNew));
        return store.sync();
    }
    platform::FileChannel channel;
    AtomicFile* const output = channel.OpenForOutput(target);
    return output && output->Write(kNew) && channel.Close();
}

// The names in the folder that a temporary file takes.
QStringList temporaryNamesIn(const QString& folder) {
    QStringList names;
    for (const QString& name : testfiles::NamesIn(folder))
        if (AtomicFile::IsTemporaryName(QFile::encodeName(name)))
            names << name;
    return names;
}

AtomicFile::Step g_killAt = AtomicFile::Step::Created;
void killAtStep(AtomicFile::Step step) {
    if (step == g_killAt)
        ::raise(SIGKILL);
}

// A write paused before its rename, in a child process: it says so on one pipe and goes on when
// a byte comes on the other.
int g_pausedSays = -1, g_pausedWaits = -1;
void pauseBeforeRename(AtomicFile::Step step) {
    if (step != AtomicFile::Step::BeforeRename)
        return;
    char byte = 'p';
    (void)!::write(g_pausedSays, &byte, 1);
    (void)!::read(g_pausedWaits, &byte, 1);
}

// Runs `act` in a forked child; true when the child was killed by SIGKILL.
template <typename Act> bool killedInChild(Act act) {
    const pid_t child = ::fork();
    if (child == 0) {
        act();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        AtomicFile::SetStepHook(nullptr);
        AtomicFile::SetUnnamedFilesAllowed(true);
    }

    // A write killed before its rename leaves the old file whole. With an unnamed temporary file
    // only a kill after it was linked leaves a file; with a named one (a file system without
    // O_TMPFILE) any kill does. What is left has our name and is removed by the next write there.
    void killedWrite_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<int>("stepNumber"); // an AtomicFile::Step
        QTest::addColumn<bool>("leavesAFile");
        for (const char* writer : {"channel", "settings"}) {
            const auto row = [&](const char* name, bool unnamed, AtomicFile::Step step, bool leaves) {
                QTest::newRow(QByteArray(writer).append(": ").append(name).constData())
                    << QString::fromLatin1(writer) << unnamed << int(step) << leaves;
            };
            row("unnamed file, killed before it is written", true, AtomicFile::Step::Created, false);
            row("unnamed file, killed between the link and the rename", true, AtomicFile::Step::BeforeRename,
                true);
            row("named file, killed before it is written", false, AtomicFile::Step::Created, true);
            row("named file, killed before the rename", false, AtomicFile::Step::BeforeRename, true);
        }
    }
    void killedWrite() {
        QFETCH(QString, writer);
        QFETCH(bool, unnamed);
        QFETCH(int, stepNumber);
        const auto step = AtomicFile::Step(stepNumber);
        QFETCH(bool, leavesAFile);
        QTemporaryDir dir;
        const QString target = targetOf(writer, dir.path());
        QVERIFY(testfiles::WriteAll(target, kOld));
        const QString targetName = QFileInfo(target).fileName();

        AtomicFile::SetUnnamedFilesAllowed(unnamed);
        g_killAt = step;
        QVERIFY2(killedInChild([&] {
                     AtomicFile::SetStepHook(killAtStep);
                     writeThrough(writer, dir.path());
                 }),
                 "the write was not killed");

        QCOMPARE(testfiles::ReadAll(target), kOld);
        const QStringList left = temporaryNamesIn(dir.path());
        QCOMPARE(left.size(), leavesAFile ? 1 : 0);
        QCOMPARE(testfiles::NamesIn(dir.path()).size(), left.size() + 1); // nothing else
        if (leavesAFile && step == AtomicFile::Step::Created)
            QCOMPARE(QFileInfo(dir.filePath(left.first())).size(), 0);
        if (leavesAFile && step == AtomicFile::Step::BeforeRename) // the whole new file
            QVERIFY(testfiles::ReadAll(dir.filePath(left.first()))
                        .contains(writer == QLatin1String("settings") ? QByteArray("ExText") : kNew));

        QVERIFY(writeThrough(writer, dir.path()));
        QCOMPARE(testfiles::NamesIn(dir.path()), QStringList{targetName});
    }

    // What lies in the folder under (or near) our temporary names, and whether a write of either
    // writer there removes it. Nothing it keeps is changed, and the write lands.
    void leftoversOnly_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        struct Row {
            const char* description;
            const char* what;
            const char* name;
            bool removed;
        };
        const Row rows[] = {
            {"our leftover", "file", ".Lystrel-Ab3dE9", true},
            {"our leftover, empty", "empty", ".Lystrel-000000", true},
            {"five random characters", "file", ".Lystrel-Ab3dE", false},
            {"seven random characters", "file", ".Lystrel-Ab3dE9x", false},
            {"no dot", "file", "Lystrel-Ab3dE9", false},
            {"another case", "file", ".lystrel-Ab3dE9", false},
            {"another character", "file", ".Lystrel-Ab3_E9", false},
            {"a name of the target's with a suffix", "file", "list.m3u.Ab3dE9", false},
            {"link to a file", "link", ".Lystrel-Ab3dE9", false},
            {"dangling link", "dangling", ".Lystrel-Ab3dE9", false},
            {"folder", "folder", ".Lystrel-Ab3dE9", false},
            {"named pipe", "fifo", ".Lystrel-Ab3dE9", false},
            {"a write of this process, open", "openHere", "", false},
            {"a write of another process, named file, paused before its rename", "pausedNamed", "", false},
            {"a write of another process, paused between the link and the rename", "pausedUnnamed", "",
             false},
        };
        for (const char* writer : {"channel", "settings"})
            for (const Row& row : rows)
                QTest::newRow(QByteArray(writer).append(": ").append(row.description).constData())
                    << QString::fromLatin1(writer) << QString::fromLatin1(row.what)
                    << QString::fromLatin1(row.name) << row.removed;
    }
    void leftoversOnly() {
        QFETCH(QString, writer);
        QFETCH(QString, what);
        QFETCH(QString, name);
        QFETCH(bool, removed);
        QTemporaryDir dir, elsewhere;
        const QString path = dir.filePath(name);
        const QString pointed = elsewhere.filePath(QStringLiteral("kept.m3u"));
        const QString other = dir.filePath(QStringLiteral("other.m3u")); // what a running write makes
        QVERIFY(testfiles::WriteAll(pointed, kOld));
        AtomicFile here;
        pid_t paused = -1;
        int says[2] = {-1, -1}, waits[2] = {-1, -1};
        if (what == QLatin1String("file")) {
            QVERIFY(testfiles::WriteAll(path, kOld));
        } else if (what == QLatin1String("empty")) {
            QVERIFY(testfiles::WriteAll(path, QByteArray()));
        } else if (what == QLatin1String("link")) {
            QVERIFY(QFile::link(pointed, path));
        } else if (what == QLatin1String("dangling")) {
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone")), path));
        } else if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(testfiles::WriteAll(path + QStringLiteral("/inside"), kOld));
        } else if (what == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == QLatin1String("openHere")) {
            AtomicFile::SetUnnamedFilesAllowed(false);
            QVERIFY(here.Open(other));
            QVERIFY(here.Write(kOld));
            AtomicFile::SetUnnamedFilesAllowed(true);
        } else { // paused in another process
            QVERIFY(::pipe(says) == 0 && ::pipe(waits) == 0);
            paused = ::fork();
            if (paused == 0) {
                g_pausedSays = says[1];
                g_pausedWaits = waits[0];
                AtomicFile::SetUnnamedFilesAllowed(what == QLatin1String("pausedUnnamed"));
                AtomicFile::SetStepHook(pauseBeforeRename);
                AtomicFile file;
                ::_exit(file.Open(other) && file.Write(kOld) && file.Commit() ? 0 : 1);
            }
            char byte = 0;
            QCOMPARE(::read(says[0], &byte, 1), ssize_t(1));
        }
        const QStringList before = testfiles::NamesIn(dir.path());

        QElapsedTimer clock;
        clock.start();
        const bool written = writeThrough(writer, dir.path());
        const qint64 took = clock.elapsed();
        QStringList after = testfiles::NamesIn(dir.path());
        if (paused > 0) {
            (void)!::write(waits[1], "g", 1);
            int status = 0;
            ::waitpid(paused, &status, 0);
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the paused write did not land");
            for (const int fd : {says[0], says[1], waits[0], waits[1]})
                ::close(fd);
        }
        if (what == QLatin1String("openHere"))
            QVERIFY2(here.Commit(), qPrintable(here.errorString()));

        QVERIFY(written);
        QVERIFY2(took < 5000, "the write did not end at once");
        after.removeOne(QFileInfo(targetOf(writer, dir.path())).fileName());
        QStringList expected = before;
        if (removed)
            expected.removeOne(name);
        QCOMPARE(after, expected);
        if (!name.isEmpty() && !removed && (what == QLatin1String("file") || what == QLatin1String("link")))
            QCOMPARE(testfiles::ReadAll(path), kOld);
        QCOMPARE(testfiles::ReadAll(pointed), kOld);
        if (what == QLatin1String("folder"))
            QCOMPARE(testfiles::NamesIn(path), QStringList{QStringLiteral("inside")});
        if (paused > 0 || what == QLatin1String("openHere")) {
            QCOMPARE(testfiles::ReadAll(other), kOld);
            QCOMPARE(temporaryNamesIn(dir.path()), QStringList());
        }
    }
    // Another user's file replaced by a user who may write it (through its group's rights or
    // everybody's) in a folder of their own: the new file is the writer's (a user cannot give a
    // file away), keeps the old group where the writer may give it, and lets nobody do more than
    // before: a group that stays the writer's gets only what everybody had.
    void anotherUsersFileReplaced_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("newMode");
        QTest::newRow("written through its group, the writer's") << 65534 << 0664 << 0664;
        QTest::newRow("written through everybody's rights") << 0 << 0666 << 0666;
        QTest::newRow("its group may read, everybody only write") << 0 << 0642 << 0602;
    }
    void anotherUsersFileReplaced() {
        QFETCH(int, group);
        QFETCH(int, mode);
        QFETCH(int, newMode);
        if (!testfiles::RunningAsRoot())
            QSKIP("another user's file can only be made by root");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(testfiles::WriteAll(path, "old\n"));
        QCOMPARE(::chown(name.constData(), 0, gid_t(group)), 0);
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        QVERIFY(asuser::Own(dir.path()));
        QString error;
        const std::optional<QByteArray> saved = asuser::Run(
            [&] {
                AtomicFile file;
                const bool ok = file.Open(path) && file.Write("new\n") && file.Commit();
                return QByteArray(ok ? "saved" : "failed: ") + file.errorString().toUtf8();
            },
            &error);
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(*saved, QByteArray("saved"));
        QCOMPARE(testfiles::ReadAll(path), QByteArray("new\n"));
        struct stat st {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(int(st.st_uid), asuser::Uid());
        QCOMPARE(int(st.st_gid), asuser::Gid());
        QCOMPARE(int(st.st_mode & 07777), newMode);
    }
};

LYSTREL_CORE_TEST_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
