// The fault table of the settings store: texts the program never writes, an empty font name,
// values longer than the store reads, and a settings file that cannot be read or written or is
// no INI file. Whatever the store holds, the program starts on the defaults of what does not convert,
// draws its windows and says nothing; no setting it did not change is lost.
#include "core/shared.h"
#include "core/store/store.h"
#include "platform/ini_file.h"
#include "platform/settings_backend.h"
#include "platform/widgets/topmost.h"
#include "support/as_user.h"
#include "support/drops.h"
#include "support/fake_desktop.h"
#include "support/scratch_mount.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/title_strip.h"
#include "ui/windows/settings_window.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const char* const kAllKeys[] = {
    "ListBGColor", "ListFont",     "ListFontSize", "ListFontColor", "ListFontBold", "ListFontItalic",
    "PicFontSize", "PicFontColor", "PicBGColor",   "PicFont",       "PicFontBold",  "PicFontItalic",
    "DelDir",      "FullPath",     "OptionCheck2", "ExText",        "ShowFront"};

QString stored(platform::SettingsBackend& store, const char* key) {
    return store.read(QString::fromLatin1(key), QStringLiteral("<missing>"));
}

} // namespace

class TestSettingsFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDesktop> fake;
    std::unique_ptr<QTemporaryDir> dir;
    // The store as the user left it before the program starts: the tests fill it, and the main
    // window that startUp() makes reads its file.
    platform::SettingsBackend store;

    // Starts the main window on the store as it stands, as the program does.
    std::unique_ptr<Main> startUp() {
        auto window = std::make_unique<Main>();
        store.sync();
        window->Shared().settings.useFile(store.fileName());
        window->Form_Load();
        return window;
    }
    // The user sees the windows drawn and no message; nothing ended the program.
    void verifyRunsQuietly(Main& window) {
        QVERIFY(window.isVisible());
        QVERIFY(!window.grab().isNull());
        window.Timer1_Timer();
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(fake->ends, 0);
    }
    // Opens the settings window, looks at it and leaves it with Cancel.
    Form2* openSettings(Main& window) {
        window.propaty_Click();
        Form2* form = window.findChild<Form2*>();
        if (form && form->grab().isNull())
            return nullptr;
        return form;
    }

  private slots:
    void init() {
        testenv::FreshSettingsFile(store);
        fake = std::make_unique<FakeDesktop>();
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        fake.reset();
        dir.reset();
        testenv::FreshSettingsFile(store);
    }

    // One text in every key at once.
    void everyKeyHolds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sizeConverts");   // a font size the program takes
        QTest::addColumn<bool>("colourConverts"); // a colour the program takes
        QTest::addColumn<bool>("truth");          // what the truth values read as

        QTest::newRow("abc") << "abc" << false << false << false;
        QTest::newRow("-5") << "-5" << false << true << true;
        QTest::newRow("0") << "0" << false << true << false;
        QTest::newRow("1e9") << "1e9" << false << false << true;
        QTest::newRow("NaN") << "NaN" << false << false << false;
        QTest::newRow("maybe") << "maybe" << false << false << false;
        QTest::newRow("x") << "x" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
        QTest::newRow("inf") << "inf" << false << false << false;
        QTest::newRow("tiny size 1e-30") << "1e-30" << true << false << true;
        QTest::newRow("largest size 1638") << "1638" << true << true << true;
        QTest::newRow("colour past 32 bits") << "4294967296" << false << false << true;
        QTest::newRow("a list (commas)") << "1, 2, 3" << false << false << false;
        QTest::newRow("NUL character") << QString(QChar(0)) << false << false << false;
        QTest::newRow("the longest value read, 9s")
            << QString(platform::SettingsBackend::kMaxValueLength, QLatin1Char('9')) << false << false
            << false;
    }
    void everyKeyHolds() {
        QFETCH(QString, text);
        QFETCH(bool, sizeConverts);
        QFETCH(bool, colourConverts);
        QFETCH(bool, truth);
        for (const char* key : kAllKeys)
            store.write(QString::fromLatin1(key), text);

        auto window = startUp();
        verifyRunsQuietly(*window);
        if (!sizeConverts) {
            QCOMPARE(window->List1->FontSize(), 11.0f);
            QCOMPARE(window->Pic->FontSize(), 16.0f);
        }
        if (!colourConverts) {
            QCOMPARE(window->List1->BackColor(), qint32(0x80000009u));
            QCOMPARE(window->List1->ForeColor(), qint32(0x80000007u));
            QCOMPARE(window->Pic->BackColor(), qint32(0x80000009u));
            QCOMPARE(window->Pic->ForeColor(), qint32(0x80000007u));
        }
        QCOMPARE(window->List1->FontBold(), truth);
        QCOMPARE(window->Pic->FontItalic(), truth);
        QVERIFY(!platform::IsTopmost(window.get())); // ShowFront makes a window topmost only at 1

        // The settings window opens on the same store and Cancel writes nothing.
        Form2* form = openSettings(*window);
        QVERIFY(form);
        QCOMPARE(form->Option2->isChecked(), truth);
        QVERIFY(!form->ShowFront->isChecked());
        QCOMPARE(form->ExTextText(), text);
        form->Command2_Click();
        QVERIFY(fake->messages.isEmpty());

        // Reading rewrote nothing: every key still holds the text.
        for (const char* key : kAllKeys)
            QVERIFY2(stored(window->Shared().settings, key) == text, key);
    }

    // An empty font name: the list and strip draw in the default face, and the name comes back
    // unchanged at close.
    void emptyFontName() {
        settings::Write(store, settings::key::ListFont, QString());
        settings::Write(store, settings::key::PicFont, QString());
        auto window = startUp();
        verifyRunsQuietly(*window);
        QCOMPARE(window->List1->FontName(), QString());
        QCOMPARE(window->Pic->FontName(), QString());
        qint16 cancel = 0;
        window->Form_Unload(cancel);
        QCOMPARE(stored(window->Shared().settings, "ListFont"), QString());
        QCOMPARE(stored(window->Shared().settings, "PicFont"), QString());
    }

    // Values longer than the store's bound (a file edited by hand or by another program) are
    // read as their key's default, each reader's own; a value of the bound's length is read as
    // it is. Every kind of key, the value written into the file as QSettings writes it.
    void longValuesReadAsDefault_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read"); // as the key's reader gives it, in text
        const qsizetype bound = platform::SettingsBackend::kMaxValueLength;
        // `tail` after zeros, or after x's and a space for a text, to `length` characters.
        const auto padded = [](qsizetype length, const QString& tail, QChar pad) {
            return QString(length - tail.size(), pad) + tail;
        };
        const struct {
            const char* kind;
            const char* key;
            QString tail;
            QChar pad;
            QString asRead; // the value at the bound, read
            QString fallback;
        } kinds[] = {
            {"colour", "ListBGColor", QStringLiteral("255"), u'0', QStringLiteral("255"),
             QStringLiteral("-2147483639")},
            {"size", "ListFontSize", QStringLiteral("12.5"), u'0', QStringLiteral("12.5"),
             QStringLiteral("11")},
            {"truth value", "ListFontBold", QStringLiteral("1"), u'0', QStringLiteral("True"),
             QStringLiteral("False")},
            {"integer", "ShowFront", QStringLiteral("1"), u'0', QStringLiteral("1"), QStringLiteral("0")},
            {"font name", "ListFont", QStringLiteral(" Face"), u'F', QString(),
             QStringLiteral("ＭＳ Ｐゴシック")},
            {"extension list, drop", "ExText", QStringLiteral(" mp3 "), u'x', QString(),
             QStringLiteral("mp3 wav wma mid midi avi mpg mpeg ")},
            {"extension list, settings window", "ExText-settings", QStringLiteral(" mp3 "), u'x', QString(),
             QStringLiteral("mp3 wav wma mid midi avi mpg mpeg")},
        };
        for (const auto& k : kinds) {
            const QString atBound = padded(bound, k.tail, k.pad);
            QTest::addRow("%s at the bound", k.kind)
                << k.key << atBound << (k.asRead.isEmpty() ? atBound : k.asRead);
            QTest::addRow("%s one above", k.kind) << k.key << padded(bound + 1, k.tail, k.pad) << k.fallback;
            QTest::addRow("%s, 10 MB", k.kind)
                << k.key << padded(10 * 1024 * 1024, k.tail, k.pad) << k.fallback;
        }
        // A hand-edited text with commas comes back as a list; its items joined count.
        QString items(bound - 3 * ((bound - 1) / 3), QLatin1Char('a')); // then ", a" to the bound
        while (items.size() < bound)
            items += QStringLiteral(", a");
        QTest::newRow("list at the bound") << "ExText" << items << items;
        QTest::newRow("list one above")
            << "ExText" << items + QLatin1Char('a') << QStringLiteral("mp3 wav wma mid midi avi mpg mpeg ");
    }
    void longValuesReadAsDefault() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, read);
        const bool forSettings = key == QLatin1String("ExText-settings");
        const QString stored = forSettings ? QStringLiteral("ExText") : key;
        const QString ini = dir->filePath(QStringLiteral("Lystrel.ini"));
        const QByteArray line = value.contains(QLatin1Char(','))
                                    ? value.toUtf8() // as a hand-edited file holds it: a list
                                    : platform::ini::EscapedValue(value);
        QVERIFY(testfiles::WriteAll(ini, "[Propaty]\n" + stored.toUtf8() + '=' + line + "\nPicFont=Kept\n"));
        store.useFile(ini);
        using namespace settings;
        QString got;
        if (key == QLatin1String("ListBGColor"))
            got = ColourText(Read(store, key::ListBGColor));
        else if (key == QLatin1String("ListFontSize"))
            got = SizeText(Read(store, key::ListFontSize));
        else if (key == QLatin1String("ListFontBold"))
            got = TruthText(Read(store, key::ListFontBold));
        else if (key == QLatin1String("ShowFront"))
            got = IntegerText(Read(store, key::ShowFront));
        else if (key == QLatin1String("ListFont"))
            got = Read(store, key::ListFont);
        else
            got = Read(store, forSettings ? key::ExTextForSettings : key::ExTextForDrop);
        QVERIFY2(got == read, qPrintable(got.left(80)));
        QCOMPARE(Read(store, key::PicFont), QStringLiteral("Kept")); // the other keys are read as ever
    }

    // An extension list at the bound works as any other: a drop finds the word at its end, the
    // settings window shows all of it and its OK stores all of it. One above it, and one of
    // 10 MB, is the default list for the drop and for the window; the file keeps it until the
    // window's OK stores what the window shows.
    void longExtensionList_data() {
        QTest::addColumn<qsizetype>("length");
        const qsizetype bound = platform::SettingsBackend::kMaxValueLength;
        QTest::newRow("at the bound") << bound;
        QTest::newRow("one above") << bound + 1;
        QTest::newRow("10 MB") << qsizetype(10 * 1024 * 1024);
    }
    void longExtensionList() {
        QFETCH(qsizetype, length);
        const bool read = length <= platform::SettingsBackend::kMaxValueLength;
        QString list;
        while (list.size() < length - 4)
            list += QStringLiteral("x ");
        list = list.left(length - 4) + QStringLiteral("mp3 ");
        QCOMPARE(list.size(), length);
        const QString ini = dir->filePath(QStringLiteral("Lystrel.ini"));
        const QByteArray file =
            "[Propaty]\nExText=" + platform::ini::EscapedValue(list) + "\nListFont=Kept\n";
        QVERIFY(testfiles::WriteAll(ini, file));
        store.useFile(ini);

        auto window = startUp();
        const QString song = dir->filePath(QStringLiteral("a.mp3"));
        const QString sound = dir->filePath(QStringLiteral("b.wav")); // in the default list only
        window->List1_OLEDragDrop({song, sound});
        QCOMPARE(entriesOf(*window->List1), (read ? QStringList{song} : QStringList{song, sound}));
        verifyRunsQuietly(*window);

        Form2* form = openSettings(*window);
        QVERIFY(form);
        const QString shown = read ? list : QStringLiteral("mp3 wav wma mid midi avi mpg mpeg");
        QVERIFY(form->ExTextText() == shown);
        form->Command2_Click(); // Cancel: nothing written, the file as it was
        QCoreApplication::processEvents();
        QVERIFY(testfiles::ReadAll(ini) == file);
        form = openSettings(*window);
        QVERIFY(form);
        form->Command1_Click();
        window->Shared().settings.sync();
        QVERIFY(stored(window->Shared().settings, "ExText") == (read ? list : shown + QLatin1Char(' ')));
        QCOMPARE(stored(window->Shared().settings, "ListFont"), QStringLiteral("Kept"));
        testenv::FreshSettingsFile(store);
    }

    // The settings file itself is at fault. The program runs on the defaults of what it cannot
    // read and says nothing (the store's failures are never examined); the file is not harmed.
    void settingsFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unreadable (permissions)") << "unreadable";
        QTest::newRow("a folder") << "folder";
