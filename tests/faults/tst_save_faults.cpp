// The fault table of saving and sending, on real file systems of our own (a small tmpfs): a
// folder that cannot take the file, a full disk with lists of several sizes, no inode left for a
// new file, a target that is a folder, a named pipe, a socket or a device node, and a folder the
// user cannot write (run as an unprivileged user, since root writes everywhere). Each row runs for
// 保存 and for リスト送信. A write either lands whole or not at all: when it fails, the old target
// keeps every byte (and its kind), the message names the file and the reason the system gave, the
// list stays marked as changed, the player is not started and no temporary file is left.
// The links: リスト送信 replaces a link named "Lystrel.m3u" by the file and never writes where it
// points; 保存 writes the file a link points to. A save or send killed between the link and the
// rename of its temporary file leaves the old file and one file of our short name, which the next
// write there removes; names of up to 255 bytes save; a folder that takes no new file (/proc) is
// named as such.
#include "core/shared.h"
#include "platform/atomic_file.h"
#include "platform/file_channel.h"
#include "resources/texts.h"
#include "support/as_user.h"
#include "support/fake_desktop.h"
#include "support/main_window_test.h"
#include "support/scratch_mount.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kOldBytes = "/old/kept.mp3\r\n/old/also kept.mp3\r\n";

// What a save or a send left behind in the program, as seen right after it.
struct Outcome {
    QStringList titles;
    QStringList texts;
    qint16 listModified = 0;
    QString caption;
    QStringList opened;
    int ends = 0;
    bool channelOpen = false;
    qint64 took = 0; // ms

    QByteArray Pack() const {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << titles << texts << listModified << caption << opened << ends << channelOpen << took;
        return bytes;
    }
    static Outcome Unpack(const QByteArray& bytes) {
        Outcome outcome;
        QDataStream in(bytes);
        in >> outcome.titles >> outcome.texts >> outcome.listModified >> outcome.caption >> outcome.opened >>
            outcome.ends >> outcome.channelOpen >> outcome.took;
        return outcome;
    }
};

enum class Kind { Missing, Regular, Folder, Fifo, Socket, CharDevice, Link, Other };

Kind kindOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    if (S_ISFIFO(st.st_mode))
        return Kind::Fifo;
    if (S_ISSOCK(st.st_mode))
        return Kind::Socket;
    if (S_ISCHR(st.st_mode))
        return Kind::CharDevice;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    return Kind::Other;
}

// Makes a special file of the kind at the path; the kind made, or Missing when it failed.
Kind makeSpecial(const QString& what, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (what == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0666) == 0 ? Kind::Fifo : Kind::Missing;
    if (what == QLatin1String("device")) // the numbers of /dev/null; the mount is nodev
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? Kind::CharDevice
                                                                             : Kind::Missing;
    if (what == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return Kind::Missing;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound ? Kind::Socket : Kind::Missing;
    }
    return Kind::Missing;
}

void killBeforeRename(platform::AtomicFile::Step step) {
    if (step == platform::AtomicFile::Step::BeforeRename)
        ::raise(SIGKILL);
}

} // namespace

class TestSaveFaults : public MainWindowTest {
    Q_OBJECT

    QByteArray listBytes() const {
        QByteArray bytes;
        for (int i = 0; i < window->List1->ListCount(); ++i)
            bytes += window->List1->List(i).toUtf8() + "\r\n";
        return bytes;
    }
    // Entries of about 200 bytes each until the list takes `size` bytes as a file.
    void fillList(qint64 size) {
        qint64 total = 0;
        for (int i = 0; total < size; ++i) {
            const QString entry = QStringLiteral("/music/曲 %1 ").arg(i, 5, 10, QLatin1Char('0')) +
                                  QString(180, QLatin1Char('x')) + QStringLiteral(".mp3");
            window->List1->AddItem(entry);
            total += entry.toUtf8().size() + 2;
        }
    }
    // 保存 of the list to `target` (the dialog gives that name) or リスト送信 from `folder`, in
    // this process or, `asUser`, in a child that is an unprivileged user.
    Outcome act(bool send, const QString& target, const QString& folder, bool asUser) {
        const auto body = [&] {
            QElapsedTimer clock;
            clock.start();
            if (send) {
                QDir::setCurrent(folder);
                window->Command1_Click();
            } else {
                fake->saveNames.push_back(target);
                window->Save_playlist->click();
            }
            Outcome outcome;
            outcome.took = clock.elapsed();
            window->Timer1_Timer(); // the display tick puts the caption right
            for (const RecordedMessage& message : fake->messages) {
                outcome.titles << message.title;
                outcome.texts << message.text;
            }
            outcome.listModified = window->Shared().ListModified;
            outcome.caption = window->windowTitle();
            outcome.opened = fake->opened;
            outcome.ends = fake->ends;
            outcome.channelOpen = window->Shared().channel1.IsOpen();
            return outcome.Pack();
        };
        if (!asUser)
            return Outcome::Unpack(body());
        QString error;
        const std::optional<QByteArray> packed = asuser::Run(body, &error);
        if (!packed)
            qWarning("%s", qPrintable(error));
        return packed ? Outcome::Unpack(*packed) : Outcome{};
    }

