// The settings store: text forms, each reader's default, texts that do not convert.
#include "core/store/store.h"
#include "platform/events.h"
#include "platform/settings_backend.h"
#include "support/test_env.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

using namespace settings;

class TestStore : public QObject {
    Q_OBJECT

    // The store under test, as the shared state holds one.
    platform::SettingsBackend store;

    // Writes raw text into the store's file, as a hand edit or another program would.
    void putRaw(const QString& path, const QByteArray& ini) {
        QVERIFY(testfiles::WriteAll(path, ini));
        store.useFile(path);
    }

  private slots:
    void init() { testenv::FreshSettingsFile(store); }

    void colourText_data() {
        QTest::addColumn<qint32>("colour");
        QTest::addColumn<QString>("text");
        QTest::newRow("system caption text") << qint32(0x80000009u) << "-2147483639";
        QTest::newRow("system menu text") << qint32(0x80000007u) << "-2147483641";
        QTest::newRow("white") << qint32(0x00FFFFFF) << "16777215";
        QTest::newRow("green") << qint32(0x0000FF00) << "65280";
        QTest::newRow("black") << qint32(0) << "0";
    }
    void colourText() {
        QFETCH(qint32, colour);
        QFETCH(QString, text);
        QCOMPARE(ColourText(colour), text);
        QCOMPARE(ColourFromText(text, 12345), colour);
        Write(store, key::PicBGColor, colour);
        QCOMPARE(store.read(QStringLiteral("PicBGColor"), QString()), text);
        QCOMPARE(Read(store, key::PicBGColor), colour);
    }

    void sizeText_data() {
        QTest::addColumn<float>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 11.0f << "11";
        QTest::newRow("quarter") << 11.25f << "11.25";
        QTest::newRow("three quarters") << 15.75f << "15.75";
        QTest::newRow("not exact in binary") << 10.8f << "10.8";
        QTest::newRow("largest") << 1638.0f << "1638";
    }
    void sizeText() {
        QFETCH(float, size);
        QFETCH(QString, text);
        QCOMPARE(SizeText(size), text);
        Write(store, key::ListFontSize, size);
        QCOMPARE(store.read(QStringLiteral("ListFontSize"), QString()), text);
        QCOMPARE(Read(store, key::ListFontSize), size);
    }

    void truthText() {
        QCOMPARE(TruthText(true), QStringLiteral("True"));
        QCOMPARE(TruthText(false), QStringLiteral("False"));
        Write(store, key::PicFontBold, true);
        QCOMPARE(store.read(QStringLiteral("PicFontBold"), QString()), QStringLiteral("True"));
        QCOMPARE(Read(store, key::PicFontBold), true);
    }

