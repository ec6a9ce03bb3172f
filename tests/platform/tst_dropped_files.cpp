// The file list of a drop from another program: the uri-list's text decoded by the program gives
// exactly the files that Qt's own decoding (QMimeData::urls(), QUrl::toLocalFile) gives, line for
// line, the percent-encoded bytes that are no UTF-8 included; except that raw bytes that are no
// UTF-8 mark their name too, and a relative file URL names no file.
#include "platform/dropped_files.h"
#include "support/drops.h"
#include "support/test_main.h"

#include <QMimeData>
#include <QTest>

namespace {

// What the drop gives when Qt decodes the text: a plain QMimeData parses it into URLs at once.
platform::DroppedFiles decodedByQt(const QByteArray& uriList) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), uriList);
    return platform::LocalFilesOfDrop(&mime);
}

QString describe(const platform::DroppedFiles& files) {
    QStringList lines;
    for (const platform::DroppedFile& file : files)
        lines << QStringLiteral("\"%1\"%2")
                     .arg(file.path, file.bytesNotUtf8 ? QStringLiteral(" (not UTF-8)") : QString());
    return lines.join(QLatin1Char('\n'));
}

QStringList pathsOf(const platform::DroppedFiles& files) {
    QStringList paths;
    for (const platform::DroppedFile& file : files)
        paths << file.path;
    return paths;
}

} // namespace