#ifdef Q_OS_UNIX
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("a link to /dev/zero") << "device";
#endif
        QTest::newRow("unwritable (read-only mount)") << "readOnlyMount";
        QTest::newRow("on a full disk") << "fullDisk";
        QTest::newRow("on a disk with less room than the new file") << "nearlyFullDisk";
        QTest::newRow("not an INI file (binary)") << "binary";
        QTest::newRow("not an INI file (text)") << "text";
        QTest::newRow("an INI file with broken lines") << "broken";
    }
    void settingsFile() {
        QFETCH(QString, kind);
        QString ini = dir->filePath(QStringLiteral("Lystrel.ini"));
        const QByteArray good = "[Propaty]\nListFont=Stored Face\nListFontSize=15.75\nExText=ogg \n";
        std::unique_ptr<ScratchMount> mount;
        bool storedSurvives = false; // the stored values are read
        QString longList;            // an extension list the settings window stores
        if (kind == QLatin1String("unreadable")) {
            // The user's own file in the user's own folder, which the user may not read: the
            // program runs as that user (root reads every file), on the defaults, and the file
            // is never replaced by one that would lose its settings.
            QVERIFY(testfiles::WriteAll(ini, good));
            QVERIFY(asuser::Own(dir->path()));
            QVERIFY(asuser::Own(ini));
            QVERIFY(QFile::setPermissions(ini, QFileDevice::Permissions()));
            QString error;
            const std::optional<QByteArray> seen = asuser::Run(
                [&] {
                    store.useFile(ini);
                    auto window = startUp();
                    QStringList lines;
                    lines << window->List1->FontName() << QString::number(window->List1->FontSize());
                    window->List1_OLEDragDrop({dir->filePath(QStringLiteral("a.mp3"))});
                    lines << QString::number(window->List1->ListCount());
                    // The close writes every appearance key (a forked child paints no window:
                    // Qt's image threads are not in it).
                    qint16 cancel = 0;
                    window->Form_Unload(cancel);
                    window->Shared().settings.sync();
                    lines << QString::number(fake->messages.size());
                    return lines.join(QLatin1Char('\n')).toUtf8();
                },
                &error);
            QVERIFY2(seen, qPrintable(error));
            QCOMPARE(QString::fromUtf8(*seen).split(QLatin1Char('\n')),
                     (QStringList{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("11"),
                                  QStringLiteral("1"), QStringLiteral("0")}));
            QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(testfiles::ReadAll(ini), good);
            testenv::FreshSettingsFile(store);
            return;
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(ini));
#ifdef Q_OS_UNIX
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), ini));
#endif
        } else if (kind == QLatin1String("readOnlyMount") || kind == QLatin1String("fullDisk") ||
                   kind == QLatin1String("nearlyFullDisk")) {
            mount = std::make_unique<ScratchMount>(dir->filePath(QStringLiteral("mnt")), "size=64k");
            if (!mount->mounted())
                QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + mount->error()));
            ini = mount->path(QStringLiteral("Lystrel.ini"));
            QVERIFY(testfiles::WriteAll(ini, good));
            if (kind == QLatin1String("nearlyFullDisk")) {
                // Two pages free: less than the new file, which holds the old file's long notes
                // (a key the program keeps) and a long extension list.
                QVERIFY(testfiles::WriteAll(ini, good + "Notes=" + QByteArray(12000, 'n') + "\n"));
                QVERIFY(mount->Fill());
                QFile filler(mount->path(QStringLiteral(".filler")));
                QVERIFY(filler.resize(filler.size() - 8192));
                longList = QStringLiteral("aac ").repeated(100) + QStringLiteral("ogg ");
            } else {
                QVERIFY(kind == QLatin1String("fullDisk") ? mount->Fill() : mount->MakeReadOnly());
            }
            storedSurvives = true;
        } else if (kind == QLatin1String("binary")) {
            QByteArray junk;
            for (int i = 0; i < 4096; ++i)
                junk += char((i * 7919) & 0xFF);
            QVERIFY(testfiles::WriteAll(ini, junk));
        } else if (kind == QLatin1String("text")) {
            QVERIFY(testfiles::WriteAll(ini, "{\"ListFont\": \"json, not ini\"}\n<xml/>\n"));
        } else if (kind == QLatin1String("broken")) {
            QVERIFY(testfiles::WriteAll(ini, "[Propaty\n=\n\x01\x02\n" + good + "ListFontColor\n[[[]]]\n"));
            storedSurvives = true;
        }
        const QByteArray before = QFileInfo(ini).isFile() ? testfiles::ReadAll(ini) : QByteArray();
        store.useFile(ini);

        auto window = startUp();
        verifyRunsQuietly(*window);
        if (storedSurvives) {
            QCOMPARE(window->List1->FontName(), QStringLiteral("Stored Face"));
            QCOMPARE(window->List1->FontSize(), 15.75f);
        } else {
            QCOMPARE(window->List1->FontName(), QStringLiteral("ＭＳ Ｐゴシック"));
            QCOMPARE(window->List1->FontSize(), 11.0f);
        }
        const QString dropped = dir->filePath(QStringLiteral("a.mp3"));
        window->List1_OLEDragDrop({dropped});
        QCOMPARE(window->List1->ListCount(), storedSurvives ? 0 : 1); // "ogg " lists no mp3

        Form2* form = openSettings(*window);
        QVERIFY(form);
        if (!longList.isEmpty())
            form->SetExTextText(longList);
        form->Command1_Click();            // OK: four writes the store cannot keep, unexamined
        QCoreApplication::processEvents(); // the store's queued write
        qint16 cancel = 0;
        window->Form_Unload(cancel); // the close's writes, then the store reaches the disk
        window->Shared().settings.sync();
        QVERIFY(fake->messages.isEmpty());

        if (kind == QLatin1String("readOnlyMount") || kind.endsWith(QLatin1String("ullDisk"))) {
            QCOMPARE(testfiles::ReadAll(ini), before); // the old settings are all still there
            // What could not be written is kept in memory: this run goes on with it.
            if (!longList.isEmpty())
                QCOMPARE(stored(window->Shared().settings, "ExText"), longList);
        }
        if (kind == QLatin1String("folder"))
            QVERIFY(QFileInfo(ini).isDir());
