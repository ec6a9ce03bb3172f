// Main: layout, start-up and the display tick.
#include "core/shared.h"
#include "platform/program_facts.h"
#include "platform/settings_backend.h"
#include "platform/widgets/topmost.h"
#include "support/fake_desktop.h"
#include "support/layout_checks.h"
#include "support/lock_holder.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/title_strip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Builds the main window and checks its controls, its start-up from stored settings and the tick
// that refreshes caption, count and strip. Each test makes its own Main and either inspects it as
// constructed, calls Form_Load or Timer1_Timer directly, or lets the event loop run the tick. The
// strip's PrintedSinceClear() and the observers of the settings store expose what was printed and
// in which order keys were read. ListModified, ExitAfterSave and the settings store outlive a
// window, so init() and cleanup() put shared state back between tests. Expected positions are in
// twips, 15 to a pixel: a width of 4245 is 283 pixels.
QRect twipsRect(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15); // 15 twips a pixel at 96 DPI
}

// Goes through the view's setCurrentIndex(), which selects the row as well as making it current.
// The row must exist; otherwise the index is invalid and no entry becomes current.
void setCurrent(ListBox* list, int row) {
    list->setCurrentIndex(list->model()->index(row, 0));
}

// The mask drops the alpha byte, so an opaque pixel matches a colour given with any alpha. An
// image without pixels gives false.
bool hasPixelOf(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
  private slots:
    void init() { platform::SetScreenSizeOverride(QSize(1024, 768)); }
    void cleanup() { platform::SetScreenSizeOverride(QSize()); }

#ifdef Q_OS_UNIX
    // Runs first, before any start-up in this process has taken the lock: another process holds
    // it, so start-up ends before it reads a setting or shows the window.
    void secondInstanceEndsAtOnce() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        LockHolderProcess otherInstance;
        QVERIFY(otherInstance.start());

        window.Shared().settings.write(QStringLiteral("ListFont"), QStringLiteral("Stored"));
        window.Shared().settings.write(QStringLiteral("ShowFront"), QStringLiteral("1"));
        QStringList touched;
        const auto record = [&](const QString& key, const QString&) { touched << key; };
        window.Shared().settings.setObservers(record, record);

        FakeDesktop fake;
        window.Shared().ExitAfterSave = kTrue;
        window.Form_Load();
        QCOMPARE(fake.ends, 1);
        QCOMPARE(window.Shared().ExitAfterSave, qint16(0)); // step 1 still ran
        QVERIFY(touched.isEmpty());
        QVERIFY(!window.isVisible());
        QCOMPARE(window.List1->FontName(), QStringLiteral("ＭＳ Ｐゴシック"));
        QVERIFY(window.Pic->PrintedSinceClear().empty());
    }