class TestDroppedFiles : public QObject {
    Q_OBJECT
  private slots:
    void sameFilesAsQt_data() {
        QTest::addColumn<QByteArray>("uriList");
        const auto row = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text; };
        row("plain, CR LF", "file:///music/a.mp3\r\nfile:///music/b.mp3\r\n");
        row("LF, no end", "file:///music/a.mp3\nfile:///music/b.mp3");
        row("spaces encoded", "file:///music/My%20Song%20-%20Live.mp3\r\n");
        row("Japanese encoded", "file:///%E9%9F%B3%E6%A5%BD/%E6%AD%8C.mp3\r\n");
        row("lower-case escapes", "file:///m/%e6%ad%8c.mp3\r\n");
        row("punctuation", "file:///m/a-b_c.d~e!f$g&h'i(j)k*l+m,n;o=p:q@r.mp3\r\n");
        row("dot segments", "file:///m/./a/../b/.hidden/c.mp3\r\n");
        row("double slashes", "file:////m//a.mp3\r\n");
        row("root", "file:///\r\n");
        row("escaped slash", "file:///m/a%2Fb.mp3\r\n");
        row("escaped percent", "file:///m/100%25.mp3\r\n");
        row("escaped query and fragment", "file:///m/a%3Fb%23c.mp3\r\n");
        row("escaped NUL, CR and LF", "file:///m/a%00b%0Dc%0Ad.mp3\r\n");
        row("Latin-1 byte", "file:///m/caf%E9.mp3\r\n");
        row("Shift-JIS bytes", "file:///m/%89%B9%8A%79.mp3\r\n");
        row("cut UTF-8 sequence", "file:///m/%E6%AD.mp3\r\n");
        row("real U+FFFD", "file:///m/%EF%BF%BD.mp3\r\n");
        row("raw space", "file:///m/a b.mp3\r\n");
        row("raw UTF-8", "file:///m/\xE6\xAD\x8C.mp3\r\n");
        row("bad escape", "file:///m/a%zz.mp3\r\n");
        row("escape cut at the end", "file:///m/a%4\r\n");
        row("query", "file:///m/a.mp3?x=1\r\n");
        row("fragment", "file:///m/a.mp3#x\r\n");
        row("brackets and braces", "file:///m/[a]{b}|c^d`e\"f<g>h\\i.mp3\r\n");
        row("localhost", "file://localhost/m/a.mp3\r\n");
        row("LOCALHOST", "file://LOCALHOST/m/a.mp3\r\n");
        row("other host", "file://server/m/a.mp3\r\n");
        row("no authority", "file:/m/a.mp3\r\n");
        row("upper-case scheme", "FILE:///m/a.mp3\r\n");
        row("other schemes", "https://example.org/a.mp3\r\nsmb://server/a.mp3\r\n");
        row("comment line", "# a comment\r\nfile:///m/a.mp3\r\n");
        row("blank lines and white space", "\r\n  \t file:///m/a.mp3 \t \r\n\r\n\n");
        row("final NUL", QByteArray("file:///m/a.mp3\r\n\0", 18));
        row("CR alone inside", "file:///m/a.mp3\rfile:///m/b.mp3\r\n");
        row("empty", "");
        row("mixed", "file:///m/a.mp3\r\nfile:///m/caf%E9.mp3\r\nhttp://x/y\r\nfile:///m/c%20d.mp3\r\n");
        // Every byte as an escape, inside a name and at its end.
        for (int byte = 0; byte < 256; ++byte) {
            const QByteArray hex = QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
            QTest::addRow("escape %%%s", hex.constData())
                << "file:///m/a%" + hex + "b.mp3\r\nfile:///m/c%" + hex + "\r\n";
        }
    }
    void sameFilesAsQt() {
        QFETCH(QByteArray, uriList);
        const platform::DroppedFiles expected = decodedByQt(uriList);
        PlatformDropData drop(uriList);
        const platform::DroppedFiles files = platform::LocalFilesOfDrop(&drop);
        QCOMPARE(describe(files), describe(expected));
        for (qsizetype i = 0; i < files.size(); ++i) {
            QCOMPARE(files[i].path, expected[i].path); // the exact characters, NUL included
            QCOMPARE(files[i].bytesNotUtf8, expected[i].bytesNotUtf8);
        }
    }

    // Where the drop's files are not Qt's: bytes of a name that stand raw in the uri-list and are
    // no UTF-8 (Qt puts U+FFFD in their place, in its encoded form too) mark the name as not
    // UTF-8, as their percent-encoded form does; a relative file URL names no file of a drop.
    void notAsQt_data() {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<bool>>("notUtf8");
        QTest::newRow("raw bytes that are no UTF-8")
            << QByteArray("file:///m/\xFF\xFE.mp3\r\n") << QStringList{QStringLiteral("/m/\uFFFD\uFFFD.mp3")}
            << QList<bool>{true};
        QTest::newRow("raw Latin-1 between plain names")
            << QByteArray("file:///m/a.mp3\r\nfile:///m/caf\xE9.mp3\r\nfile:///m/b%20c.mp3\r\n")
            << QStringList{"/m/a.mp3", QStringLiteral("/m/caf\uFFFD.mp3"), "/m/b c.mp3"}
            << QList<bool>{false, true, false};
        QTest::newRow("raw UTF-8, then a raw Latin-1 byte")
            << QByteArray("file:///m/\xE6\xAD\x8C\xE9.mp3\r\n")
            << QStringList{QStringLiteral("/m/歌\uFFFD.mp3")} << QList<bool>{true};
        QTest::newRow("raw, localhost") << QByteArray("file://localhost/m/\xE9.mp3\n")
                                        << QStringList{QStringLiteral("/m/\uFFFD.mp3")} << QList<bool>{true};
        QTest::newRow("relative") << QByteArray("file:m/rel.mp3\r\n") << QStringList{} << QList<bool>{};
        QTest::newRow("relative, dot") << QByteArray("file:./m/a.mp3\r\n") << QStringList{} << QList<bool>{};
        QTest::newRow("relative, escaped")
            << QByteArray("file:m%2Frel%20a.mp3\r\n") << QStringList{} << QList<bool>{};
        QTest::newRow("relative playlist between absolute names")
            << QByteArray("file:///m/a.mp3\r\nfile:m/rel.m3u\r\nfile:///m/b.mp3\r\n")
            << QStringList{"/m/a.mp3", "/m/b.mp3"} << QList<bool>{false, false};
        QTest::newRow("no path") << QByteArray("file:\r\nfile://localhost\r\nfile://\r\n") << QStringList{}
                                 << QList<bool>{};
    }
    void notAsQt() {
        QFETCH(QByteArray, uriList);
        QFETCH(QStringList, paths);
        QFETCH(QList<bool>, notUtf8);
        PlatformDropData drop(uriList);
        const platform::DroppedFiles files = platform::LocalFilesOfDrop(&drop);
        QCOMPARE(pathsOf(files), paths);
        QList<bool> marks;
        for (const platform::DroppedFile& file : files)
            marks << file.bytesNotUtf8;
        QCOMPARE(marks, notUtf8);
    }

    // URLs handed as URLs (a drag from this program's own kind) are taken as they are; a
    // relative file URL is left out.
    void urlsSetAsUrls() {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/m/a b.mp3")), QUrl(QStringLiteral("https://x/y")),
                      QUrl(QStringLiteral("file:m/rel.mp3")), QUrl::fromEncoded("file:///m/caf%E9.mp3")});
        const platform::DroppedFiles files = platform::LocalFilesOfDrop(&mime);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].path, QStringLiteral("/m/a b.mp3"));
        QVERIFY(!files[0].bytesNotUtf8);
        QVERIFY(files[1].bytesNotUtf8);
    }

    // A drag that carries no uri-list (text from an editor, a web page's fragment) names no file.
    void withoutUriList() {
        QMimeData mime;
        mime.setText(QStringLiteral("file:///m/a.mp3"));
        mime.setHtml(QStringLiteral("<a href=\"file:///m/a.mp3\">a</a>"));
        QVERIFY(platform::LocalFilesOfDrop(&mime).isEmpty());
        QVERIFY(platform::LocalFilesOfDrop(nullptr).isEmpty());
    }
};

LYSTREL_TEST_MAIN(TestDroppedFiles)
#include "tst_dropped_files.moc"
