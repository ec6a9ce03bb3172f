// File channel 1, reading side: end of file, opening and closing, and the files that are no
// playlist at all (folders, pipes, devices, links to them); the lines themselves are
// tst_line_reader's. Saving: the mode and owner of a replaced file, and an abandoned write.
#include "core/playlist/m3u_format.h"
#include "platform/file_channel.h"
#include "support/as_user.h"
#include "support/test_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

using platform::FileChannel;

namespace {

// Every line of the file, read until the end; the channel is closed again.
QStringList readAllLines(FileChannel& channel, const QString& path, bool* opened = nullptr) {
    QStringList lines;
    const bool ok = channel.OpenForInput(path, m3u::DecodeText);
    if (opened)
        *opened = ok;
    if (!ok)
        return lines;
    QStringView line;
    while (!channel.Eof()) {
        if (!channel.LineInput(line))
            break;
        lines << line.toString();
    }
    channel.Close();
    return lines;
}

} // namespace

class TestFileChannel : public QObject {
    Q_OBJECT
  private:
    QTemporaryDir dir_;
    QString file(const QString& name) const { return dir_.filePath(name); }

  private slots:
    void endOfFile() {
        const QString path = file(QStringLiteral("eof.m3u"));
        QVERIFY(testfiles::WriteAll(path, "a\r\nb\r\n"));
        FileChannel channel;
        QVERIFY(channel.OpenForInput(path, m3u::DecodeText));
        QStringView line;
        QVERIFY(!channel.Eof());
        QVERIFY(channel.LineInput(line));
        QVERIFY(!channel.Eof());
        QVERIFY(channel.LineInput(line));
        QCOMPARE(line, QStringLiteral("b"));
        // A file that ends with a marker has no empty line after it; reading at the end fails.
        QVERIFY(channel.Eof());
        QVERIFY(!channel.LineInput(line));
        QVERIFY(channel.Close());

        QVERIFY(testfiles::WriteAll(path, QByteArray()));
        QVERIFY(channel.OpenForInput(path, m3u::DecodeText));
        QVERIFY(channel.Eof());
        QVERIFY(!channel.LineInput(line));
        channel.Close();
    }

    void openAndClose() {
        const QString path = file(QStringLiteral("open.m3u"));
        QVERIFY(testfiles::WriteAll(path, "x\r\n"));
        FileChannel channel;
        QVERIFY(channel.Close()); // closing a closed channel does nothing
        QCOMPARE(channel.mode(), FileChannel::Mode::Closed);
        QVERIFY(channel.OpenForInput(path, m3u::DecodeText));
        QCOMPARE(channel.mode(), FileChannel::Mode::Input);
        QVERIFY(!channel.OpenForInput(path, m3u::DecodeText)); // open while open fails
        QVERIFY(!channel.OpenForOutput(file(QStringLiteral("other.m3u"))));
        QVERIFY(!QFile::exists(file(QStringLiteral("other.m3u"))));
        QStringView line;
        QVERIFY(channel.LineInput(line)); // the first open is untouched
        QCOMPARE(line, QStringLiteral("x"));
        QVERIFY(channel.Close());
        QVERIFY(channel.Close());
        QVERIFY(!channel.LineInput(line));
        QVERIFY(channel.OpenForInput(path, m3u::DecodeText)); // and it opens again
        QVERIFY(channel.LineInput(line));
        QCOMPARE(line, QStringLiteral("x"));
        channel.Close();
    }

    // The whole file is taken at open: a file changed afterwards does not change what is read.
    void contentTakenAtOpen() {
        const QString path = file(QStringLiteral("taken.m3u"));
        QVERIFY(testfiles::WriteAll(path, "one\r\ntwo\r\n"));
        FileChannel channel;
        QVERIFY(channel.OpenForInput(path, m3u::DecodeText));
        QVERIFY(testfiles::WriteAll(path, "changed\r\n"));
        QStringView line;
        QVERIFY(channel.LineInput(line));
        QCOMPARE(line, QStringLiteral("one"));
        channel.Close();
    }

