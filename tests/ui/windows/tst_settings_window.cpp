// Form2, the settings window: its load from the store, OK and Cancel, the keys in its extension
// box, the focus order, always-on-top, and the four pickers with their presets and copy-backs.
#include "platform/program_facts.h"
#include "platform/settings_backend.h"
#include "platform/widgets/topmost.h"
#include "support/fake_desktop.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/title_strip.h"
#include "ui/windows/settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

using platform::FontChoice;

namespace {

FontChoice pick(const QString& name, float size, bool bold, bool italic, qint32 colour) {
    FontChoice choice;
    choice.name = name;
    choice.size = size;
    choice.bold = bold;
    choice.italic = italic;
    choice.strikeout = true; // offered by the picker, never taken
    choice.underline = true;
    choice.colour = colour;
    return choice;
}

struct Appearance {
    QString listName, picName;
    float listSize, picSize;
    bool listBold, listItalic, picBold, picItalic;
    qint32 listFore, listBack, picFore, picBack;

    static Appearance of(Main& main) {
        const ListBox& l = *main.List1;
        const TitleStrip& p = *main.Pic;
        return {l.FontName(), p.FontName(),   l.FontSize(),  p.FontSize(),  l.FontBold(),  l.FontItalic(),
                p.FontBold(), p.FontItalic(), l.ForeColor(), l.BackColor(), p.ForeColor(), p.BackColor()};
    }
    bool operator==(const Appearance& o) const {
        return listName == o.listName && picName == o.picName && listSize == o.listSize &&
               picSize == o.picSize && listBold == o.listBold && listItalic == o.listItalic &&
               picBold == o.picBold && picItalic == o.picItalic && listFore == o.listFore &&
               listBack == o.listBack && picFore == o.picFore && picBack == o.picBack;
    }
};

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT

    QStringList writes_;
    // The test's main window, made in init() so that the test can fill its settings store first;
    // makeMain() hands it over.
    std::unique_ptr<Main> prepared_;
    Main* main_ = nullptr;

    platform::SettingsBackend& store() { return main_->Shared().settings; }

    // Writes "Key=Text" pairs into the store.
    void storeValues(const QStringList& pairs) {
        for (const QString& pair : pairs) {
            const int at = pair.indexOf(QLatin1Char('='));
            store().write(pair.left(at), pair.mid(at + 1));
        }
    }

    // A main window as start-up leaves it, with the appearance of an empty store.
    std::unique_ptr<Main> makeMain() {
        std::unique_ptr<Main> main = std::move(prepared_);
        main->List1->SetBackColor(qint32(0x80000009u));
        main->List1->SetFontName(QStringLiteral("ＭＳ Ｐゴシック"));
        main->List1->SetFontSize(11.0f);
        main->List1->SetForeColor(qint32(0x80000007u));
        main->Pic->SetFontSize(16.0f);
        main->Pic->SetForeColor(qint32(0x80000007u));
        main->Pic->SetBackColor(qint32(0x80000009u));
        main->Pic->SetFontName(QStringLiteral("ＭＳ Ｐゴシック"));
        main->move(300, 200);
        main->show();
        return main;
    }

    Form2* open(Main& main) {
        main.propaty_Click();
        return main.findChild<Form2*>();
    }

  private slots:
    void init() {
        prepared_ = std::make_unique<Main>();
        main_ = prepared_.get();
        testenv::FreshSettingsFile(store());
        writes_.clear();
        store().setObservers(
            nullptr, [this](const QString& key, const QString& text) { writes_ << key + '=' + text; });
    }
    void cleanup() {
        prepared_.reset();
        main_ = nullptr;
    }