    // Every reader's default with an empty store.
    void emptyStoreDefaults() {
        QCOMPARE(Read(store, key::ListBGColor), qint32(0x80000009u));
        QCOMPARE(Read(store, key::ListFont), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(Read(store, key::ListFontSize), 11.0f);
        QCOMPARE(Read(store, key::ListFontColor), qint32(0x80000007u));
        QCOMPARE(Read(store, key::ListFontBold), false);
        QCOMPARE(Read(store, key::ListFontItalic), false);
        QCOMPARE(Read(store, key::PicFontSize), 16.0f);
        QCOMPARE(Read(store, key::PicFontColor), qint32(0x80000007u));
        QCOMPARE(Read(store, key::PicBGColor), qint32(0x80000009u));
        QCOMPARE(Read(store, key::PicFont), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(Read(store, key::PicFontBold), false);
        QCOMPARE(Read(store, key::PicFontItalic), false);
        QCOMPARE(Read(store, key::FullPath), true);
        QCOMPARE(Read(store, key::OptionCheck2), false);
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 wav wma mid midi avi mpg mpeg "));
        QCOMPARE(Read(store, key::ExTextForDrop).size(), 34);
        QCOMPARE(Read(store, key::ExTextForSettings), QStringLiteral("mp3 wav wma mid midi avi mpg mpeg"));
        QCOMPARE(Read(store, key::ShowFront), 0);
        QCOMPARE(ReadAsDouble(store, key::ShowFront), 0.0);
        // Reading writes nothing.
        QVERIFY(!store.contains(QStringLiteral("ListFont")));
    }

    // Stored texts the program never writes: each reader falls back to its default, silently.
    void textsThatDoNotConvert_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("colour abc") << "ListBGColor"
                                    << "abc";
        QTest::newRow("colour empty") << "PicFontColor"
                                      << "";
        QTest::newRow("colour too large") << "ListFontColor"
                                          << "4294967296";
        QTest::newRow("colour with fraction") << "PicBGColor"
                                              << "1.5";
        QTest::newRow("size negative") << "ListFontSize"
                                       << "-5";
        QTest::newRow("size zero") << "ListFontSize"
                                   << "0";
        QTest::newRow("size 1e9") << "PicFontSize"
                                  << "1e9";
        QTest::newRow("size NaN") << "PicFontSize"
                                  << "NaN";
        QTest::newRow("size inf") << "PicFontSize"
                                  << "inf";
        QTest::newRow("size trailing text") << "ListFontSize"
                                            << "11pt";
        QTest::newRow("size decimal comma") << "ListFontSize"
                                            << "11,5";
        QTest::newRow("truth maybe") << "PicFontBold"
                                     << "maybe";
        QTest::newRow("truth empty") << "ListFontItalic"
                                     << "";
        QTest::newRow("ShowFront x") << "ShowFront"
                                     << "x";
    }
    void textsThatDoNotConvert() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        store.write(key, text);
        if (key == QLatin1String("ListBGColor"))
            QCOMPARE(Read(store, key::ListBGColor), qint32(0x80000009u));
        else if (key == QLatin1String("PicFontColor"))
            QCOMPARE(Read(store, key::PicFontColor), qint32(0x80000007u));
        else if (key == QLatin1String("ListFontColor"))
            QCOMPARE(Read(store, key::ListFontColor), qint32(0x80000007u));
        else if (key == QLatin1String("PicBGColor"))
            QCOMPARE(Read(store, key::PicBGColor), qint32(0x80000009u));
        else if (key == QLatin1String("ListFontSize"))
            QCOMPARE(Read(store, key::ListFontSize), 11.0f);
        else if (key == QLatin1String("PicFontSize"))
            QCOMPARE(Read(store, key::PicFontSize), 16.0f);
        else if (key == QLatin1String("PicFontBold"))
            QCOMPARE(Read(store, key::PicFontBold), false);
        else if (key == QLatin1String("ListFontItalic"))
            QCOMPARE(Read(store, key::ListFontItalic), false);
        else if (key == QLatin1String("ShowFront")) {
            QCOMPARE(Read(store, key::ShowFront), 0);
            QCOMPARE(ReadAsDouble(store, key::ShowFront), 0.0);
        } else
            QFAIL("row names an unknown key");
        // The text stays in the store as it was: a read never rewrites it.
        QCOMPARE(store.read(key, QStringLiteral("?")), text);
    }

