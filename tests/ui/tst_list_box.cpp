// The width of the widest entry, which every row of the list is laid out by: found among entries
// that share folders, hold pairs, tabs and Japanese, or pass the display cut, and found again after
// the list grows, empties or changes its font.
#include "support/test_main.h"
#include "ui/list_box.h"

#include <QFontMetricsF>
#include <QTest>

#include <cmath>

namespace {

// The width the rows are laid out by: the widest display text as the list's font measures it.
int widestDisplayWidth(const ListBox& list, const QStringList& entries) {
    const QFontMetricsF metrics(list.font());
    qreal widest = 0;
    for (const QString& entry : entries)
        widest = qMax(widest, metrics.horizontalAdvance(PlaylistModel::DisplayText(entry)));
    return int(std::ceil(widest));
}

// Nine entries in a folder, one of them (at `at`) with a wider last name: more entries than the
// list measures exactly, so an entry whose width is underestimated is missed.
// The names are lowercase letters and digits, which the default font does not kern: each entry is
// as wide as its characters.
QStringList inFolder(const QString& folder, int at, const QString& narrow, const QString& wide) {
    QStringList entries;
    for (int i = 0; i < 9; ++i)
        entries << folder + (i == at ? wide : narrow);
    return entries;
}

} // namespace

class TestListBox : public QObject {
    Q_OBJECT
  private slots:
    // The widest entry is found among entries that share folders with the entry before them,
    // whatever the shared part holds and wherever the entries part.
    void widestEntry_data() {
        QTest::addColumn<QStringList>("entries");
        const QString music = QStringLiteral("/home/user/Music/Artist/Album/");
        QTest::newRow("one folder, widest last") << inFolder(music, 8, "01 - iiii.mp3", "01 - mmmm.mp3");
        QTest::newRow("one folder, widest first") << inFolder(music, 0, "01 - iiii.mp3", "01 - mmmm.mp3");
        QTest::newRow("one folder, widest in the middle")
            << inFolder(music, 4, "01 - iiii.mp3", "01 - mmmm.mp3");
        // Parting at the last and at the first of a block of eight characters (15 and 16 shared).
        QTest::newRow("parting at unit 16")
            << inFolder(QStringLiteral("/abcdefg/abcdef"), 8, "i.mp3", "m.mp3");
        QTest::newRow("parting at unit 17")
            << inFolder(QStringLiteral("/abcdefg/abcdefg"), 8, "i/abcdeh.mp3", "m/abcdeh.mp3");
        QTest::newRow("parting at unit 8") << inFolder(QStringLiteral("/abcdef"), 8, "i/x.mp3", "m/x.mp3");
        QTest::newRow("parting after whole blocks, short tail")
            << inFolder(QStringLiteral("/abcdefg/abcdefg"), 8, "i", "m");
        QTest::newRow("Japanese folders") << inFolder(QStringLiteral("/ホーム/音楽/アーティスト/アルバム/"),
                                                      8, "一曲目.mp3", "二曲目の長い名前.mp3");
        QTest::newRow("surrogate pairs in the folder")
            << inFolder(QStringLiteral("/music/\U0001F3B5\U0001F3B6\U0001F3B5/"), 8, "a.mp3", "mmmm.mp3");
        // A pair across the end of the first block of eight: its halves at units 8 and 9.
        QTest::newRow("surrogate pair across a block")
            << inFolder(QStringLiteral("/music/\U0001F3B5abcdefg/"), 8, "a.mp3", "mmmm.mp3");
        QTest::newRow("pair parting at its low half")
            << inFolder(QStringLiteral("/music/"), 8, QStringLiteral("\U0001F3B5iiiiiiii"),
                        QStringLiteral("\U0001F3B6mmmmmmmm"));
        QString pairs;
        for (int i = 0; i < 27; ++i)
            pairs += QStringLiteral("\U0001F3B5");
        QTest::newRow("widest by its pairs")
            << inFolder(QStringLiteral("/music/"), 8, QString(16, 'm'), pairs);
        // The entry after one with a pair shares its folder with it, not with the one before.
        const QString afterPair = QStringLiteral("/music/\U0001F3B5") + QString(20, 'i');
        QTest::newRow("the same entry after one with a pair")
            << QStringList{QStringLiteral("/music/a") + QString(16, 'm'), afterPair, afterPair};
        QTest::newRow("lone high surrogate, then a pair")
            << (QStringList{QStringLiteral("/music/") + QChar(0xD83C) + QStringLiteral("abcdefgh")} +
                inFolder(QStringLiteral("/music/\U0001F3B5"), 8, "abcdefgh", "mmmmmmmm"));
        QTest::newRow("tabs in the folder")
            << inFolder(QStringLiteral("/a\tb\t\t/c\td/"), 8, "i.mp3", "m.mp3");
        QTest::newRow("each a prefix of the next") << QStringList{"/a",
                                                                  "/a/bcdefgh",
                                                                  "/a/bcdefgh/ijklmn",
                                                                  "/a/bcdefgh/ijklmn/opqrstuv/mmm",
                                                                  "/a/bcdefgh/ijklmn/opqrstuv",
                                                                  "/a/bcdefgh/ijklmn",
                                                                  "/a/bcdefgh",
                                                                  "/a",
                                                                  "/a/b",
                                                                  "/a/bc"};
        QTest::newRow("each a prefix of the one before") << QStringList{"/a/bcdefgh/ijklmnop/qrstuvwx/mmm",
                                                                        "/a/bcdefgh/ijklmnop/qrstuvwx",
                                                                        "/a/bcdefgh/ijklmnop",
                                                                        "/a/bcdefgh/ijkl",
                                                                        "/a/bcdefgh",
                                                                        "/a/bcd",
                                                                        "/a",
                                                                        "",
                                                                        "/a/bcdefgh/ijklmnop/qrstuvwx/i"};
        QTest::newRow("the same entry again")
            << QStringList(9, QStringLiteral("/home/user/Music/The same song.mp3"));
        QTest::newRow("short entries")
            << QStringList{"a", "ab", "", "m", "abc", "i", "mm", "a", "ab", "abcdefg"};
        const qsizetype limit = PlaylistModel::kDisplayLimit;
        const QString longFolder = QStringLiteral("/") + QString(limit + 100, QLatin1Char('i'));
        QTest::newRow("longer than the display cut, sharing beyond it")
            << QStringList{QStringLiteral("/a.mp3"), longFolder + QStringLiteral("/a.mp3"),
                           longFolder + QStringLiteral("/mmmmmmmmmmmm.mp3"), QStringLiteral("/b.mp3")};
        // Cut at limit - 1 (a pair is never halved) and at the limit, in the same folder.
        QTest::newRow("longer than the display cut, a pair at the cut")
            << QStringList{QString(limit - 1, QLatin1Char('i')) + QStringLiteral("\U0001F3B5mmmm"),
                           QString(limit - 1, QLatin1Char('i')) + QStringLiteral("mmmmm")};
        QTest::newRow("longer than the display cut and not")
            << QStringList{QString(limit - 8, QLatin1Char('i')) + QStringLiteral("mmmmmmmm"),
                           QString(limit + 8, QLatin1Char('i')), QString(limit - 8, QLatin1Char('i'))};
        QStringList mixed;
        for (int artist = 0; artist < 40; ++artist)
            for (int track = 1; track <= 12; ++track)
                mixed << QStringLiteral("/home/user/Music/%1 %2/Album %3/%4 - title %5.mp3")
                             .arg(artist % 3 ? QStringLiteral("Artist") : QStringLiteral("アーティスト"))
                             .arg(artist)
                             .arg(artist % 5)
                             .arg(track, 2, 10, QLatin1Char('0'))
                             .arg(
                                 QString((artist * 7 + track * 13) % 31, QLatin1Char(track % 2 ? 'm' : 'i')));
        QTest::newRow("a collection by artist and album") << mixed;
    }
    void widestEntry() {
        QFETCH(QStringList, entries);
        ListBox list;
        for (const QString& entry : entries)
            list.AddItem(entry);
        QCOMPARE(list.WidestTextWidth(), widestDisplayWidth(list, entries));
    }

