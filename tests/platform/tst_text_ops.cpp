// Trim, lower case, and the path forms the importer tells apart.
#include "platform/paths.h"
#include "platform/text_ops.h"
#include "support/test_env.h"

#include <QTest>

class TestTextOps : public QObject {
    Q_OBJECT
  private slots:
    void trimSpaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("both ends") << "  a b  "
                                   << "a b";
        QTest::newRow("nothing to trim") << "a"
                                         << "a";
        QTest::newRow("only spaces") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // Spaces only: tabs, line breaks and full-width spaces stay.
        QTest::newRow("tab") << "\ta\t"
                             << "\ta\t";
        QTest::newRow("tab inside spaces") << " \t a \t "
                                           << "\t a \t";
        QTest::newRow("full-width space") << QStringLiteral("　a　") << QStringLiteral("　a　");
        QTest::newRow("no-break space") << QStringLiteral("\u00A0a") << QStringLiteral("\u00A0a");
        QTest::newRow("line break") << " a\n "
                                    << "a\n";
    }
    void trimSpaces() {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(platform::TrimSpaces(text), trimmed);
    }

    void lowerCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::newRow("ascii") << "Song.MP3"
                               << "song.mp3";
        QTest::newRow("already lower") << "mp3"
                                       << "mp3";
        QTest::newRow("japanese unchanged") << QStringLiteral("曲.Mp3") << QStringLiteral("曲.mp3");
        QTest::newRow("folders") << "B\\ReadMe"
                                 << "b\\readme";
    }
    void lowerCase() {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        QCOMPARE(platform::LowerCase(text), lower);
    }

    void absoluteEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("absolute");
        QTest::newRow("drive") << "C:\\music\\a.mp3" << true;
        QTest::newRow("lower-case drive") << "c:\\a.mp3" << true;
        QTest::newRow("network") << "\\\\server\\share\\a.mp3" << true;
        QTest::newRow("drive, forward slash") << "C:/a.mp3" << false;
        QTest::newRow("url") << "file:///music/a.mp3" << false;
        QTest::newRow("one backslash") << "\\music\\a.mp3" << false;
        QTest::newRow("relative") << "sub\\b.mp3" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("colon and backslash too late") << "ab:\\x" << false;
#ifdef Q_OS_WIN
        QTest::newRow("slash") << "/music/a.mp3" << false;
#else
        QTest::newRow("posix absolute") << "/music/a.mp3" << true;
        QTest::newRow("posix relative") << "music/a.mp3" << false;
        QTest::newRow("dot slash") << "./a.mp3" << false;
#endif
    }
    void absoluteEntries() {
        QFETCH(QString, entry);
        QFETCH(bool, absolute);
        QCOMPARE(platform::IsAbsoluteEntry(entry), absolute);
    }

    void folderSeparator() {
#ifdef Q_OS_WIN
        QVERIFY(platform::IsFolderSeparator(QLatin1Char('\\')));
        QVERIFY(!platform::IsFolderSeparator(QLatin1Char('/')));
#else
        QVERIFY(platform::IsFolderSeparator(QLatin1Char('/')));
        QVERIFY(!platform::IsFolderSeparator(QLatin1Char('\\')));
#endif
    }
};

LYSTREL_CORE_TEST_MAIN(TestTextOps)
#include "tst_text_ops.moc"