    // Paths that are not a readable regular file fail at open, at once: nothing is read from a
    // pipe or a device, and the channel stays closed.
    void refusedPaths_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty path") << "empty";
        QTest::newRow("folder named x.m3u") << "folder";
        QTest::newRow("link to a folder") << "link-folder";
        QTest::newRow("broken link") << "broken-link";
#ifdef Q_OS_UNIX
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link to a named pipe") << "link-fifo";
        QTest::newRow("link to /dev/zero") << "link-zero";
        QTest::newRow("/dev/null") << "dev-null";
        QTest::newRow("too large") << "huge";
        QTest::newRow("unreadable") << "unreadable";
        // No path can hold a NUL: a text that holds one is no playlist.
        QTest::newRow("a NUL byte") << "nul";
        QTest::newRow("a NUL in UTF-16") << "nul-utf16";
        QTest::newRow("UTF-32 (its mark starts as UTF-16's, then a NUL)") << "utf32";
#endif
    }
    void refusedPaths() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.m3u"));
        if (kind == "missing") {
        } else if (kind == "empty") {
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "link-folder") {
            QVERIFY(QDir().mkpath(dir.filePath("real")));
            QVERIFY(QFile::link(dir.filePath("real"), path));
        } else if (kind == "broken-link") {
            QVERIFY(QFile::link(dir.filePath("gone.m3u"), path));
#ifdef Q_OS_UNIX
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "link-fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
            QVERIFY(QFile::link(dir.filePath("pipe"), path));
        } else if (kind == "link-zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == "dev-null") {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (kind == "huge") {
            // Sparse: refused by its size, before anything is read.
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(platform::LineReader::kMaxBytes + 1));
        } else if (kind == "nul") {
            QVERIFY(testfiles::WriteAll(path, QByteArray("/m/a.mp3\r\n/m/secret.txt\0.mp3\r\n", 29)));
        } else if (kind == "nul-utf16") {
            QVERIFY(testfiles::WriteAll(path, testfiles::Utf16WithMark(QStringConverter::Utf16BE,
                                                                       QStringLiteral("/m/a") + QChar(0))));
        } else if (kind == "utf32") {
            QStringEncoder utf32(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
            QVERIFY(testfiles::WriteAll(path, utf32(QStringLiteral("/m/a.mp3\r\n"))));
        } else if (kind == "unreadable") {
            // The user's own file, opened as that user: root reads every file.
            QVERIFY(testfiles::WriteAll(path, "a\r\n"));
            QVERIFY(asuser::Own(dir.path()));
            QVERIFY(asuser::Own(path));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            QString error;
            const std::optional<QByteArray> refused = asuser::Run(
                [&] {
                    FileChannel channel;
                    const bool opened = channel.OpenForInput(path, m3u::DecodeText);
                    return QByteArray(
                        opened || channel.IsOpen() || channel.ErrorString().isEmpty() ? "opened" : "refused");
                },
                &error);
            QVERIFY2(refused, qPrintable(error));
            QCOMPARE(*refused, QByteArray("refused"));
            return;
#endif
        }
        FileChannel channel;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!channel.OpenForInput(kind == "empty" ? QString() : path, m3u::DecodeText));
        QVERIFY2(clock.elapsed() < 5000, "the open did not return at once");
        QCOMPARE(channel.mode(), FileChannel::Mode::Closed);
        QVERIFY(!channel.ErrorString().isEmpty());
        QVERIFY(channel.Eof());
        QStringView line;
        QVERIFY(!channel.LineInput(line));
        // A refused open leaves the channel free for the next one.
        QVERIFY(testfiles::WriteAll(dir.filePath("good.m3u"), "ok\r\n"));
        QVERIFY(channel.OpenForInput(dir.filePath("good.m3u"), m3u::DecodeText));
        channel.Close();
    }

    // A link to a regular file is read as that file.
    void linkToFile() {
        QVERIFY(testfiles::WriteAll(file(QStringLiteral("target.m3u")), "t\r\n"));
        QVERIFY(QFile::link(file(QStringLiteral("target.m3u")), file(QStringLiteral("link.m3u"))));
        FileChannel channel;
        QCOMPARE(readAllLines(channel, file(QStringLiteral("link.m3u"))), QStringList{"t"});
    }

    void largeFileReadWhole() {
        // More than one read piece: nothing is lost at the piece boundaries.
        QByteArray bytes;
        QStringList expected;
        for (int i = 0; i < 20000; ++i) {
            const QString line = QStringLiteral("/music/folder %1/曲 %1.mp3").arg(i);
            expected << line;
            bytes += line.toUtf8() + "\r\n";
        }
        QVERIFY(bytes.size() > 3 * 64 * 1024);
        const QString path = file(QStringLiteral("large.m3u"));
        QVERIFY(testfiles::WriteAll(path, bytes));
        FileChannel channel;
        QCOMPARE(readAllLines(channel, path), expected);
    }