    // Entries appended after the list was measured are measured on from where it stopped; after
    // 全て削除 and after a change of font the list is measured anew.
    void widestEntryAfterChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("more entries") << "append";
        QTest::newRow("cleared") << "clear";
        QTest::newRow("larger font") << "font size";
        QTest::newRow("bold") << "bold";
    }
    void widestEntryAfterChanges() {
        QFETCH(QString, change);
        const QString folder = QStringLiteral("/home/user/Music/Artist/Album/");
        const QStringList first = inFolder(folder, 8, "01 - iiii.mp3", "01 - mmmm.mp3");
        const QStringList second = inFolder(folder, 8, "02 - iiii.mp3", "02 - mmmmmmmm.mp3");
        ListBox list;
        for (const QString& entry : first)
            list.AddItem(entry);
        QCOMPARE(list.WidestTextWidth(), widestDisplayWidth(list, first));
        QStringList expected = first;
        if (change == "clear") {
            list.Clear();
            expected.clear();
            QCOMPARE(list.WidestTextWidth(), 0);
        } else if (change == "font size") {
            list.SetFontSize(list.FontSize() * 2);
        } else if (change == "bold") {
            list.SetFontBold(true);
        }
        for (const QString& entry : second)
            list.AddItem(entry);
        expected += second;
        QCOMPARE(list.WidestTextWidth(), widestDisplayWidth(list, expected));
    }
};

LYSTREL_TEST_MAIN(TestListBox)
#include "tst_list_box.moc"
