// The line reader over bytes in memory: where lines end on this build, the encodings the
// playlist format decodes, the end, and a text that is refused.
#include "core/playlist/m3u_format.h"
#include "platform/line_reader.h"
#include "support/test_env.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QTest>

using platform::LineReader;

namespace {

// Every line from where the reader stands to the end.
QStringList readAll(LineReader& reader) {
    QStringList lines;
    QStringView line;
    while (reader.ReadLine(line))
        lines << line.toString();
    return lines;
}

} // namespace

class TestLineReader : public QObject {
    Q_OBJECT
  private slots:
    void lines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // The lines of a file on this build; LF alone ends a line on POSIX builds only.
#ifdef Q_OS_WIN
        const QStringList lfOnly{QStringLiteral("a\nb\nc")};
        const QStringList lfMixed{QStringLiteral("a"), QStringLiteral("b\nc"), QStringLiteral("d")};
#else
        const QStringList lfOnly{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const QStringList lfMixed{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                  QStringLiteral("d")};
#endif
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("CR alone") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("LF alone") << QByteArray("a\nb\nc\n") << lfOnly;
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << lfMixed;
        QTest::newRow("no final marker") << QByteArray("a\r\nlast") << QStringList{"a", "last"};
        QTest::newRow("one line, no marker") << QByteArray("only") << QStringList{"only"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n\r") << QStringList{"", "", ""};
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("spaces kept") << QByteArray("  a b  \r\n") << QStringList{"  a b  "};
        QTest::newRow("UTF-8") << QByteArray("/音楽/曲.mp3\r\n")
                               << QStringList{QStringLiteral("/音楽/曲.mp3")};
#ifndef Q_OS_WIN
        // A leading byte-order mark is an encoding mark, not text; one further on is a character.
        QTest::newRow("BOM removed") << QByteArray("\xEF\xBB\xBF#EXTM3U\r\na\xEF\xBB\xBF\r\n")
                                     << QStringList{"#EXTM3U", QStringLiteral("a\uFEFF")};
        QTest::newRow("BOM removed, then code page 932")
            << QByteArray("\xEF\xBB\xBF\x82\xA0\r\n\xEF\xBB\xBF"
                          "b\r\n")
            << QStringList{QStringLiteral("あ"), QStringLiteral("\uFEFFb")};
#endif
#ifndef Q_OS_WIN
        // A leading FF FE or FE FF: UTF-16 by its mark, little or big endian (Windows Notepad's
        // "Unicode"), its CR and LF characters the line ends; a byte left over is U+FFFD.
        QTest::newRow("UTF-16 LE") << testfiles::Utf16WithMark(QStringConverter::Utf16LE,
                                                               QStringLiteral("#EXTM3U\r\n/曲/a\r\n"))
                                   << QStringList{"#EXTM3U", QStringLiteral("/曲/a")};
        QTest::newRow("UTF-16 BE, LF alone, pair, no final marker")
            << testfiles::Utf16WithMark(QStringConverter::Utf16BE, QStringLiteral("/a\n/\U0001F3B5"))
            << QStringList{"/a", QStringLiteral("/\U0001F3B5")};
        QTest::newRow("UTF-16 LE, a byte left over")
            << testfiles::Utf16WithMark(QStringConverter::Utf16LE, QStringLiteral("/a")) + 'b'
            << QStringList{QStringLiteral("/a\uFFFD")};
        QTest::newRow("UTF-16 mark only") << QByteArray("\xFF\xFE") << QStringList{};
        QTest::newRow("UTF-16 mark and one byte")
            << QByteArray("\xFE\xFF\x92") << QStringList{QStringLiteral("\uFFFD")};
        QTest::newRow("UTF-16, a second mark is a character")
            << QByteArray("\xFF\xFE\xFF\xFE/\x00", 6) << QStringList{QStringLiteral("\uFEFF/")};
        QTest::newRow("UTF-16, surrogates that make no pair")
            << QByteArray("\xFF\xFE\x00\xD8/\x00\r\x00\x00\xDC\x00\xD8", 12)
            << QStringList{QStringLiteral("\uFFFD/"), QStringLiteral("\uFFFD\uFFFD")};
        // The UTF-16 mark counts only at the very start.
        QTest::newRow("UTF-8 mark, then FF FE")
            << QByteArray("\xEF\xBB\xBF\xFF\xFE/a\r\n") << QStringList{QStringLiteral("\u001A\u001A/a")};
#endif
        // Not valid UTF-8 as a whole: the whole file is code page 932. 0x5C is the second byte
        // of 表; only whole characters are looked at, so it is no backslash.
        QTest::newRow("code page 932") << QByteArray("C:\\\x89\xB9\x8A\x79\\\x95\x5C.mp3\r\n")
                                       << QStringList{QStringLiteral("C:\\音楽\\表.mp3")};
        QTest::newRow("932 half-width kana")
            << QByteArray("\xB1\xB2\xB3\r\n") << QStringList{QStringLiteral("ｱｲｳ")};
        // Not valid UTF-8 as a whole: each line in its own encoding, whatever ends it.
        QTest::newRow("UTF-8 and code page 932 lines")
            << QByteArray("\xE9\x9F\xB3\r\n\x82\xA0\r\xE6\x97\xA5\n\x93\xFA\n")
            << QStringList{QStringLiteral("音"), QStringLiteral("あ"), QStringLiteral("日"),
                           QStringLiteral("日")};
        QTest::newRow("one stray byte garbles its own line only")
            << QByteArray("/日本語の歌.mp3\n/caf\xE9.mp3\n/曲.mp3")
            << QStringList{QStringLiteral("/日本語の歌.mp3"), QStringLiteral("/caf\u001A.mp3"),
                           QStringLiteral("/曲.mp3")};
        // A code page 932 lead byte with nothing behind it is kept as U+001A, not dropped.
        QTest::newRow("932 lead byte at the end")
            << QByteArray("\x82\xA0\r\nb\x81")
            << QStringList{QStringLiteral("あ"), QStringLiteral("b\u001A")};
        QTest::newRow("932 lead byte before a line end")
            << QByteArray("a\x81\r\n\x82\xA0")
            << QStringList{QStringLiteral("a\u001A"), QStringLiteral("あ")};
        // A sequence cut off at the end is an error too (Qt would drop it silently).
        QTest::newRow("UTF-8 cut off at the end")
            << QByteArray("a\r\n\xE3\x81") << QStringList{"a", QStringLiteral("縺")};
        // The line ends are found a block of them at a time: thousands of lines of every length
        // from 0 to 18, so that blocks end at every place, between the CR and the LF of a pair
        // among them, with every kind of line end this build knows.
#ifdef Q_OS_WIN
        const QList<QByteArray> ends{"\r\n", "\r", "\r\n"};
#else
        const QList<QByteArray> ends{"\r\n", "\n", "\r"};
#endif
        for (int kind = 0; kind < 2; ++kind) {
            QByteArray bytes;
            QStringList lines;
            for (int i = 0; i < 3000; ++i) {
                const QByteArray line = QByteArray(i % 19, 'a' + char(i % 26));
                bytes += line + (kind == 0 ? ends.at(i % ends.size()) : QByteArray("\r\n"));
                lines << QString::fromLatin1(line);
            }
            QTest::newRow(kind == 0 ? "3000 lines, mixed ends" : "3000 lines, CR LF") << bytes << lines;
        }
    }
    void lines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        LineReader reader;
        QVERIFY(reader.Load(device, m3u::DecodeText));
        QCOMPARE(readAll(reader), lines);
        QVERIFY(reader.AtEnd());
        QStringView line;
        QVERIFY(!reader.ReadLine(line)); // reading at the end fails
    }