    // Truth values as the original conversion took them: any letter case, or a number.
    void truthFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("2.5") << "2.5" << true;
    }
    void truthFromText() {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(TruthFromText(text, !value), value);
    }

    // Integer keys round as the original 16-bit conversion did (to even on .5).
    void integerRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("asDouble");
        QTest::newRow("1") << "1" << 1 << 1.0;
        QTest::newRow("2") << "2" << 2 << 2.0;
        QTest::newRow("0.5 to even") << "0.5" << 0 << 0.5;
        QTest::newRow("1.5 to even") << "1.5" << 2 << 1.5;
        QTest::newRow("1.0") << "1.0" << 1 << 1.0;
        QTest::newRow("out of 16 bits") << "40000" << 0 << 40000.0;
    }
    void integerRead() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(double, asDouble);
        store.write(QStringLiteral("ShowFront"), text);
        QCOMPARE(Read(store, key::ShowFront), value);
        QCOMPARE(ReadAsDouble(store, key::ShowFront), asDouble);
    }

    // A hand-edited text with commas comes back from QSettings as a list.
    void listValuedText() {
        const QString path = testenv::FreshSettingsFile(store);
        putRaw(path, "[Propaty]\nExText=mp3, ogg, flac\nPicFont=\"A, B\"\n");
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3, ogg, flac"));
        QCOMPARE(Read(store, key::PicFont), QStringLiteral("A, B"));
    }

    // Japanese font names and texts survive the INI file byte for byte.
    void japaneseTextRoundTrip() {
        const QString path = testenv::FreshSettingsFile(store);
        Write(store, key::PicFont, QStringLiteral("HG丸ｺﾞｼｯｸM-PRO"));
        Write(store, key::ExTextForDrop, QStringLiteral("mp3 ogg "));
        store.sync();
        store.useFile(path); // read back from the file itself
        QCOMPARE(Read(store, key::PicFont), QStringLiteral("HG丸ｺﾞｼｯｸM-PRO"));
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 ogg "));
        QSettings raw(path, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Propaty/PicFont")).toString(), QStringLiteral("HG丸ｺﾞｼｯｸM-PRO"));
    }
    // Texts the program writes come back from the file as they were, read by QSettings' own
    // reader (the store writes the file itself, in QSettings' INI form).
    void textsSurviveTheFile_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "mp3 wav ";
        QTest::newRow("empty") << "";
        QTest::newRow("commas") << "a, b,c";
        QTest::newRow("semicolon") << "x;y";
        QTest::newRow("equals sign") << "a=b";
        QTest::newRow("spaces at both ends") << "  both  ";
        QTest::newRow("quotes and backslashes") << "say \"hi\" C:\\dir\\";
        QTest::newRow("starts with @") << "@Invalid()";
        QTest::newRow("starts with @@") << "@@x";
        QTest::newRow("a typed-value lookalike") << "@ByteArray(abc)";
        QTest::newRow("controls and a NUL before hex digits") << QStringLiteral("a\tb\nc\rd") + QChar(0) +
                                                                     QStringLiteral("1f") + QChar(1) +
                                                                     QStringLiteral("ab");
        QTest::newRow("Japanese") << "ＭＳ Ｐゴシック";
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x8E\xB5 music");
        QTest::newRow("line end after a backslash") << "end\\";
    }
    void textsSurviveTheFile() {
        QFETCH(QString, text);
        const QString path = testenv::FreshSettingsFile(store);
        putRaw(path, "; a comment\n[Other]\nkeep=1\n[Propaty]\nListFont=Face\n");
        store.write(QStringLiteral("ExText"), text);
        QVERIFY(store.sync());
        QSettings raw(path, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Propaty/ExText")).toString(), text);
        QCOMPARE(raw.value(QStringLiteral("Propaty/ListFont")).toString(), QStringLiteral("Face"));
        QCOMPARE(raw.value(QStringLiteral("Other/keep")).toString(), QStringLiteral("1"));
        QVERIFY(testfiles::ReadAll(path).startsWith("; a comment\n[Other]\nkeep=1\n"));
        store.useFile(path); // and through the store from the file
        QCOMPARE(store.read(QStringLiteral("ExText"), QString()), text);
    }

    // The store reads the file as it is now: a change made on disk while the program runs (by
    // hand, or by another program) is seen without a new start. With the watcher, by the next
    // read once the event loop has run (its report comes through it: one pass, as the drop's pump
    // makes at least once a millisecond); without one, by the next read at once.
    void changeOnDiskSeenByNextRead_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("watched");
        for (const bool watched : {true, false}) {
            const char* mode = watched ? "watched" : "no watcher";
            const QStringList changes = {QStringLiteral("rewritten in place"),
                                         QStringLiteral("replaced by rename"),
                                         QStringLiteral("removed and written anew"),
                                         QStringLiteral("removed"),
                                         QStringLiteral("created"),
                                         QStringLiteral("created with its folder"),
                                         QStringLiteral("same size and modification time")};
            for (const QString& change : changes) {
                // Only the watcher tells a rewrite of the same size within one tick of the
                // file system's clock: the file's stamp is the same.
                if (!watched && change == QLatin1String("same size and modification time"))
                    continue;
                QTest::addRow("%s, %s", mode, qPrintable(change)) << change << watched;
            }
        }
    }
    void changeOnDiskSeenByNextRead() {
        QFETCH(QString, change);
        QFETCH(bool, watched);
        const QString defaults = QStringLiteral("mp3 wav wma mid midi avi mpg mpeg ");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const bool missing = change.startsWith(QLatin1String("created"));
        const QString folder = change == QLatin1String("created with its folder")
                                   ? dir.filePath(QStringLiteral("not/yet"))
                                   : dir.path();
        const QString path = folder + QStringLiteral("/Lystrel.ini");
        if (!missing)
            QVERIFY(testfiles::WriteAll(path, "[Propaty]\nExText=\"mp3 \"\n"));
        store.allowWatcher(watched);
        store.useFile(path);
        QCOMPARE(Read(store, key::ExTextForDrop), missing ? defaults : QStringLiteral("mp3 "));
        QCOMPARE(store.isWatched(), watched);
        platform::DoEvents();

        QString expected = QStringLiteral("ogg flac");
        if (change == QLatin1String("rewritten in place")) {
            QVERIFY(testfiles::WriteAll(path, "[Propaty]\nExText=ogg flac\n"));
        } else if (change == QLatin1String("replaced by rename")) {
            // As editors save: a new file beside it, renamed over it.
            QVERIFY(testfiles::WriteAll(path + QStringLiteral(".new"), "[Propaty]\nExText=ogg flac\n"));
            QCOMPARE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                              QFile::encodeName(path).constData()),
                     0);
        } else if (change == QLatin1String("removed and written anew")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(testfiles::WriteAll(path, "[Propaty]\nExText=ogg flac\n"));
        } else if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path));
            expected = defaults;
        } else if (change.startsWith(QLatin1String("created"))) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(testfiles::WriteAll(path, "[Propaty]\nExText=ogg flac\n"));
        } else if (change == QLatin1String("same size and modification time")) {
            struct stat before {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
            QVERIFY(testfiles::WriteAll(path, "[Propaty]\nExText=\"ogg \"\n"));
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
            expected = QStringLiteral("ogg ");
        } else {
            QFAIL("row names an unknown change");
        }
        if (watched)
            platform::DoEvents();
        QCOMPARE(Read(store, key::ExTextForDrop), expected);
        QCOMPARE(Read(store, key::ExTextForSettings), expected == defaults ? defaults.trimmed() : expected);
        // The watches follow the file: a second change (in place) is seen as well.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(testfiles::WriteAll(path, "[Propaty]\nExText=wav aac\n"));
        if (watched)
            platform::DoEvents();
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("wav aac"));
        store.allowWatcher(true);
        testenv::FreshSettingsFile(store);
    }

    // A rewrite in place that keeps the file's size and modification time is a change: the file's
    // bytes tell it, whatever its stamp says; a rewrite with the same bytes costs no parse.
    void rewriteOfTheSameSizeAndTimeSeen() {
        const QString path = testenv::FreshSettingsFile(store);
        const QByteArray name = QFile::encodeName(path);
        putRaw(path, "[Propaty]\nExText=\"mp3 \"\n");
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 "));
        QVERIFY(store.isWatched());
        struct stat first {};
        QCOMPARE(::stat(name.constData(), &first), 0);
        const auto rewrite = [&](const QByteArray& ini) {
            QVERIFY(testfiles::WriteAll(path, ini));
            const struct timespec times[2] = {first.st_atim, first.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            struct stat now {};
            QCOMPARE(::stat(name.constData(), &now), 0);
            QCOMPARE(now.st_size, first.st_size);
            QCOMPARE(now.st_mtim.tv_sec, first.st_mtim.tv_sec);
            QCOMPARE(now.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
            QCOMPARE(now.st_ino, first.st_ino);
            platform::DoEvents();
        };
        for (const char* text : {"ogg ", "wav ", "aac "}) {
            rewrite("[Propaty]\nExText=\"" + QByteArray(text) + "\"\n");
            QCOMPARE(Read(store, key::ExTextForDrop), QString::fromLatin1(text));
        }
        const auto before = store.checks();
        rewrite("[Propaty]\nExText=\"aac \"\n");
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("aac "));
        QCOMPARE(store.checks().parses, before.parses);
    }

    // With the watcher and nothing changed, a read looks at nothing on disk; the store's own
    // save costs at most one look afterwards and no parse.
    void unchangedFileCostsNoLook() {
        const QString path = testenv::FreshSettingsFile(store);
        putRaw(path, "[Propaty]\nExText=\"mp3 \"\n");
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 "));
        QVERIFY(store.isWatched());
        platform::DoEvents();
        const auto before = store.checks();
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 "));
        platform::DoEvents();
        QCOMPARE(store.checks().looks, before.looks);
        QCOMPARE(store.checks().parses, before.parses);

        Write(store, key::ShowFront, 1);
        QVERIFY(store.sync());
        platform::DoEvents(); // the watcher reports the save
        const auto saved = store.checks();
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(Read(store, key::ShowFront), 1);
        platform::DoEvents();
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 "));
        QVERIFY(store.checks().looks <= saved.looks + 2);
        QCOMPARE(store.checks().parses, saved.parses);
        // Still watched after its own save, which replaced the file by another: a change by hand
        // is seen.
        QVERIFY(testfiles::WriteAll(path, "[Propaty]\nExText=x\n"));
        platform::DoEvents();
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("x"));
    }

    // A reported change is read in from the event loop, before any read asks: the read that
    // follows (a drop's, once for every dropped path) has no file to parse, whatever it holds.
    void changeReadInBeforeTheNextRead() {
        const QString path = testenv::FreshSettingsFile(store);
        putRaw(path, "[Propaty]\nExText=\"mp3 \"\n");
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 "));
        QVERIFY(store.isWatched());
        const auto before = store.checks();
        QVERIFY(
            testfiles::WriteAll(path, "[Propaty]\nExText=\"" + QByteArray(1024 * 1024, 'x') + " ogg \"\n"));
        QTRY_VERIFY(store.checks().parses > before.parses);
        const auto readIn = store.checks();
        QCOMPARE(Read(store, key::ExTextForDrop),
                 QStringLiteral("mp3 wav wma mid midi avi mpg mpeg ")); // too long
        QCOMPARE(store.checks().parses, readIn.parses);
        QCOMPARE(store.checks().looks, readIn.looks);
    }

    // Where no watcher can be had, every read looks at the file (and sees a change at once).
    void withoutWatcherEveryReadLooks() {
        store.allowWatcher(false);
        const QString path = testenv::FreshSettingsFile(store);
        putRaw(path, "[Propaty]\nExText=\"mp3 \"\n");
        QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 "));
        QVERIFY(!store.isWatched());
        const auto before = store.checks();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(Read(store, key::ExTextForDrop), QStringLiteral("mp3 "));
        QCOMPARE(store.checks().looks, before.looks + 10);
        QCOMPARE(store.checks().parses, before.parses);
        store.allowWatcher(true);
        testenv::FreshSettingsFile(store);
    }

    // The program's writes and the other writer's both survive: the write sets its keys in the
    // file as it is on disk at that moment.
    void writesKeepChangesMadeOnDisk() {
        const QString path = testenv::FreshSettingsFile(store);
        putRaw(path, "[Propaty]\nListFont=Old\nExText=mp3 \n");
        QCOMPARE(Read(store, key::ListFont), QStringLiteral("Old"));
        Write(store, key::ShowFront, 1);
        QVERIFY(testfiles::WriteAll(path, "[Propaty]\nListFont=By hand\nExText=mp3 \nPicFont=Also\n"));
        QCOMPARE(Read(store, key::ShowFront), 1); // not on disk yet, and not lost
        // The save looks at the file as it is, though the watcher's report has not come yet.
        QVERIFY(store.sync());
        QCOMPARE(Read(store, key::ListFont), QStringLiteral("By hand"));
        QCOMPARE(Read(store, key::PicFont), QStringLiteral("Also"));
        QSettings raw(path, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("Propaty/ShowFront")).toString(), QStringLiteral("1"));
        QCOMPARE(raw.value(QStringLiteral("Propaty/ListFont")).toString(), QStringLiteral("By hand"));
        QCOMPARE(raw.value(QStringLiteral("Propaty/PicFont")).toString(), QStringLiteral("Also"));
    }
};

LYSTREL_CORE_TEST_MAIN(TestStore)
#include "tst_store.moc"
