// The settings file's INI grammar against QSettings' own: what either writes, the other reads
// alike, and a hand-edited file reads the same through both.
#include "platform/ini_file.h"
#include "support/test_env.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using platform::ini::EscapedValue;
using platform::ini::SectionTexts;
using platform::ini::WithValue;

namespace {

// What the store takes from QSettings for the keys of section Propaty in the file `path`: its
// texts (a list joined by ", "), leaving out what QSettings reads as another type.
QHash<QString, QString> textsQSettingsReads(const QString& path) {
    QSettings reader(path, QSettings::IniFormat);
    QHash<QString, QString> texts;
    const QString prefix = QStringLiteral("Propaty/");
    const QStringList all = reader.allKeys();
    for (const QString& full : all) {
        const QString key = full.mid(prefix.size());
        if (!full.startsWith(prefix) || key.isEmpty() || key.contains(u'/'))
            continue;
        const QVariant value = reader.value(full);
        switch (value.typeId()) {
        case QMetaType::QStringList:
            texts.insert(key, value.toStringList().join(QStringLiteral(", ")));
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            texts.insert(key, value.toString());
            break;
        default:
            break; // no text: the store's reader takes its default
        }
    }
    return texts;
}

QString describe(const QHash<QString, QString>& texts) {
    QStringList lines;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        lines << it.key() + QStringLiteral(" = [") + it.value() + u']';
    lines.sort();
    return lines.join(u'\n');
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int files_ = 0;

    // A file of its own name for every text: QSettings keeps what it read of a file by name.
    QString fileWith(const QByteArray& ini) {
        const QString path = dir_.filePath(QStringLiteral("f%1.ini").arg(++files_));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
            return QString();
        return path;
    }

    void compareWithQSettings(const QByteArray& ini) {
        const QString path = fileWith(ini);
        QVERIFY(!path.isEmpty());
        const QString ours = describe(SectionTexts(ini, QStringLiteral("Propaty")));
        const QString theirs = describe(textsQSettingsReads(path));
        if (ours != theirs)
            qWarning().noquote() << "INI text:" << ini.toPercentEncoding(" =[]\\\";,\n");
        QCOMPARE(ours, theirs);
    }

  private slots:
    // Hand-edited files: every way of the grammar read as QSettings reads it.
    void readAsQSettingsReads_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("plain") << QByteArray("[Propaty]\nExText=mp3 ogg \nListFont=Face\n");
        QTest::newRow("quotes and blanks")
            << QByteArray("[Propaty]\nA=  \"  x  \"  \nB= y  \nC=\"a\"b \"c\" \n");
        QTest::newRow("escapes") << QByteArray(
            "[Propaty]\nA=\\x41\\101\\0\\q\\n\\t\\\\\\\"z\nB=\\x\nC=\\x1234567g\n");
        QTest::newRow("backslash at the end") << QByteArray("[Propaty]\nA=abc  \\\nB=abc  \\x\nC=x\\\ny\n");
        QTest::newRow("lists") << QByteArray(
            "[Propaty]\nA=a, b ,c\nB=\"a, b\", c\nC=,\nD=a,\"\"\nE=@@a, @@b\n");
        QTest::newRow("typed values")
            << QByteArray("[Propaty]\nA=@@x\nB=@ByteArray(abc)\nC=@Invalid()\nD=@Rect(1 2 3 4)\n"
                          "E=@Rect(1 2)\nF=@Size(1 2)\nG=@String(abc)\nH=@x\nI=@a, b\n"
                          "J=@ByteArray(\xc3\xa9)\nK=@Variant(\\0\\0\\0\\x7f)\n");
        QTest::newRow("comments and semicolons")
            << QByteArray("; c\n[Propaty] ; c\nA=x;y\nB=\"x;y\"\n;C=z\n  ; D=z\n");
        QTest::newRow("lines carried over")
            << QByteArray("[Propaty]\nA=\"x\ny\"\nB=x\\\r\ny\nC=\"x\r\ny\"\n");
        QTest::newRow("line ends and BOM")
            << QByteArray("\xef\xbb\xbf[Propaty]\r\nA=1\r\rB=2\n\n\nC = 3 \r\n");
        QTest::newRow("duplicates") << QByteArray("[Propaty]\nA=1\nA=2\n[Other]\nA=3\n[Propaty]\nB=4\nA=5\n");
        QTest::newRow("General's keys of the section") << QByteArray(
            "Propaty\\A=1\nPropaty/B=2\n[Propaty]\nA=3\n[General]\nPropaty\\C=4\n[general]\nPropaty\\B=5\n");
        QTest::newRow("%General") << QByteArray("[%General]\nA=1\n[Propaty]\nA=2\n");
        QTest::newRow("escaped names")
            << QByteArray("[Propat%79]\nA%20B=1\n%U0041=2\n%4=3\n%zz=4\n[ Propaty ]\nC=5\n");
        QTest::newRow("letter case") << QByteArray("[propaty]\nA=1\n[PROPATY]\nB=2\n[Propaty]\na=3\n");
        QTest::newRow("no closing bracket") << QByteArray("[Propaty\nA=1\n[Propaty]x]\nB=2\n");
        QTest::newRow("equals signs") << QByteArray("[Propaty]\nA==b\n\"B=c\"=d\nE\n=f\n");
        QTest::newRow("not UTF-8") << QByteArray(
            "[Propaty]\nA=\xe3\x81\nB=\xff x\nC=\xe3\"\x81\x82\"\nD=\xe3\x81\x82\n\xe3=1\n");
        QTest::newRow("sub-sections") << QByteArray("[Propaty\\Sub]\nA=1\n[Propaty]\nSub\\B=2\n");
    }
    void readAsQSettingsReads() {
        QFETCH(QByteArray, ini);
        compareWithQSettings(ini);
    }