    void loadFromStore_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("option3");
        QTest::addColumn<bool>("option2");
        QTest::addColumn<bool>("showFront");
        QTest::addColumn<QString>("text"); // as the box hands it on, line breaks as CR LF
        QTest::addColumn<int>("lines");
        QTest::newRow("empty store") << QStringList() << true << false << false
                                     << "mp3 wav wma mid midi avi mpg mpeg" << 1;
        QTest::newRow("FullPath False") << QStringList{"FullPath=False"} << false << false << false
                                        << "mp3 wav wma mid midi avi mpg mpeg" << 1;
        QTest::newRow("both options stored, the later wins")
            << QStringList{"FullPath=True", "OptionCheck2=True"} << false << true << false
            << "mp3 wav wma mid midi avi mpg mpeg" << 1;
        QTest::newRow("stored values")
            << QStringList{"ShowFront=1", "ExText=mp3 ogg "} << true << false << true << "mp3 ogg " << 1;
        QTest::newRow("ShowFront 2 is not checked") << QStringList{"ShowFront=2"} << true << false << false
                                                    << "mp3 wav wma mid midi avi mpg mpeg" << 1;
        QTest::newRow("line break") << QStringList{"ExText=mp3\r\nogg "} << true << false << false
                                    << "mp3\r\nogg " << 2;
    }
    void loadFromStore() {
        QFETCH(QStringList, stored);
        QFETCH(bool, option3);
        QFETCH(bool, option2);
        QFETCH(bool, showFront);
        QFETCH(QString, text);
        QFETCH(int, lines);
        storeValues(stored);
        writes_.clear();
        auto main = makeMain();
        Form2* form = open(*main);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("設定"));
        QCOMPARE(form->Option3->isChecked(), option3);
        QCOMPARE(form->Option2->isChecked(), option2);
        QVERIFY(!form->Option2->isEnabled());
        QCOMPARE(form->ShowFront->isChecked(), showFront);
        QCOMPARE(form->ExTextText(), text);
        QCOMPARE(form->ExText->document()->blockCount(), lines);
        QCOMPARE(platform::IsTopmost(form), showFront);
        QVERIFY(writes_.isEmpty()); // loading writes nothing
    }

    // OK always writes its four keys, in this order, and the list always ends in a space.
    void okWrites_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("typed"); // null: the box as loaded
        QTest::addColumn<bool>("check");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("unchanged empty store")
            << QStringList() << QString() << false
            << QStringList{"FullPath=True", "OptionCheck2=False", "ExText=mp3 wav wma mid midi avi mpg mpeg ",
                           "ShowFront=0"};
        QTest::newRow("empty box") << QStringList() << "" << false
                                   << QStringList{"FullPath=True", "OptionCheck2=False",
                                                  "ExText= ", "ShowFront=0"};
        QTest::newRow("final space kept single")
            << QStringList() << "mp3 ogg " << false
            << QStringList{"FullPath=True", "OptionCheck2=False", "ExText=mp3 ogg ", "ShowFront=0"};
        QTest::newRow("FullPath False stays False")
            << QStringList{"FullPath=False", "ExText=mp3 "} << QString() << false
            << QStringList{"FullPath=False", "OptionCheck2=False", "ExText=mp3 ", "ShowFront=0"};
        QTest::newRow("ShowFront checked")
            << QStringList{"ExText=mp3 "} << QString() << true
            << QStringList{"FullPath=True", "OptionCheck2=False", "ExText=mp3 ", "ShowFront=1"};
        QTest::newRow("ShowFront 2 stored as 0")
            << QStringList{"ShowFront=2", "ExText=mp3 "} << QString() << false
            << QStringList{"FullPath=True", "OptionCheck2=False", "ExText=mp3 ", "ShowFront=0"};
    }
    void okWrites() {
        QFETCH(QStringList, stored);
        QFETCH(QString, typed);
        QFETCH(bool, check);
        QFETCH(QStringList, written);
        storeValues(stored);
        auto main = makeMain();
        QPointer<Form2> form = open(*main);
        QVERIFY(form);
        if (!typed.isNull())
            form->SetExTextText(typed);
        if (check)
            form->ShowFront->click();
        QString shown;
        QPlainTextEdit* box = form->ExText;
        writes_.clear();
        store().setObservers(nullptr, [this, &shown, box](const QString& key, const QString& text) {
            writes_ << key + '=' + text;
            if (key == QLatin1String("ExText"))
                shown = box->toPlainText(); // what the box shows while its text is stored
        });
        form->Command1->click();
        QCOMPARE(writes_, written);
        QVERIFY(form.isNull()); // unloaded
        const QString storedText = written[2].mid(int(qstrlen("ExText=")));
        QCOMPARE(shown, storedText);
    }

    void cancelWritesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
    }
    void cancelWritesNothing() {
        QFETCH(QString, how);
        auto main = makeMain();
        QPointer<Form2> form = open(*main);
        form->SetExTextText(QStringLiteral("ogg"));
        form->ShowFront->click();
        writes_.clear();
        if (how == QLatin1String("cancel"))
            form->Command2->click();
        else
            form->windowHandle()->close(); // as the window manager's close box does
        QVERIFY(form.isNull());
        QVERIFY(writes_.isEmpty());
        QVERIFY(!platform::IsTopmost(main.get()));
        // The next opening loads afresh from the store.
        form = open(*main);
        QCOMPARE(form->ExTextText(), QStringLiteral("mp3 wav wma mid midi avi mpg mpeg"));
        QVERIFY(!form->ShowFront->isChecked());
    }

    // There is no cancel key: Esc leaves the window open.
    void escapeDoesNothing() {
        auto main = makeMain();
        QPointer<Form2> form = open(*main);
        QTest::keyClick(form->Command1, Qt::Key_Escape);
        QTest::keyClick(form->ExText, Qt::Key_Escape);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(writes_.isEmpty());
    }

    // The menu command on an open window brings it to the front instead of loading a second one.
    void openedOnce() {
        auto main = makeMain();
        Form2* first = open(*main);
        first->SetExTextText(QStringLiteral("typed"));
        main->propaty_Click();
        QCOMPARE(main->findChildren<Form2*>().size(), 1);
        QCOMPARE(first->ExTextText(), QStringLiteral("typed"));
    }

    void placedBesideTheMainWindow() {
        auto main = makeMain();
        Form2* form = open(*main);
        const QPoint offset = form->frameGeometry().topLeft() - main->frameGeometry().topLeft();
        QCOMPARE(offset, QPoint(platform::TwipsToPixelsX(-250), platform::TwipsToPixelsY(500)));
        QCOMPARE(form->size(), platform::TwipsToPixels(5370, 3690));
    }

    // The focus starts on OK and Tab walks the buttons, the options and the box in their order;
    // the disabled option is passed over.
    void focusOrder() {
        auto main = makeMain();
        Form2* form = open(*main);
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(QApplication::focusWidget(), form->Command1);
        QVERIFY(form->Command1->isDefault());
        const QList<QWidget*> order{form->Command2, form->Command4,  form->Command3,
                                    form->Command5, form->Command6,  form->Option3,
                                    form->ExText,   form->ShowFront, form->Command1};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // In the extension box Enter presses OK, Ctrl+Enter types a line break that is stored as
    // CR LF, and Tab moves on.
    void extensionBoxKeys() {
        auto main = makeMain();
        QPointer<Form2> form = open(*main);
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->SetExTextText(QString());
        form->ExText->setFocus();
        QTest::keyClicks(form->ExText, QStringLiteral("mp3"));
        QTest::keyClick(form->ExText, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(form->ExText, QStringLiteral("ogg"));
        QVERIFY(form);
        QCOMPARE(form->ExTextText(), QStringLiteral("mp3\r\nogg"));
        QTest::keyClick(form->ExText, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->ShowFront);
        QCOMPARE(form->ExTextText(), QStringLiteral("mp3\r\nogg"));
        form->ExText->setFocus();
        QTest::keyClick(form->ExText, Qt::Key_Return);
        QVERIFY(form.isNull());
        QVERIFY(writes_.contains(QStringLiteral("ExText=mp3\r\nogg ")));
        QCOMPARE(store().read(QStringLiteral("ExText"), QString()), QStringLiteral("mp3\r\nogg "));
    }

    // The extension box takes no more than the store keeps (a longer list would come back as
    // the default list): a paste is cut to what fits, a key past it beeps; OK then stores what
    // the box shows, with its final space, and it reads back as such.
    void extensionBoxLimit_data() {
        const qsizetype room = platform::SettingsBackend::kMaxValueLength - 1;
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("pasted"); // null: a key instead
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("beeps");
        const QString full(room, QLatin1Char('x'));
        QTest::newRow("paste that fits") << "mp3 " << false << "ogg "
                                         << "mp3 ogg " << 0;
        QTest::newRow("paste cut to the room")
            << "" << false << QString(room + 90, QLatin1Char('y')) << QString(room, QLatin1Char('y')) << 1;
        QTest::newRow("huge paste") << "mp3 " << false << QString(10 * 1024 * 1024, QLatin1Char('z'))
                                    << "mp3 " + QString(room - 4, QLatin1Char('z')) << 1;
        QTest::newRow("line breaks are CR LF")
            << "" << false << QString(room, QLatin1Char('\n')) << QString(room / 2, QLatin1Char('\n')) << 1;
        QTest::newRow("pair not cut in half")
            << QString(room - 1, QLatin1Char('x')) << false << QStringLiteral("😀")
            << QString(room - 1, QLatin1Char('x')) << 1;
        QTest::newRow("paste over a selection") << full << true << "wav "
                                                << "wav " << 0;
        QTest::newRow("key in a full box") << full << false << QString() << full << 1;
        QTest::newRow("key over a selection") << full << true << QString() << "a" << 0;
        QTest::newRow("key with room") << QString(room - 1, QLatin1Char('x')) << false << QString()
                                       << QString(room - 1, QLatin1Char('x')) + 'a' << 0;
    }
    void extensionBoxLimit() {
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QFETCH(int, beeps);
        FakeDesktop fake;
        auto main = makeMain();
        QPointer<Form2> form = open(*main);
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->SetExTextText(before);
        form->ExText->setFocus();
        form->ExText->moveCursor(QTextCursor::End);
        if (selectAll)
            form->ExText->selectAll();
        fake.beeps = 0;
        if (pasted.isNull()) {
            QTest::keyClick(form->ExText, Qt::Key_A);
        } else {
            QGuiApplication::clipboard()->setText(pasted);
            form->ExText->paste();
        }
        QString shown = form->ExTextText();
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(shown.size(), after.size());
        QVERIFY(shown == after);
        QCOMPARE(fake.beeps, beeps);
        QString stored = form->ExTextText();
        if (!stored.endsWith(QLatin1Char(' ')))
            stored += QLatin1Char(' ');
        QVERIFY(stored.size() <= platform::SettingsBackend::kMaxValueLength);
        form->Command1->click();
        QVERIFY(store().read(QStringLiteral("ExText"), QString()) == stored);
    }

    void showFrontAtOk() {
        auto main = makeMain();
        QVERIFY(!platform::IsTopmost(main.get()));
        Form2* form = open(*main);
        form->ShowFront->click();
        form->Command1->click();
        QVERIFY(platform::IsTopmost(main.get()));
        QVERIFY(main->isVisible());
        form = open(*main);
        QVERIFY(form->ShowFront->isChecked());
        QVERIFY(platform::IsTopmost(form)); // windows loaded later apply it too
        form->ShowFront->click();
        form->Command1->click();
        QVERIFY(!platform::IsTopmost(main.get()));
    }

    // Activating the main window while the settings window is open beeps and brings it back.
    void staysInFront() {
        FakeDesktop fake;
        auto main = makeMain();
        Form2* form = open(*main);
        QVERIFY(QTest::qWaitForWindowActive(form));
        main->activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), form->windowHandle());
        QCOMPARE(fake.beeps, 1);
    }

    void fontPickerPresets_data() {
        QTest::addColumn<bool>("strip");
        QTest::addColumn<float>("minSize");
        QTest::addColumn<float>("maxSize");
        QTest::newRow("strip, Command3") << true << 11.0f << 16.0f;
        QTest::newRow("list, Command5") << false << 8.0f << 13.0f;
    }
    void fontPickerPresets() {
        QFETCH(bool, strip);
        QFETCH(float, minSize);
        QFETCH(float, maxSize);
        FakeDesktop fake;
        auto main = makeMain();
        main->Pic->SetFontName(QStringLiteral("IPAPGothic"));
        main->Pic->SetFontSize(15.75f);
        main->Pic->SetForeColor(0x123456);
        main->Pic->SetFontBold(true);
        main->Pic->SetFontItalic(true);
        main->List1->SetFontName(QStringLiteral("IPAGothic"));
        main->List1->SetFontSize(11.25f);
        main->List1->SetForeColor(0x654321);
        main->List1->SetFontBold(true);
        main->List1->SetFontItalic(true);
        Form2* form = open(*main);
        (strip ? form->Command3 : form->Command5)->click();
        QCOMPARE(fake.fontPresets.size(), 1);
        const FontChoice preset = fake.fontPresets[0];
        QCOMPARE(preset.minSize, minSize);
        QCOMPARE(preset.maxSize, maxSize);
        QCOMPARE(preset.name, strip ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic"));
        QCOMPARE(preset.size, strip ? 15.75f : 11.25f);
        QCOMPARE(preset.colour, strip ? qint32(0x123456) : qint32(0x654321));
        // The list picker presets neither bold nor italic: a new picker holds neither.
        QCOMPARE(preset.bold, strip);
        QCOMPARE(preset.italic, strip);
    }

    // The picker keeps what it held: the list picker shows the bold and italic of a strip picker
    // used before it in the same opening; a new opening starts with a new picker.
    void pickerKeepsItsValuesWhileOpen() {
        FakeDesktop fake;
        auto main = makeMain();
        main->Pic->SetFontBold(true);
        main->Pic->SetFontItalic(true);
        Form2* form = open(*main);
        form->Command3->click(); // cancelled
        form->Command5->click();
        QVERIFY(fake.fontPresets[1].bold && fake.fontPresets[1].italic);
        form->Command2->click();
        form = open(*main);
        form->Command5->click();
        QVERIFY(!fake.fontPresets[2].bold && !fake.fontPresets[2].italic);
    }

    void stripFontCopiedBack() {
        FakeDesktop fake;
        auto main = makeMain();
        Form2* form = open(*main);
        fake.fontPicks.push_back(pick(QStringLiteral("IPAGothic"), 14.0f, true, true, 0x0000FF));
        form->Command3->click();
        const TitleStrip& pic = *main->Pic;
        QCOMPARE(pic.FontName(), QStringLiteral("IPAGothic"));
        QCOMPARE(pic.FontSize(), 14.0f);
        QVERIFY(pic.FontBold());
        QVERIFY(pic.FontItalic());
        QCOMPARE(pic.ForeColor(), qint32(0x0000FF));
        QVERIFY(!pic.DrawingFont().strikeOut());
        QVERIFY(!pic.DrawingFont().underline());
    }

    // The list picker takes name, size and colour, and leaves bold and italic as they were.
    void listFontCopiedBack_data() {
        QTest::addColumn<bool>("listBoldItalic");
        QTest::newRow("list plain, picked bold italic") << false;
        QTest::newRow("list bold italic, picked plain") << true;
    }
    void listFontCopiedBack() {
        QFETCH(bool, listBoldItalic);
        FakeDesktop fake;
        auto main = makeMain();
        main->List1->SetFontBold(listBoldItalic);
        main->List1->SetFontItalic(listBoldItalic);
        Form2* form = open(*main);
        fake.fontPicks.push_back(
            pick(QStringLiteral("IPAGothic"), 9.0f, !listBoldItalic, !listBoldItalic, 0x00FF00));
        form->Command5->click();
        const ListBox& list = *main->List1;
        QCOMPARE(list.FontName(), QStringLiteral("IPAGothic"));
        QCOMPARE(list.FontSize(), 9.0f);
        QCOMPARE(list.ForeColor(), qint32(0x00FF00));
        QCOMPARE(list.FontBold(), listBoldItalic);
        QCOMPARE(list.FontItalic(), listBoldItalic);
        QVERIFY(!list.font().strikeOut());
        QVERIFY(!list.font().underline());
    }

    void colourPickers_data() {
        QTest::addColumn<bool>("strip");
        QTest::newRow("strip background, Command4") << true;
        QTest::newRow("list background, Command6") << false;
    }
    void colourPickers() {
        QFETCH(bool, strip);
        FakeDesktop fake;
        auto main = makeMain();
        Form2* form = open(*main);
        fake.colourPicks.push_back(qint32(0x00FFFF));
        (strip ? form->Command4 : form->Command6)->click();
        QCOMPARE(fake.colourPresets, QList<qint32>{qint32(0x80000009u)});
        QCOMPARE(main->Pic->BackColor(), strip ? qint32(0x00FFFF) : qint32(0x80000009u));
        QCOMPARE(main->List1->BackColor(), strip ? qint32(0x80000009u) : qint32(0x00FFFF));
        QCOMPARE(main->Pic->ForeColor(), qint32(0x80000007u));
        QCOMPARE(main->List1->ForeColor(), qint32(0x80000007u));
    }

    void cancelledPickerChangesNothing_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("Command3") << 3;
        QTest::newRow("Command4") << 4;
        QTest::newRow("Command5") << 5;
        QTest::newRow("Command6") << 6;
    }
    void cancelledPickerChangesNothing() {
        QFETCH(int, button);
        FakeDesktop fake; // nothing scripted: every picker is cancelled
        auto main = makeMain();
        main->Pic->SetFontItalic(true);
        main->List1->SetFontBold(true);
        main->Pic->SetCurrentX(0);
        main->Pic->Print(QStringLiteral("Lystrel"));
        const Appearance before = Appearance::of(*main);
        Form2* form = open(*main);
        QPushButton* buttons[] = {form->Command3, form->Command4, form->Command5, form->Command6};
        buttons[button - 3]->click();
        QCOMPARE(fake.log.size(), 1);
        QVERIFY(Appearance::of(*main) == before);
        QCOMPARE(main->Pic->PrintedSinceClear().size(), size_t(1)); // the strip was not cleared
        QVERIFY(form->isVisible());
        QVERIFY(writes_.isEmpty());
    }

    // Picked fonts and colours stay when the settings window is cancelled; the close of the main
    // window stores them.
    void picksSurviveCancelAndAreStoredAtClose() {
        FakeDesktop fake;
        auto main = makeMain();
        Form2* form = open(*main);
        fake.fontPicks.push_back(pick(QStringLiteral("IPAGothic"), 12.0f, false, false, 0x0000FF));
        fake.colourPicks.push_back(qint32(0x00FF00));
        form->Command5->click();
        form->Command4->click();
        form->Command2->click();
        QVERIFY(writes_.isEmpty());
        QCOMPARE(main->List1->FontName(), QStringLiteral("IPAGothic"));
        QCOMPARE(main->List1->FontSize(), 12.0f);
        QCOMPARE(main->Pic->BackColor(), qint32(0x00FF00));

        qint16 cancel = 0;
        main->Form_Unload(cancel);
        QCOMPARE(store().read(QStringLiteral("ListFont"), QString()), QStringLiteral("IPAGothic"));
        QCOMPARE(store().read(QStringLiteral("ListFontSize"), QString()), QStringLiteral("12"));
        QCOMPARE(store().read(QStringLiteral("ListFontColor"), QString()), QStringLiteral("255"));
        QCOMPARE(store().read(QStringLiteral("PicBGColor"), QString()), QStringLiteral("65280"));
    }
};

LYSTREL_TEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
