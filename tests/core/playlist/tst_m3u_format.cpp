// The playlist format on its own: which extensions are playlists, a line's bytes as written and
// read back, what a line names, and which names a line can hold. Links the core alone and runs
// with a QCoreApplication. Reading whole texts into lines (line ends, encodings) is tested in
// tests/platform/tst_line_reader.cpp.
#include "core/playlist/m3u_format.h"
#include "support/test_env.h"

#include <QTest>

class TestM3uFormat : public QObject {
    Q_OBJECT

  private slots:
    // As the drop works the extension out: lower case.
    void playlistExtensions_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("playlist");
        QTest::newRow("m3u") << "m3u" << true;
        QTest::newRow("m3u8") << "m3u8" << true;
        QTest::newRow("m3u9") << "m3u9" << false;
        QTest::newRow("m3") << "m3" << false;
        QTest::newRow("pls") << "pls" << false;
        QTest::newRow("none") << "" << false;
    }
    void playlistExtensions() {
        QFETCH(QString, extension);
        QFETCH(bool, playlist);
        QCOMPARE(m3u::IsPlaylistExtension(extension), playlist);
    }

    // Each entry is written as it is and ended by CR LF, and decodes back to itself.
    void encodeLine_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("path") << "/m/a.mp3" << QByteArray("/m/a.mp3\r\n");
        QTest::newRow("empty") << "" << QByteArray("\r\n");
        QTest::newRow("spaces kept") << " a b " << QByteArray(" a b \r\n");
        QTest::newRow("Windows form") << "C:\\m\\a.mp3" << QByteArray("C:\\m\\a.mp3\r\n");
#ifndef Q_OS_WIN
        QTest::newRow("Japanese, UTF-8")
            << QStringLiteral("/音楽/曲.mp3") << QByteArray("/\xE9\x9F\xB3\xE6\xA5\xBD/\xE6\x9B\xB2.mp3\r\n");
#endif
    }
    void encodeLine() {
        QFETCH(QString, entry);
        QFETCH(QByteArray, bytes);
        QCOMPARE(m3u::EncodeLine(entry), bytes);
        const std::optional<QString> text = m3u::DecodeText(bytes);
        QVERIFY(text);
        QCOMPARE(*text, entry + QStringLiteral("\r\n"));
    }

    // What a trimmed line that is no comment names, read from a playlist in "/lists/".
    void entryOfLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QString>("entry");
        QTest::newRow("absolute") << "/m/a.mp3" << true << "/m/a.mp3";
        QTest::newRow("drive letter") << "C:\\m\\a.mp3" << true << "C:\\m\\a.mp3";
        QTest::newRow("network path") << "\\\\host\\m\\a.mp3" << true << "\\\\host\\m\\a.mp3";
        QTest::newRow("relative") << "sub/a.mp3" << true << "/lists/sub/a.mp3";
        QTest::newRow("one character") << "a" << true << "/lists/a";
        QTest::newRow("blank") << "" << false << "";
        // Two characters at least make a scheme: a drive letter never is one.
        QTest::newRow("drive letter and slashes") << "C://x" << true << "/lists/C://x";
#ifndef Q_OS_WIN
        QTest::newRow("file URL") << "file:///m/a%20b.mp3" << true << "/m/a b.mp3";
        QTest::newRow("file URL of localhost") << "file://localhost/m/a.mp3" << true << "/m/a.mp3";
        QTest::newRow("file URL, one slash")
            << "file:/m/%E6%9B%B2.mp3" << true << QStringLiteral("/m/曲.mp3");
        QTest::newRow("file URL of another host") << "file://nas/m/a.mp3" << true << "file://nas/m/a.mp3";
        QTest::newRow("file URL naming an LF") << "file:///m/a%0Ab" << true << "file:///m/a%0Ab";
        QTest::newRow("file URL of bytes not UTF-8") << "file:///m/%FF.mp3" << true << "file:///m/%FF.mp3";
        QTest::newRow("stream URL") << "http://radio.example/live" << true << "http://radio.example/live";
#endif
    }
    void entryOfLine() {
        QFETCH(QString, line);
        QFETCH(bool, names);
        QFETCH(QString, entry);
        QVERIFY(!m3u::IsComment(line));
        const QString folder = m3u::PlaylistFolder(QStringLiteral("/lists/x.m3u"));
        m3u::EscapedNames escaped = m3u::EscapedNames::Kept;
        const std::optional<QString> got = m3u::EntryOfLine(line, folder, escaped);
        QCOMPARE(got.has_value(), names);
        if (names)
            QCOMPARE(*got, entry);
    }

    void comments() {
        QVERIFY(m3u::IsComment(QStringLiteral("#EXTM3U")));
        QVERIFY(m3u::IsComment(QStringLiteral("#")));
        QVERIFY(!m3u::IsComment(QStringLiteral("a#b")));
    }

    // A name a line cannot hold would come back as two entries or as another name.
    void lineCanHold_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("holds");
        QTest::newRow("plain") << "/m/a.mp3" << true;
        QTest::newRow("Japanese") << QStringLiteral("/音楽/曲.mp3") << true;
        QTest::newRow("CR") << "/m/a\rb.mp3" << false;
        QTest::newRow("LF") << "/m/a\nb.mp3" << false;
        QTest::newRow("NUL") << QStringLiteral("/m/secret.txt") + QChar(0) + QStringLiteral(".m3u") << false;
        QTest::newRow("lone surrogate") << QStringLiteral("/m/") + QChar(0xD800) << false;
        // Names are looked at eight characters at a time: each mark at every place of a block
        // of eight, of the block after it and of the short tail.
        const QString longName = QStringLiteral("/music/artist/album/0123456789abcdef.mp3"); // 40
        const struct {
            const char* name;
            QString mark;
            bool holds;
        } marks[] = {
            {"CR", QStringLiteral("\r"), false},
            {"LF", QStringLiteral("\n"), false},
            {"NUL", QString(QChar(0)), false},
            {"control character 1", QString(QChar(1)), true},
            {"tab", QStringLiteral("\t"), true},
            {"control character 14", QString(QChar(14)), true},
            {"pair", QStringLiteral("\U0001F3B5"), true},
            {"lone high half", QString(QChar(0xDBFF)), false},
            {"lone low half", QString(QChar(0xDC00)), false},
            {"last character before the halves", QString(QChar(0xD7FF)), true},
            {"first character after the halves", QString(QChar(0xE000)), true},
        };
        for (const auto& mark : marks) {
            for (int at : {0, 5, 7, 8, 9, 15, 16, 23, 31, 38, 39, 40}) {
                QString name = longName;
                name.insert(at, mark.mark);
                QTest::addRow("%s at %d", mark.name, at) << name << mark.holds;
            }
        }
        QTest::newRow("pair across a block edge")
            << QStringLiteral("/music/") + QChar(0xD83C) + QChar(0xDFB5) + "x.mp3" << true;
        QTest::newRow("high half ending the name")
            << QStringLiteral("/music/abcdefgh") + QChar(0xD83C) << false;
    }
    void lineCanHold() {
        QFETCH(QString, name);
        QFETCH(bool, holds);
        QCOMPARE(m3u::LineCanHold(name), holds);
    }
};

LYSTREL_CORE_TEST_MAIN(TestM3uFormat)
#include "tst_m3u_format.moc"