    // Texts made at random of the grammar's own characters, read both ways.
    void randomTextsReadAsQSettingsReads() {
        static const char* const kPieces[] = {"[Propaty]", "[General]", "[x]",  "\n", "\r\n",     "\r", "=",
                                              "A",         "B",         " ",    "\t", "\"",       ",",  ";",
                                              "\\",        "\\x",       "4",    "@",  "@@",       "(",  ")",
                                              "%",         "\xe3",      "\x81", "é",  "Propaty\\"};
        QRandomGenerator random(22);
        for (int sample = 0; sample < 1500; ++sample) {
            QByteArray ini;
            const int pieces = random.bounded(1, 40);
            for (int i = 0; i < pieces; ++i)
                ini += kPieces[random.bounded(int(std::size(kPieces)))];
            compareWithQSettings(ini);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // What QSettings writes, read here; what is written here, read by QSettings.
    void textsBothWays_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "mp3 wav ";
        QTest::newRow("empty") << "";
        QTest::newRow("commas") << "a, b,c";
        QTest::newRow("semicolon and equals sign") << "x;y=z";
        QTest::newRow("blanks at both ends") << "  both  ";
        QTest::newRow("quotes and backslashes") << "say \"hi\" C:\\dir\\";
        QTest::newRow("@ first") << "@Invalid()";
        QTest::newRow("@@ first") << "@@x";
        QTest::newRow("controls") << QStringLiteral("a\tb\nc\rd") + QChar(1) + QStringLiteral("ab");
        QTest::newRow("Japanese") << "ＭＳ Ｐゴシック";
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x8E\xB5 music");
    }
    void textsBothWays() {
        QFETCH(QString, text);
        const QString written = dir_.filePath(QStringLiteral("qsettings-%1.ini").arg(++files_));
        {
            QSettings writer(written, QSettings::IniFormat);
            writer.setValue(QStringLiteral("Propaty/ExText"), text);
            writer.setValue(QStringLiteral("Other/keep"), QStringLiteral("1"));
            writer.sync();
            QCOMPARE(writer.status(), QSettings::NoError);
        }
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(SectionTexts(bytes, QStringLiteral("Propaty")).value(QStringLiteral("ExText")), text);

        const QByteArray ours =
            WithValue(bytes, "Propaty", "ExText", EscapedValue(text + QStringLiteral("!")));
        const QString path = fileWith(ours);
        QSettings reader(path, QSettings::IniFormat);
        QCOMPARE(reader.value(QStringLiteral("Propaty/ExText")).toString(), text + QStringLiteral("!"));
        QCOMPARE(reader.value(QStringLiteral("Other/keep")).toString(), QStringLiteral("1"));
    }

    // Where the key's line is replaced or the line added: the line that counts, as the reader
    // finds it; the file's other lines keep their bytes.
    void valueSetInTheText_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no file") << QByteArray() << QByteArray("[Propaty]\nShowFront=1\n");
        QTest::newRow("other section only")
            << QByteArray("[a]\nk=v") << QByteArray("[a]\nk=v\n\n[Propaty]\nShowFront=1\n");
        QTest::newRow("key replaced, comment kept")
            << QByteArray("[Propaty]\r\nShowFront = 0 ;old\r\nExText=x\r\n")
            << QByteArray("[Propaty]\r\nShowFront=1;old\r\nExText=x\r\n");
        QTest::newRow("added to the section")
            << QByteArray("[Propaty]\nExText=x\n\n[b]\nShowFront=0\n")
            << QByteArray("[Propaty]\nExText=x\nShowFront=1\n\n[b]\nShowFront=0\n");
        QTest::newRow("the last of two lines")
            << QByteArray("[Propaty]\nShowFront=0\n[Propaty]\nShowFront=2\n")
            << QByteArray("[Propaty]\nShowFront=0\n[Propaty]\nShowFront=1\n");
        QTest::newRow("a value over two lines") << QByteArray("[Propaty]\nShowFront=\"0\n0\"\nExText=x\n")
                                                << QByteArray("[Propaty]\nShowFront=1\nExText=x\n");
        QTest::newRow("UTF-8 mark") << QByteArray("\xef\xbb\xbf[Propaty]\nShowFront=0\n")
                                    << QByteArray("\xef\xbb\xbf[Propaty]\nShowFront=1\n");
        QTest::newRow("General's line left, the section gets its own")
            << QByteArray("Propaty\\ShowFront=0\n[Propaty]\nExText=x\n")
            << QByteArray("Propaty\\ShowFront=0\n[Propaty]\nExText=x\nShowFront=1\n");
        QTest::newRow("the section's line counts over General's")
            << QByteArray("[Propaty]\nShowFront=2\n[General]\nPropaty\\ShowFront=0\n")
            << QByteArray("[Propaty]\nShowFront=1\n[General]\nPropaty\\ShowFront=0\n");
        QTest::newRow("escaped section and key names")
            << QByteArray("[Propat%79]\nShow%46ront=0\n") << QByteArray("[Propat%79]\nShow%46ront=1\n");
    }
    void valueSetInTheText() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(WithValue(before, "Propaty", "ShowFront", "1"), after);
        // And QSettings reads the value that was set.
        const QString path = fileWith(after);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Propaty/ShowFront")).toString(),
                 QStringLiteral("1"));
    }
};

LYSTREL_CORE_TEST_MAIN(TestIniFile)
#include "tst_ini_file.moc"