#endif

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Pic") << "Pic" << twipsRect(60, 60, 4245, 375) << "";
        QTest::newRow("List1") << "List1" << twipsRect(60, 450, 4245, 2985) << "";
        QTest::newRow("Save_playlist") << "Save_playlist" << twipsRect(90, 3510, 885, 375) << "保存";
        QTest::newRow("Del_One") << "Del_One" << twipsRect(1140, 3510, 855, 375) << "削除";
        QTest::newRow("dell_all") << "dell_all" << twipsRect(2250, 3510, 855, 375) << "全て削除";
        QTest::newRow("Label1") << "Label1" << twipsRect(3480, 3570, 615, 255) << "リスト数";
        QTest::newRow("Command1") << "Command1" << twipsRect(90, 3990, 1905, 375) << "リスト送信";
        QTest::newRow("closebtm") << "closebtm" << twipsRect(2250, 3990, 855, 375) << "終了";
        QTest::newRow("Label2") << "Label2" << twipsRect(3330, 3900, 855, 345) << "0";
    }
    void layout() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        VerifyControlLayout({{"Pic", window.Pic},
                             {"List1", window.List1},
                             {"Save_playlist", window.Save_playlist},
                             {"Del_One", window.Del_One},
                             {"dell_all", window.dell_all},
                             {"Label1", window.Label1},
                             {"Command1", window.Command1},
                             {"closebtm", window.closebtm},
                             {"Label2", window.Label2}},
                            name, geometry, caption);
    }

    void windowAtCreation() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        QCOMPARE(window.windowTitle(), QStringLiteral("Lystrel"));
        QVERIFY(!window.Command1->isEnabled());
        QVERIFY(!window.Timer1->isActive());
        QCOMPARE(window.Timer1->interval(), 100);
        QCOMPARE(window.List1->toolTip(),
                 QStringLiteral("ここにファイルをドラッグすると一番下についかされます"));
        QCOMPARE(window.List1->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(window.List1->ListCount(), 0);
        QVERIFY(!window.windowIcon().isNull());
        // Fixed single border with a minimise button and no maximise button.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // The client area below the menu bar.
        QCOMPARE(window.centralWidget()->size(), QSize(289, 297));
        // Label2: single-line border, right-aligned.
        QCOMPARE(window.Label2->frameShape(), QFrame::Box);
        QVERIFY(window.Label2->alignment().testFlag(Qt::AlignRight));
    }

    void menuBar() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        const QList<QAction*> bar = window.menuBar()->actions();
        QCOMPARE(bar.size(), 2);
        QCOMPARE(bar[0], window.propaty);
        QCOMPARE(bar[0]->text(), QStringLiteral("設定"));
        QVERIFY(!bar[0]->menu()); // runs straight from the bar
        QCOMPARE(bar[1]->text(), QStringLiteral("ヘルプ"));
        QCOMPARE(bar[1]->menu(), window.help);
        QCOMPARE(window.help->actions(), QList<QAction*>{window.ver});
        QCOMPARE(window.ver->text(), QStringLiteral("バージョン情報"));
    }

    void focusOrder() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        const QList<QWidget*> expected = {window.Del_One,  window.dell_all, window.Save_playlist,
                                          window.closebtm, window.Pic,      window.List1,
                                          window.Command1};
        QWidget* w = window.Del_One;
        for (int i = 1; i < expected.size(); ++i) {
            QWidget* next = w->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus)
                next = next->nextInFocusChain();
            QCOMPARE(next, expected[i]);
            w = next;
        }
    }

    void startUpOnAnEmptyStore() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        FakeDesktop fake;
        window.Shared().ExitAfterSave = kTrue;
        window.move(3540 / 15, 3465 / 15); // the stored layout position is always replaced
        window.Form_Load();
        QCOMPARE(fake.ends, 0);
        QCOMPARE(window.Shared().ExitAfterSave, qint16(0));
        QCOMPARE(window.LeftTwips(), 4800.0);
        QCOMPARE(window.TopTwips(), 3600.0);
        QVERIFY(window.isVisible());
        QVERIFY(!platform::IsTopmost(&window));
        // The banner about 1286 twips from the strip's left edge, at the top.
        const auto& printed = window.Pic->PrintedSinceClear();
        QCOMPARE(printed.size(), size_t(1));
        QCOMPARE(printed[0].text, QStringLiteral("Lystrel"));
        QCOMPARE(printed[0].x, window.Pic->ScaleWidth() / 3.3);
        QVERIFY(qAbs(printed[0].x - 1286.0) < 1.0);
        QCOMPARE(printed[0].y, 0.0);
        // Defaults: ＭＳ Ｐゴシック at 11 and 16 points, menu text on caption text.
        QCOMPARE(window.List1->FontName(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(window.List1->FontSize(), 11.0f);
        QCOMPARE(window.Pic->FontName(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(window.Pic->FontSize(), 16.0f);
        QCOMPARE(window.List1->ForeColor(), qint32(0x80000007u));
        QCOMPARE(window.Pic->BackColor(), qint32(0x80000009u));
        QVERIFY(!window.Timer1->isActive());
        QCOMPARE(window.windowTitle(), QStringLiteral("Lystrel"));
        // Nothing written at start-up.
        QVERIFY(!window.Shared().settings.contains(QStringLiteral("ListFont")));
    }

    // The strip keeps what was printed on it when it is painted again.
    void stripKeepsItsPrint() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        FakeDesktop fake;
        window.Form_Load();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(hasPixelOf(window.Pic->grab().toImage(), qRgb(0, 0, 0)));
        window.hide();
        window.show();
        window.Pic->repaint();
        QVERIFY(hasPixelOf(window.Pic->grab().toImage(), qRgb(0, 0, 0)));
    }

    void showFrontAtStartUp() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        FakeDesktop fake;
        window.Shared().settings.write(QStringLiteral("ShowFront"), QStringLiteral("1"));
        window.Form_Load();
        QVERIFY(window.isVisible());
        QVERIFY(platform::IsTopmost(&window));
    }

    // The twelve appearance keys are read in the table's order, each applied right after its read.
    void appearanceReadInOrder() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        auto& store = window.Shared().settings;
        store.write(QStringLiteral("ListBGColor"), QStringLiteral("255"));
        store.write(QStringLiteral("ListFont"), QStringLiteral("IPAPGothic"));
        store.write(QStringLiteral("ListFontSize"), QStringLiteral("13"));
        store.write(QStringLiteral("ListFontColor"), QStringLiteral("65280"));
        store.write(QStringLiteral("ListFontBold"), QStringLiteral("True"));
        store.write(QStringLiteral("ListFontItalic"), QStringLiteral("true"));
        store.write(QStringLiteral("PicFontSize"), QStringLiteral("12.75"));
        store.write(QStringLiteral("PicFontColor"), QStringLiteral("16711680"));
        store.write(QStringLiteral("PicBGColor"), QStringLiteral("16777215"));
        store.write(QStringLiteral("PicFont"), QStringLiteral("MotoyaLMaru"));
        store.write(QStringLiteral("PicFontBold"), QStringLiteral("True"));
        store.write(QStringLiteral("PicFontItalic"), QStringLiteral("False"));

        FakeDesktop fake;
        QStringList reads;
        QStringList appliedBeforeRead; // what the previous read had already changed
        store.setObservers(
            [&](const QString& key, const QString&) {
                reads << key;
                if (key == QLatin1String("ListFont") && window.List1->BackColor() == 255)
                    appliedBeforeRead << key;
                if (key == QLatin1String("ListFontSize") &&
                    window.List1->FontName() == QLatin1String("IPAPGothic"))
                    appliedBeforeRead << key;
                if (key == QLatin1String("PicFontColor") && window.Pic->FontSize() == 12.75f)
                    appliedBeforeRead << key;
                if (key == QLatin1String("PicFontItalic") && window.Pic->FontBold())
                    appliedBeforeRead << key;
            },
            nullptr);
        window.Form_Load();
        const QStringList expected = {"ListBGColor",  "ListFont",       "ListFontSize", "ListFontColor",
                                      "ListFontBold", "ListFontItalic", "PicFontSize",  "PicFontColor",
                                      "PicBGColor",   "PicFont",        "PicFontBold",  "PicFontItalic",
                                      "ShowFront"};
        QCOMPARE(reads, expected);
        QCOMPARE(appliedBeforeRead,
                 (QStringList{"ListFont", "ListFontSize", "PicFontColor", "PicFontItalic"}));
        QCOMPARE(window.List1->FontSize(), 13.0f);
        QCOMPARE(window.List1->ForeColor(), 65280);
        QVERIFY(window.List1->FontBold());
        QVERIFY(window.List1->FontItalic());
        QCOMPARE(window.Pic->ForeColor(), 16711680);
        QCOMPARE(window.Pic->BackColor(), 16777215);
        QCOMPARE(window.Pic->FontName(), QStringLiteral("MotoyaLMaru"));
        QVERIFY(!window.Pic->FontItalic());
        // The banner is printed after the background was set, so it survives.
        QCOMPARE(window.Pic->PrintedSinceClear().size(), size_t(1));
    }

    void tick_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("current"); // -1: none
        QTest::addColumn<int>("modified");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<bool>("sendEnabled");
        const QStringList one = {"/music/album/song.mp3"};
        QTest::newRow("path") << one << 0 << -1 << "Lystrel *"
                              << "song.mp3" << true;
        QTest::newRow("bare name") << QStringList{"song.mp3"} << 0 << -1 << "Lystrel *"
                                   << "song.mp3" << true;
        QTest::newRow("ends in separator") << QStringList{"/music/"} << 0 << 0 << "Lystrel"
                                           << "" << true;
        QTest::newRow("root file") << QStringList{"/a.mp3"} << 0 << 0 << "Lystrel"
                                   << "a.mp3" << true;
        QTest::newRow("Windows form kept whole") << QStringList{"C:\\Music\\song.mp3"} << 0 << 0 << "Lystrel"
                                                 << "C:\\Music\\song.mp3" << true;
        QTest::newRow("second entry current")
            << QStringList{"/x/first.mp3", "/y/second.wav"} << 1 << -1 << "Lystrel *"
            << "second.wav" << true;
        QTest::newRow("empty list") << QStringList{} << -1 << -1 << "Lystrel *"
                                    << "" << false;
        QTest::newRow("other flag value keeps the caption") << QStringList{"/m/a.mp3"} << 0 << 1 << "Lystrel"
                                                            << "a.mp3" << true;
    }
    void tick() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        QFETCH(QStringList, entries);
        QFETCH(int, current);
        QFETCH(int, modified);
        QFETCH(QString, caption);
        QFETCH(QString, strip);
        QFETCH(bool, sendEnabled);
        for (const QString& e : entries)
            window.List1->AddItem(e);
        if (current >= 0)
            setCurrent(window.List1, current);
        window.Shared().ListModified = qint16(modified);
        window.Timer1_Timer();
        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(window.Label2->text(), QString::number(entries.size()));
        const auto& printed = window.Pic->PrintedSinceClear();
        QCOMPARE(printed.size(), size_t(1));
        QCOMPARE(printed[0].text, strip);
        QCOMPARE(printed[0].x, 0.0); // redrawn from the strip's left edge, not the banner's place
        QCOMPARE(printed[0].y, 0.0);
        QCOMPARE(window.Command1->isEnabled(), sendEnabled);
        QVERIFY(window.Timer1->isActive());
        window.Shared().ListModified = kFalse;
    }

    void countLabelAtTheLimit() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        for (int i = 0; i < kMaxListEntries; ++i)
            window.List1->AddItem(QStringLiteral("/m/%1.mp3").arg(i));
        window.Timer1_Timer();
        QCOMPARE(window.Label2->text(), QStringLiteral("32767"));
        // The widest count is drawn whole inside the border, not cut off.
        const QFontMetrics metrics(window.Label2->font());
        QVERIFY(metrics.horizontalAdvance(window.Label2->text()) <= window.Label2->contentsRect().width());
        // A short count keeps the layout font as it is.
        window.List1->Clear();
        window.Timer1_Timer();
        QCOMPARE(window.Label2->text(), QStringLiteral("0"));
        QCOMPARE(window.Label2->font().stretch(), int(QFont::Unstretched));
    }

    // A handler pumped inside the walk empties the list or makes the entry shorter: the tick stays
    // in bounds and shows what the current entry is when it prints.
    void walkSurvivesAChangeDuringItsPump_data() {
        QTest::addColumn<QString>("replacement"); // empty: the list is cleared
        QTest::addColumn<QString>("strip");
        QTest::newRow("cleared") << ""
                                 << "";
        QTest::newRow("shorter without separator") << "ab"
                                                   << "ab";
        QTest::newRow("shorter with separator") << "/x"
                                                << "x";
    }
    void walkSurvivesAChangeDuringItsPump() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        QFETCH(QString, replacement);
        QFETCH(QString, strip);
        window.List1->AddItem(QStringLiteral("/a/very/long/folder/name/without/end.mp3"));
        setCurrent(window.List1, 0);
        QMetaObject::invokeMethod(
            &window,
            [&] {
                window.List1->Clear();
                if (!replacement.isEmpty()) {
                    window.List1->AddItem(replacement);
                    setCurrent(window.List1, 0);
                }
            },
            Qt::QueuedConnection);
        window.Timer1_Timer();
        const auto& printed = window.Pic->PrintedSinceClear();
        QCOMPARE(printed.size(), size_t(1));
        QCOMPARE(printed[0].text, strip);
        QVERIFY(window.Timer1->isActive());
    }

    // A current entry whose file name is longer than the walk pumps for: the strip shows the
    // part after the last separator at every tick, and again the right one when another entry
    // of the same length becomes current.
    void longCurrentEntry_data() {
        QTest::addColumn<QString>("folder"); // empty: no separator at all
        QTest::addColumn<int>("nameLength");
        QTest::newRow("name beyond the walk")
            << QStringLiteral("/m/") + QString(5000, QLatin1Char('f')) + '/' << 6000;
        QTest::newRow("no separator") << QString() << 10000;
        QTest::newRow("a 2 MB name") << QStringLiteral("/d/") << 2'000'000;
    }
    void longCurrentEntry() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        QFETCH(QString, folder);
        QFETCH(int, nameLength);
        const QString first = folder + QString(nameLength, QLatin1Char('n'));
        window.List1->AddItem(first);
        setCurrent(window.List1, 0);
        for (int tick = 0; tick < 2; ++tick) {
            window.Timer1_Timer();
            QCOMPARE(window.Pic->PrintedSinceClear().size(), size_t(1));
            QVERIFY(window.Pic->PrintedSinceClear()[0].text == QString(nameLength, QLatin1Char('n')));
        }
        window.List1->Clear();
        window.List1->AddItem(folder + QString(nameLength, QLatin1Char('o')));
        setCurrent(window.List1, 0);
        window.Timer1_Timer();
        QVERIFY(window.Pic->PrintedSinceClear()[0].text == QString(nameLength, QLatin1Char('o')));
    }

    // The strip is drawn again only when what it shows changes: ticks with nothing changed
    // clear and print the same text and leave the screen alone.
    void stripRepaintsOnlyWhenItChanges() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        window.List1->AddItem(QStringLiteral("/m/first.mp3"));
        window.List1->AddItem(QStringLiteral("/m/second.mp3"));
        setCurrent(window.List1, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int paints = 0;
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } counter(&paints);
        window.Pic->installEventFilter(&counter);
        window.Timer1_Timer();
        QTRY_VERIFY(paints > 0);
        QTest::qWait(50);
        paints = 0;
        for (int tick = 0; tick < 5; ++tick) {
            window.Timer1_Timer();
            QTest::qWait(20);
        }
        QCOMPARE(paints, 0);
        QCOMPARE(window.Pic->PrintedSinceClear().size(), size_t(1));
        setCurrent(window.List1, 1);
        window.Timer1_Timer();
        QTRY_VERIFY(paints > 0);
        QCOMPARE(window.Pic->PrintedSinceClear()[0].text, QStringLiteral("second.mp3"));
        const QImage strip = window.Pic->grab().toImage();
        window.Pic->removeEventFilter(&counter);
        window.Timer1->stop();
        QVERIFY(!strip.isNull());
    }

    // The first tick after a drop runs as soon as the drop has returned, not a period later: the
    // count and the strip show the drop in the first pass of the event loop. A timer switched
    // off again before that pass gets no tick.
    void firstTickRightAfterTheTimerIsSwitchedOn_data() {
        QTest::addColumn<bool>("switchedOffAgain");
        QTest::newRow("on") << false;
        QTest::newRow("on and off again") << true;
    }
    void firstTickRightAfterTheTimerIsSwitchedOn() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        QFETCH(bool, switchedOffAgain);
        window.List1->AddItem(QStringLiteral("/m/song.mp3"));
        setCurrent(window.List1, 0);
        MainHost& host = window;
        host.SetTimerEnabled(true);
        if (switchedOffAgain)
            host.SetTimerEnabled(false);
        QCoreApplication::processEvents();
        QCOMPARE(window.Label2->text(), switchedOffAgain ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(window.Pic->PrintedSinceClear().empty(), switchedOffAgain);
        QCOMPARE(window.Timer1->isActive(), !switchedOffAgain);
        QCOMPARE(window.Timer1->interval(), 100); // the period follows as before
        window.Timer1->stop();
    }

    // At the end of a drop the window comes back with the drop's count and strip already set:
    // the first tick runs before the window is shown, so its first drawing is not the old count,
    // and it is not run a second time right after.
    void firstTickBeforeTheWindowComesBack() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        window.List1->AddItem(QStringLiteral("/m/song.mp3"));
        setCurrent(window.List1, 0);
        MainHost& host = window;
        QVERIFY(!window.isVisible()); // hidden, as a drop leaves it
        host.SetTimerEnabled(true);
        host.ShowWindow();
        QVERIFY(window.isVisible());
        QCOMPARE(window.Label2->text(), QStringLiteral("1"));
        QCOMPARE(window.Pic->PrintedSinceClear().size(), size_t(1));
        QCOMPARE(window.Pic->PrintedSinceClear()[0].text, QStringLiteral("song.mp3"));
        window.List1->AddItem(QStringLiteral("/m/other.mp3"));
        QCoreApplication::processEvents();
        QCOMPARE(window.Label2->text(), QStringLiteral("1")); // the next tick comes with the period
        QVERIFY(window.Timer1->isActive());
        window.Timer1->stop();
    }

    // What the strip shows after a clear and what is printed after it, drawn on screen: the same
    // text again leaves it as it was, a clear alone empties it, another text replaces it.
    void stripAfterAClear_data() {
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sameAsBefore");
        QTest::addColumn<bool>("blank");
        QTest::newRow("the same text") << true << QStringLiteral("song.mp3") << true << false;
        QTest::newRow("nothing") << false << QString() << false << true;
        QTest::newRow("another text") << true << QStringLiteral("other.mp3") << false << false;
    }
    void stripAfterAClear() {
        QFETCH(bool, printed);
        QFETCH(QString, text);
        QFETCH(bool, sameAsBefore);
        QFETCH(bool, blank);
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        window.Pic->SetForeColor(0x000000FF); // red on the layout's white
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Pic->Cls();
        QTest::qWait(20);
        const QImage empty = window.Pic->grab().toImage();
        window.Pic->Print(QStringLiteral("song.mp3"));
        QTest::qWait(20);
        const QImage before = window.Pic->grab().toImage();
        QVERIFY(before != empty);
        window.Pic->Cls();
        if (printed)
            window.Pic->Print(text);
        QTest::qWait(20);
        const QImage after = window.Pic->grab().toImage();
        QCOMPARE(after == before, sameAsBefore);
        QCOMPARE(after == empty, blank);
    }

    // While the walk pumps, the timer is off, so no second tick starts inside the first.
    void noTickInsideATick() {
        Main window;
        testenv::FreshSettingsFile(window.Shared().settings);
        window.List1->AddItem(QStringLiteral("/abc/def.mp3"));
        setCurrent(window.List1, 0);
        int nested = 0;
        int depth = 0;
        connect(window.Timer1, &QTimer::timeout, &window, [&] {
            if (depth > 0)
                ++nested;
        });
        window.Timer1->start();
        QTest::qWait(150);
        ++depth;
        QMetaObject::invokeMethod(
            &window, [&] { QVERIFY(!window.Timer1->isActive()); }, Qt::QueuedConnection);
        window.Timer1_Timer();
        --depth;
        QCOMPARE(nested, 0);
        QVERIFY(window.Timer1->isActive());
    }
};

LYSTREL_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