#ifdef Q_OS_LINUX
    void fileOfUnknownSizeReadWhole() {
        // The system reports the size of a file under /proc as 0: it is read to its end anyway.
        const QString path = QStringLiteral("/proc/version");
        QFile direct(path);
        QVERIFY(direct.open(QIODevice::ReadOnly));
        const QByteArray expected = direct.readAll();
        QVERIFY(!expected.isEmpty());
        FileChannel channel;
        QStringList lines = readAllLines(channel, path);
        QCOMPARE((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), expected);
    }
#endif

    // Writing: the replaced file keeps its permissions (and, written by root, its owner); a new
    // file gets those the umask leaves; an abandoned or failed write leaves the target as it was
    // and no temporary file beside it.
    void outputReplacesWithTheSameModeAndOwner_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("mode");
        QTest::newRow("new file") << false << 0;
        QTest::newRow("file of mode 0640") << true << 0640;
        QTest::newRow("file of mode 0604") << true << 0604;
    }
    void outputReplacesWithTheSameModeAndOwner() {
#ifdef Q_OS_UNIX
        QFETCH(bool, existing);
        QFETCH(int, mode);
        QTemporaryDir scratch;
        const QString path = scratch.filePath(QStringLiteral("out.m3u"));
        const QByteArray name = QFile::encodeName(path);
        const bool root = testfiles::RunningAsRoot();
        if (existing) {
            QVERIFY(testfiles::WriteAll(path, "old\r\n"));
            QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
            if (root) // a file of another user's
                QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        }
        const mode_t mask = ::umask(022);
        FileChannel channel;
        platform::AtomicFile* const output = channel.OpenForOutput(path);
        QVERIFY(output);
        QVERIFY(output->Write("new\r\n"));
        QVERIFY(channel.Close());
        ::umask(mask);
        QCOMPARE(testfiles::ReadAll(path), QByteArray("new\r\n"));
        struct stat st {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), existing ? mode : 0644);
        if (existing && root) {
            QCOMPARE(int(st.st_uid), 65534);
            QCOMPARE(int(st.st_gid), 65534);
        }
        QCOMPARE(testfiles::NamesIn(scratch.path()), QStringList{QStringLiteral("out.m3u")});
#endif
    }

    void abandonedOutputLeavesTheTarget() {
        QTemporaryDir scratch;
        const QString path = scratch.filePath(QStringLiteral("kept.m3u"));
        QVERIFY(testfiles::WriteAll(path, "old\r\n"));
        FileChannel channel;
        platform::AtomicFile* const output = channel.OpenForOutput(path);
        QVERIFY(output);
        QVERIFY(output->Write(QByteArray(100000, 'x'))); // past the write buffer
        channel.Abandon();
        QCOMPARE(channel.mode(), FileChannel::Mode::Closed);
        QCOMPARE(testfiles::ReadAll(path), QByteArray("old\r\n"));
        QCOMPARE(testfiles::NamesIn(scratch.path()), QStringList{QStringLiteral("kept.m3u")});
    }
};

LYSTREL_CORE_TEST_MAIN(TestFileChannel)
#include "tst_file_channel.moc"