#ifdef Q_OS_UNIX
        if (kind == QLatin1String("fifo")) {
            struct stat st {};
            QVERIFY(::lstat(QFile::encodeName(ini).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
#endif
        if (kind == QLatin1String("broken")) {
            // The next start reads what this one kept.
            window->Shared().settings.useFile(ini);
            QCOMPARE(stored(window->Shared().settings, "ListFont"), QStringLiteral("Stored Face"));
            QCOMPARE(stored(window->Shared().settings, "ExText"), QStringLiteral("ogg "));
        }
        testenv::FreshSettingsFile(store);
    }
    // Changed by hand while the program runs: the next drop takes the new extension list, and
    // the settings window shows it (the store reads the file as it is now).
    void fileChangedWhileRunning() {
        const QString ini = dir->filePath(QStringLiteral("Lystrel.ini"));
        QVERIFY(testfiles::WriteAll(ini, "[Propaty]\nExText=\"mp3 \"\n"));
        store.useFile(ini);
        auto window = startUp();
        const QString song = dir->filePath(QStringLiteral("a.ogg"));
        window->List1_OLEDragDrop({song});
        QCOMPARE(window->List1->ListCount(), 0);

        // Rewritten in place, the same size. The store's watcher reports it through the event
        // loop, which runs before a drop comes; here only the drop's own pump runs it.
        QVERIFY(testfiles::WriteAll(ini, "[Propaty]\nExText=\"ogg \"\n"));
        QElapsedTimer pumping;
        pumping.start();
        while (pumping.elapsed() < 20)
            window->Shared().pump.Pump();
        window->List1_OLEDragDrop({song});
        QCOMPARE(window->List1->ListCount(), 1);
        Form2* form = openSettings(*window);
        QVERIFY(form);
        QCOMPARE(form->ExTextText(), QStringLiteral("ogg "));
        form->Command2_Click();
        verifyRunsQuietly(*window);
        testenv::FreshSettingsFile(store);
    }
};

LYSTREL_TEST_MAIN(TestSettingsFaults)
#include "tst_settings_faults.moc"