    // The device is read from where it stands; a skipped line is passed over whole; a second
    // load starts again at the first line of the new text.
    void deviceSkipAndLoadAgain() {
        QByteArray bytes("skipped\r\na\r\nb\nc");
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QVERIFY(device.seek(9));
        LineReader reader;
        QVERIFY(reader.Load(device, m3u::DecodeText));
        QVERIFY(reader.SkipLine());
        QStringView view;
        QVERIFY(reader.ReadLine(view));
        QCOMPARE(view, QStringLiteral("b"));
        QVERIFY(device.seek(0));
        QVERIFY(reader.Load(device, m3u::DecodeText));
        QCOMPARE(readAll(reader), (QStringList{"skipped", "a", "b", "c"}));
        QVERIFY(!reader.SkipLine());
    }

    // Bytes the format gives no text for: nothing is held, the reader is at its end and says why.
    void refusedText() {
        QByteArray good("a\r\n");
        QBuffer first(&good);
        QVERIFY(first.open(QIODevice::ReadOnly));
        LineReader reader;
        QVERIFY(reader.Load(first, m3u::DecodeText));
        QByteArray nul("/m/a.mp3\0.mp3\r\n", 15);
        QBuffer second(&nul);
        QVERIFY(second.open(QIODevice::ReadOnly));
        QVERIFY(!reader.Load(second, m3u::DecodeText));
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(reader.AtEnd());
        QStringView line;
        QVERIFY(!reader.ReadLine(line));
    }
};

LYSTREL_CORE_TEST_MAIN(TestLineReader)
#include "tst_line_reader.moc"
