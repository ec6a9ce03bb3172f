// saved, the save question: its layout, what its load does, its keys and its place in front.
#include "core/shared.h"
#include "platform/program_facts.h"
#include "platform/settings_backend.h"
#include "platform/widgets/topmost.h"
#include "platform/widgets/window_rules.h"
#include "support/fake_desktop.h"
#include "support/layout_checks.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/windows/save_confirm_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

class TestSaveConfirm : public QObject {
    Q_OBJECT

    // Each test: a shown main window with a changed list, closed once so that it asks.
    std::unique_ptr<FakeDesktop> fake;
    std::unique_ptr<Main> window;

    saved* ask() {
        window->closebtm->click();
        return window->SaveQuestion();
    }

  private slots:
    void init() {
        fake = std::make_unique<FakeDesktop>();
        window = std::make_unique<Main>();
        testenv::FreshSettingsFile(window->Shared().settings);
        platform::PlaceWindowTwips(window.get(), 4800, 3600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->List1->AddItem(QStringLiteral("a.mp3"));
        window->Shared().ListModified = kTrue;
    }
    void cleanup() {
        window.reset();
        fake.reset();
    }

    // The places of the layout table in pixels at 96 DPI (15 twips a pixel), written out.
    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Label1") << "Label1" << QRect(4, 4, 241, 17)
                                << "リスト内容が変更されています、保存しますか。";
        QTest::newRow("OKButton") << "OKButton" << QRect(12, 32, 59, 25) << "はい";
        QTest::newRow("NoButton") << "NoButton" << QRect(88, 32, 57, 25) << "いいえ";
        QTest::newRow("CancelButton") << "CancelButton" << QRect(160, 32, 67, 25) << "キャンセル";
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        saved* question = ask();
        QVERIFY(question);
        VerifyControlLayout({{"Label1", question->Label1},
                             {"OKButton", question->OKButton},
                             {"NoButton", question->NoButton},
                             {"CancelButton", question->CancelButton}},
                            name, geometry, caption);
    }

    void windowKind() {
        saved* question = ask();
        QVERIFY(question);
        QCOMPARE(question->windowTitle(), QStringLiteral("保存確認"));
        // Fixed tool-window border: only the close box, not resizable, no taskbar entry.
        QCOMPARE(question->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(question->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!question->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!question->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(question->minimumSize(), question->maximumSize());
        QCOMPARE(question->size(), QSize(241, 62)); // 3615 x 930 twips
        // Focus order はい, いいえ, キャンセル; the focus starts on はい; キャンセル is the default.
        QCOMPARE(question->OKButton->nextInFocusChain(), question->NoButton);
        QCOMPARE(question->NoButton->nextInFocusChain(), question->CancelButton);
        QCOMPARE(question->focusWidget(), question->OKButton);
        QVERIFY(question->CancelButton->isDefault());
        QVERIFY(!question->OKButton->isDefault());
    }

    void loadPlacesBeepsAndAsksToEnd_data() {
        QTest::addColumn<QString>("showFront");
        QTest::addColumn<bool>("topmost");
        QTest::newRow("ShowFront 0") << "0" << false;
        QTest::newRow("ShowFront 1") << "1" << true;
    }
    void loadPlacesBeepsAndAsksToEnd() {
        QFETCH(QString, showFront);
        QFETCH(bool, topmost);
        window->Shared().settings.write(QStringLiteral("ShowFront"), showFront);
        saved* question = ask();
        QVERIFY(question);
        QVERIFY(question->isVisible());
        QCOMPARE(platform::IsTopmost(question), topmost);
        QCOMPARE(fake->beeps, 1);
        QCOMPARE(window->Shared().ExitAfterSave, kTrue);
        // 500 twips right of and 2000 twips below the main window's top-left corner.
        const QPoint mainAt = platform::WindowPositionTwips(window.get());
        const QPoint expected(platform::TwipsToPixelsX(mainAt.x() + 500),
                              platform::TwipsToPixelsY(mainAt.y() + 2000));
        QCOMPARE(question->frameGeometry().topLeft(), expected);
    }

    // Enter presses the button with the focus, はい; Escape answers nothing.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("saving");
        QTest::newRow("Enter") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(bool, saving);
        saved* question = ask();
        QVERIFY(question);
        QWidget* focus = question->focusWidget();
        QVERIFY(focus);
        fake->saveNames.push_back(std::nullopt);
        QTest::keyClick(focus, Qt::Key(key));
        QCOMPARE(fake->saveDialogs.size(), saving ? 1 : 0);
        QCOMPARE(window->SaveQuestion() == nullptr, saving);
        QCOMPARE(fake->ends, 0);
        QVERIFY(window->isVisible());
    }

    // While the question is open, the main window becoming active beeps and brings it back.
    void staysInFront() {
        saved* question = ask();
        QVERIFY(question);
        QVERIFY(QTest::qWaitForWindowExposed(question));
        const int beeps = fake->beeps;
        window->activateWindow();
        QTRY_COMPARE(fake->beeps, beeps + 1);
        QTRY_COMPARE(QGuiApplication::focusWindow(), question->windowHandle());
    }
};

LYSTREL_TEST_MAIN(TestSaveConfirm)
#include "tst_save_confirm.moc"