  private slots:
    void init() {
        QVERIFY(SetUpMainWindow());
        window->Shared().ListModified = kTrue;
    }
    void cleanup() {
        platform::AtomicFile::SetUnnamedFilesAllowed(true);
        TearDownMainWindow(); // also leaves a mount that was the current directory
    }

    // The program killed between the link of the temporary file and its rename (unnamed files),
    // or before the rename (named ones, as on a file system without O_TMPFILE): the old file is
    // whole, and beside it only one file of our name, with the whole new list. The next 保存 or
    // リスト送信 there removes it and lands.
    void killedWrite_data() {
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("unnamed");
        for (const bool send : {false, true}) {
            const QByteArray act = send ? "send: " : "save: ";
            QTest::newRow(act + "unnamed temporary file") << send << true;
            QTest::newRow(act + "named temporary file") << send << false;
        }
    }
    void killedWrite() {
        QFETCH(bool, send);
        QFETCH(bool, unnamed);
        fillList(20000);
        const QString folder = at(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(folder));
        const QString name = send ? QStringLiteral("Lystrel.m3u") : QStringLiteral("list.m3u");
        const QString target = folder + QLatin1Char('/') + name;
        QVERIFY(testfiles::WriteAll(target, kOldBytes));
        platform::AtomicFile::SetUnnamedFilesAllowed(unnamed);

        const pid_t child = ::fork();
        if (child == 0) {
            platform::AtomicFile::SetStepHook(killBeforeRename);
            act(send, target, folder, false);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the write was not killed");

        QCOMPARE(testfiles::ReadAll(target), kOldBytes);
        QStringList names = testfiles::NamesIn(folder);
        QVERIFY(names.removeOne(name));
        QCOMPARE(names.size(), 1);
        QVERIFY2(platform::AtomicFile::IsTemporaryName(QFile::encodeName(names.first())),
                 qPrintable(names.first()));
        QCOMPARE(testfiles::ReadAll(folder + QLatin1Char('/') + names.first()), listBytes());

        const Outcome outcome = act(send, target, folder, false);
        QCOMPARE(outcome.titles, QStringList());
        QCOMPARE(testfiles::ReadAll(target), listBytes());
        QCOMPARE(testfiles::NamesIn(folder), QStringList{name});
    }

    // Every name the file system takes saves: up to 255 bytes, in ASCII or in kanji (three
    // bytes each), on both kinds of temporary file. A longer one is refused with the general
    // reason and leaves nothing.
    void longNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<bool>("saves");
        const QString m3u = QStringLiteral(".m3u");
        struct Row {
            const char* name;
            QString typed;
            bool saves;
        };
        const Row rows[] = {
            {"250 bytes", QString(246, u'a') + m3u, true},
            {"255 bytes", QString(251, u'a') + m3u, true},
            {"255 bytes with the extension appended", QString(251, u'a'), true},
            {"253 bytes of kanji", QString(83, u'曲') + m3u, true},
            {"256 bytes", QString(252, u'a') + m3u, false},
        };
        for (const bool unnamed : {true, false})
            for (const Row& row : rows)
                QTest::newRow(QByteArray(row.name).append(unnamed ? ", unnamed" : ", named").constData())
                    << row.typed << unnamed << row.saves;
    }
    void longNames() {
        QFETCH(QString, typed);
        QFETCH(bool, unnamed);
        QFETCH(bool, saves);
        ScratchMount mount(dir->filePath(QStringLiteral("mnt")), "size=256k");
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + mount.error()));
        fillList(3000);
        platform::AtomicFile::SetUnnamedFilesAllowed(unnamed);
        const QString target =
            mount.path(typed.endsWith(QLatin1String(".m3u")) ? typed : typed + QStringLiteral(".m3u"));
        const Outcome outcome = act(false, mount.path(typed), mount.root(), false);
        if (saves) {
            QCOMPARE(outcome.titles, QStringList());
            QCOMPARE(outcome.listModified, kFalse);
            QCOMPARE(testfiles::ReadAll(target), listBytes());
            QCOMPARE(testfiles::NamesIn(mount.root()), QStringList{QFileInfo(target).fileName()});
        } else {
            QCOMPARE(outcome.titles, QStringList{texts::kSaveFailedTitle});
            QVERIFY2(outcome.texts.first().contains(texts::kWriteReasonOther),
                     qPrintable(outcome.texts.first()));
            QCOMPARE(outcome.listModified, kTrue);
            QCOMPARE(testfiles::NamesIn(mount.root()), QStringList());
        }
    }

    // Folders of the system's kernel file systems, which take no new file: root is told so for
    // /proc (the system answers "no such file or directory" there, which does not mean that the
    // folder is missing), and that it may not write in /sys; an unprivileged user, that they may
    // not write in either (both are read-only to them).
    void systemFolders_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asUser");
        QTest::addColumn<QString>("reason");
        QTest::newRow("/proc/version") << "/proc/version" << false << texts::kWriteReasonNoNewFile;
        QTest::newRow("/sys/kernel/list.m3u") << "/sys/kernel/list.m3u" << false << texts::kWriteReasonDenied;
        QTest::newRow("/proc/version, as a user") << "/proc/version" << true << texts::kWriteReasonDenied;
        QTest::newRow("/sys/kernel/list.m3u, as a user")
            << "/sys/kernel/list.m3u" << true << texts::kWriteReasonDenied;
    }
    void systemFolders() {
        QFETCH(QString, typed);
        QFETCH(bool, asUser);
        QFETCH(QString, reason);
        if (!QFileInfo(QFileInfo(typed).absolutePath()).isDir())
            QSKIP("no such folder on this system");
        fillList(3000);
        const Outcome outcome = act(false, typed, QString(), asUser);
        QCOMPARE(outcome.titles, QStringList{texts::kSaveFailedTitle});
        const QString text = outcome.texts.first();
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(!text.contains(texts::kWriteReasonNoFolder), qPrintable(text));
        QCOMPARE(outcome.listModified, kTrue);
        QVERIFY(!QFileInfo::exists(typed + QStringLiteral(".m3u")));
    }

    void writeFails_data() {
        QTest::addColumn<bool>("send");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("mountOptions");
        QTest::addColumn<int>("listSize"); // bytes of the list as a file
        QTest::addColumn<bool>("asUser");  // the save runs as an unprivileged user owning the old file
        QTest::addColumn<QString>("reason");
        const QString denied = texts::kWriteReasonDenied;
        const QString full = texts::kWriteReasonDiskFull;
        const QString special = texts::kWriteReasonNotRegular;
        struct Row {
            const char* name;
            const char* fault;
            const char* options;
            int listSize;
            bool asUser;
            QString reason;
        };
        const Row rows[] = {
            {"read-only mount", "readOnly", "size=256k", 17000, false, denied},
            {"full disk", "full", "size=256k", 17000, false, full},
            {"disk too small for the list", "small", "size=8k", 17000, false, full},
            // Smaller than Qt's write buffer: only its last flush fails, after the old file's room
            // (three pages) would have been needed.
            {"8 KB list onto 4 KiB free, old file larger", "nearlyFullLargeOld", "size=256k", 8000, false,
             full},
            {"200 KB list onto 4 KiB free", "nearlyFull", "size=512k", 200000, false, full},
            {"no inode left for a new file", "inodes", "size=256k,nr_inodes=2", 17000, false, full},
            {"no inode and no space left", "inodesAndFull", "size=256k,nr_inodes=3", 17000, false, full},
            {"target is a folder", "folder", "size=256k", 17000, false, texts::kWriteReasonIsFolder},
            {"target is a named pipe", "fifo", "size=256k", 17000, false, special},
            {"target is a socket", "socket", "size=256k", 17000, false, special},
            {"target is a device node", "device", "size=256k", 17000, false, special},
            // The user's own file in a folder that takes no new file of theirs.
            {"folder the user cannot write", "userFolder", "size=256k,mode=0755", 17000, true, denied},
            {"folder the user cannot write, disk nearly full", "userFolderFull", "size=256k,mode=0755", 8000,
             true, denied},
            {"file the user may not write", "userReadOnlyFile", "size=256k,mode=0755", 17000, true, denied},
        };
        for (const bool send : {false, true})
            for (const Row& row : rows)
                QTest::newRow(QByteArray(send ? "send: " : "save: ").append(row.name).constData())
                    << send << QString::fromLatin1(row.fault) << QByteArray(row.options) << row.listSize
                    << row.asUser << row.reason;
    }
    void writeFails() {
        QFETCH(bool, send);
        QFETCH(QString, fault);
        QFETCH(QByteArray, mountOptions);
        QFETCH(int, listSize);
        QFETCH(bool, asUser);
        QFETCH(QString, reason);
        ScratchMount mount(dir->filePath(QStringLiteral("mnt")), mountOptions);
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + mount.error()));
        fillList(listSize);
        const QString target = mount.path(send ? QStringLiteral("Lystrel.m3u") : QStringLiteral("list.m3u"));
        // An old file that takes three pages, so that a truncated new one would free room.
        const QByteArray oldBytes = fault == QLatin1String("nearlyFullLargeOld")
                                        ? testfiles::NumberedLines(900, "/old/%1.mp3")
                                        : kOldBytes;
        Kind oldKind = Kind::Regular;
        if (fault == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
            oldKind = Kind::Folder;
        } else if (fault == QLatin1String("fifo") || fault == QLatin1String("socket") ||
                   fault == QLatin1String("device")) {
            oldKind = makeSpecial(fault, target);
            QVERIFY(oldKind != Kind::Missing);
        } else {
            QVERIFY(testfiles::WriteAll(target, oldBytes));
        }
        if (asUser) {
            // The folder stays root's (mode 0755); the way to it is open to everyone.
            QVERIFY(
                QFile::setPermissions(dir->path(), QFile::permissions(dir->path()) | QFileDevice::ExeOther));
            QVERIFY(asuser::Own(target));
            if (fault == QLatin1String("userReadOnlyFile")) {
                QVERIFY(asuser::Own(mount.root())); // their folder, their read-only file
                QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadOther));
            }
        }
        if (fault == QLatin1String("readOnly"))
            QVERIFY(mount.MakeReadOnly());
        if (fault == QLatin1String("full") || fault == QLatin1String("inodesAndFull"))
            QVERIFY(mount.Fill());
        if (fault.startsWith(QLatin1String("nearlyFull")) || fault == QLatin1String("userFolderFull"))
            QVERIFY(mount.Fill(4096));
        if (fault == QLatin1String("inodes")) // the folder and the old file take both inodes
            QVERIFY(!testfiles::WriteAll(mount.path(QStringLiteral("probe")), "x"));
        const QStringList namesBefore = testfiles::NamesIn(mount.root());

        window->Shared().ExitAfterSave =
            kTrue; // as after はい in the save question: a failed save must not end
        const Outcome outcome = act(send, target, mount.root(), asUser);

        QCOMPARE(kindOf(target), oldKind);
        if (oldKind == Kind::Regular)
            QVERIFY2(testfiles::ReadAll(target) == oldBytes, "the old file lost bytes");
        QCOMPARE(outcome.titles, QStringList{send ? texts::kSendFailedTitle : texts::kSaveFailedTitle});
        const QString text = outcome.texts.first();
        QVERIFY2(text.contains(target), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QCOMPARE(outcome.listModified, kTrue);
        QVERIFY2(outcome.caption.endsWith(QLatin1Char('*')), qPrintable(outcome.caption));
        QCOMPARE(outcome.ends, 0);
        QCOMPARE(outcome.opened, QStringList()); // nothing is opened that was not written
        QVERIFY(!outcome.channelOpen);
        QVERIFY2(outcome.took < 5000, "the write did not fail at once");
        QCOMPARE(testfiles::NamesIn(mount.root()), namesBefore); // no temporary file left behind
    }

    // A list that fits lands whole, also when the disk has only just the room for it.
    void fitsAndLands_data() {
        QTest::addColumn<bool>("send");
        QTest::newRow("save") << false;
        QTest::newRow("send") << true;
    }
    void fitsAndLands() {
        QFETCH(bool, send);
        ScratchMount mount(dir->filePath(QStringLiteral("mnt")), "size=256k");
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + mount.error()));
        fillList(3000);
        const QString target = mount.path(send ? QStringLiteral("Lystrel.m3u") : QStringLiteral("list.m3u"));
        QVERIFY(testfiles::WriteAll(target, kOldBytes));
        QVERIFY(mount.Fill(4096));
        const Outcome outcome = act(send, target, mount.root(), false);
        QCOMPARE(testfiles::ReadAll(target), listBytes());
        QCOMPARE(outcome.titles, QStringList());
        QCOMPARE(outcome.opened, send ? QStringList{target} : QStringList());
        QCOMPARE(outcome.listModified, send ? kTrue : kFalse);
    }

    // A link at the target. The send replaces a link named Lystrel.m3u by a regular file holding
    // the list and never writes, creates or replaces what it points to; a save follows the link,
    // as editors do, and writes the file it points to (refused when that is no regular file).
    void linkAsTarget_data() {
        QTest::addColumn<bool>("send");
        QTest::addColumn<QString>("pointsTo");
        QTest::newRow("send: link to a file") << true << "file";
        QTest::newRow("send: dangling link") << true << "missing";
        QTest::newRow("send: link to a device node") << true << "device";
        QTest::newRow("send: link to a named pipe") << true << "fifo";
        QTest::newRow("save: link to a file") << false << "file";
        QTest::newRow("save: dangling link") << false << "missing";
        QTest::newRow("save: link to a named pipe") << false << "fifo";
    }
    void linkAsTarget() {
        QFETCH(bool, send);
        QFETCH(QString, pointsTo);
        ScratchMount mount(dir->filePath(QStringLiteral("mnt")), "size=256k");
        if (!mount.mounted())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + mount.error()));
        fillList(3000);
        QVERIFY(QDir().mkpath(mount.path(QStringLiteral("elsewhere"))));
        const QString pointed = mount.path(QStringLiteral("elsewhere/.bashrc"));
        Kind pointedKind = Kind::Missing;
        if (pointsTo == QLatin1String("file")) {
            QVERIFY(testfiles::WriteAll(pointed, kOldBytes));
            pointedKind = Kind::Regular;
        } else if (pointsTo != QLatin1String("missing")) {
            pointedKind = makeSpecial(pointsTo, pointed);
            QVERIFY(pointedKind != Kind::Missing);
        }
        const QString link = mount.path(send ? QStringLiteral("Lystrel.m3u") : QStringLiteral("list.m3u"));
        QVERIFY(QFile::link(QStringLiteral("elsewhere/.bashrc"), link)); // relative, as ln -s makes it

        const Outcome outcome = act(send, link, mount.root(), false);

        const QByteArray wanted = listBytes();
        if (send) {
            QCOMPARE(kindOf(link), Kind::Regular);
            QCOMPARE(testfiles::ReadAll(link), wanted);
            QCOMPARE(outcome.opened, QStringList{link});
            QCOMPARE(outcome.titles, QStringList());
            QCOMPARE(kindOf(pointed), pointedKind);
            if (pointedKind == Kind::Regular)
                QCOMPARE(testfiles::ReadAll(pointed), kOldBytes);
        } else if (pointedKind == Kind::Fifo) {
            QCOMPARE(outcome.titles, QStringList{texts::kSaveFailedTitle});
            QVERIFY2(outcome.texts.first().contains(texts::kWriteReasonNotRegular),
                     qPrintable(outcome.texts.first()));
            QVERIFY(outcome.took < 5000);
            QCOMPARE(kindOf(link), Kind::Link);
            QCOMPARE(kindOf(pointed), Kind::Fifo);
            QCOMPARE(outcome.listModified, kTrue);
        } else {
            QCOMPARE(outcome.titles, QStringList());
            QCOMPARE(kindOf(link), Kind::Link);
            QCOMPARE(kindOf(pointed), Kind::Regular);
            QCOMPARE(testfiles::ReadAll(pointed), wanted);
            QCOMPARE(outcome.listModified, kFalse);
        }
        // Nothing beside the pointed-to file; a dangling link's file is made by a save only.
        const bool pointedThere = pointedKind != Kind::Missing || !send;
        QCOMPARE(testfiles::NamesIn(mount.path(QStringLiteral("elsewhere"))),
                 pointedThere ? QStringList{QStringLiteral(".bashrc")} : QStringList());
    }
};

LYSTREL_TEST_MAIN(TestSaveFaults)
#include "tst_save_faults.moc"
