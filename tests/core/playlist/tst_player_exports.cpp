// Playlists exported by real Linux players (tests/data/playlists/real-exports, see the README
// there): each one dropped onto the list gives exactly the entries the player itself held, in
// its order, without a message.
#include "core/drop/drop_processing.h"
#include "core/shared.h"
#include "platform/file_channel.h"
#include "support/drops.h"
#include "support/fake_desktop.h"
#include "support/recording_host.h"
#include "support/test_files.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

QString realExport(const QString& name) {
    QString data = qEnvironmentVariable("LYSTREL_TEST_DATA");
    if (data.isEmpty())
        data = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../data");
    return QDir(data).filePath(QStringLiteral("playlists/real-exports/") + name);
}

// Where the exports were made: the music folder and the folder of the absolute exports.
const QString kMusic = QStringLiteral("/tmp/lystrel-exports/音楽/");

// The five files both players were given, in the order they were added, as paths below a
// folder ("%D/" for the folder the playlist lies in).
QStringList theFiles(const QString& folder) {
    return {folder + QStringLiteral("01 tone A.wav"), folder + QStringLiteral("日本語の歌.wav"),
            folder + QStringLiteral("100% pure.wav"), folder + QStringLiteral("track #2.wav"),
            folder + QStringLiteral("sub/05 b&c.wav")};
}

} // namespace

class TestPlayerExports : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<FakeDesktop> desktop_;
    std::unique_ptr<QTemporaryDir> dir_;

  private slots:
    void initTestCase() {
#ifdef Q_OS_WIN
        QSKIP("the exports name POSIX paths");
#endif
    }
    void init() {
        desktop_ = std::make_unique<FakeDesktop>();
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        desktop_.reset();
    }

    // An export beside the music is copied into a music folder of the test's own, so that its
    // relative lines are completed with that folder ("%D/"); an absolute export is dropped
    // where it lies in the repository.
    void dropped_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("besideTheMusic");
        QTest::addColumn<QStringList>("entries");
        const QStringList stream{QStringLiteral("http://radio.example/live.mp3")};
        // Audacious 4.2: plain paths, no header, LF.
        QTest::newRow("Audacious, absolute, .m3u")
            << "lists/audacious-absolute.m3u" << false << theFiles(kMusic);
        QTest::newRow("Audacious, absolute, .m3u8")
            << "lists/audacious-absolute.m3u8" << false << theFiles(kMusic);
        QTest::newRow("Audacious, beside the music, .m3u")
            << "音楽/audacious-export.m3u" << true << theFiles(QStringLiteral("%D/"));
        QTest::newRow("Audacious, beside the music, .m3u8")
            << "音楽/audacious-export.m3u8" << true << theFiles(QStringLiteral("%D/"));
        // VLC 3.0.24: #EXTM3U and #EXTINF, percent-encoded file URLs, an http stream, LF.
        QTest::newRow("VLC, absolute, .m3u")
            << "lists/vlc-absolute.m3u" << false << theFiles(kMusic) + stream;
        QTest::newRow("VLC, absolute, .m3u8")
            << "lists/vlc-absolute.m3u8" << false << theFiles(kMusic) + stream;
        // Beside the music VLC writes relative URL references: percent-encoded, not plain names.
        QTest::newRow("VLC, beside the music, .m3u")
            << "音楽/vlc-export.m3u" << true << theFiles(QStringLiteral("%D/")) + stream;
        QTest::newRow("VLC, beside the music, .m3u8")
            << "音楽/vlc-export.m3u8" << true << theFiles(QStringLiteral("%D/")) + stream;
    }
    void dropped() {
        QFETCH(QString, fixture);
        QFETCH(bool, besideTheMusic);
        QFETCH(QStringList, entries);
        QString playlist = realExport(fixture);
        QVERIFY2(QFileInfo::exists(playlist), qPrintable(playlist));
        if (besideTheMusic) {
            const QString music = dir_->filePath(QStringLiteral("音楽"));
            QVERIFY(QDir().mkpath(music));
            const QString copy = QDir(music).filePath(QFileInfo(playlist).fileName());
            QVERIFY(QFile::copy(playlist, copy));
            playlist = copy;
        }
        RecordingHost host;
        OLEDragDrop(host, {playlist});
        QCOMPARE(entriesOf(*host.list), testfiles::InFolder(entries, QFileInfo(playlist).path()));
        QCOMPARE(host.list->SelCount(), entries.size());
        QVERIFY(desktop_->messages.isEmpty());
        QVERIFY(!host.shared.channel1.IsOpen());
    }
};

LYSTREL_TEST_MAIN(TestPlayerExports)
#include "tst_player_exports.moc"
