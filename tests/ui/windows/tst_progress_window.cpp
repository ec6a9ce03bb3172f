// Form3, the progress window: its layout, its load (the main window hidden, the window placed
// beside it), the progress view over it (reset, show, the bar's single-precision figures,
// unload), the 中止 button and the sticky rule.
#include "core/shared.h"
#include "platform/widgets/window_rules.h"
#include "support/fake_desktop.h"
#include "support/test_main.h"
#include "ui/main_window.h"
#include "ui/windows/progress_window.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

class TestProgressWindow : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<FakeDesktop> desktop_;
    std::unique_ptr<Main> main_;
    std::unique_ptr<ProgressWindowHost> host_;

    Form3* loaded() const { return main_->findChild<Form3*>(); }

  private slots:
    void init() {
        desktop_ = std::make_unique<FakeDesktop>();
        main_ = std::make_unique<Main>();
        testenv::FreshSettingsFile(main_->Shared().settings);
        platform::PlaceWindowTwips(main_.get(), 4800, 3600);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        host_ = std::make_unique<ProgressWindowHost>(*main_, main_->Shared());
    }
    void cleanup() {
        host_.reset();
        main_.reset();
        desktop_.reset();
    }

    // Places in pixels, at 15 twips a pixel.
    void layout_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("place");
        QTest::newRow("ProgBar") << "ProgBar" << QRect(0, 0, 161, 17);
        QTest::newRow("perc") << "perc" << QRect(0, 16, 41, 25);
        QTest::newRow("Canbtm") << "Canbtm" << QRect(104, 16, 49, 17);
    }
    void layout() {
        QFETCH(QString, control);
        QFETCH(QRect, place);
        host_->Reset();
        Form3* form = loaded();
        QVERIFY(form);
        QWidget* widget = control == "ProgBar" ? static_cast<QWidget*>(form->ProgBar)
                          : control == "perc"  ? static_cast<QWidget*>(form->perc)
                                               : static_cast<QWidget*>(form->Canbtm);
        QCOMPARE(widget->geometry(), place);
    }

    void windowAndControls() {
        host_->Reset();
        Form3* form = loaded();
        QCOMPARE(form->size(), QSize(158, 34)); // 2370 x 510 twips
        QCOMPARE(form->windowTitle(), QStringLiteral("リストファイル読み込み中"));
        QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(form->windowType(), Qt::Tool); // no taskbar entry
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!form->ProgBar->isTextVisible()); // no percentage text of the bar's own
        QCOMPARE(form->ProgBar->minimum(), 0);
        QCOMPARE(form->Canbtm->text(), QStringLiteral("中止"));
        QVERIFY(form->perc->alignment().testFlag(Qt::AlignRight));
        QVERIFY(!form->perc->autoFillBackground());
        // Drawn in the font that the layout's font name gives (its installed substitute here).
        QFont layoutFont(QStringLiteral("ＭＳ Ｐゴシック"));
        layoutFont.setPointSizeF(11.25);
        QCOMPARE(QFontInfo(form->perc->font()).family(), QFontInfo(layoutFont).family());
        QCOMPARE(form->perc->font().pointSizeF(), 11.25);
    }

    // The first use loads the window without showing it; the load hides the main window and
    // places the window 1200 twips right of and 3200 twips below the main window's corner.
    void loadStep() {
        QVERIFY(!loaded());
        host_->Reset();
        Form3* form = loaded();
        QVERIFY(form);
        QVERIFY(!form->isVisible());
        QVERIFY(!main_->isVisible());
        QCOMPARE(form->perc->text(), QStringLiteral("0%"));
        QCOMPARE(form->ProgBar->Value(), 0.0f);
        // The main window at 4800, 3600 twips (320, 240 pixels): 6000, 6800 twips.
        QCOMPARE(main_->frameGeometry().topLeft(), QPoint(320, 240));
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(400, 453));
        host_->Show();
        QVERIFY(form->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(form->frameGeometry().topLeft(), QPoint(400, 453));
    }

    // Load on its own leaves the label empty and the bar at 0; the reset then shows "0%".
    void loadThenReset() {
        Form3 form(*main_, main_->Shared());
        QCOMPARE(form.perc->text(), QString());
        QCOMPARE(form.ProgBar->Value(), 0.0f);
        QVERIFY(!main_->isVisible());
    }

    // The bar's value and maximum are single-precision numbers that read back as set.
    void barFigures() {
        host_->Reset();
        Form3* form = loaded();
        QCOMPARE(form->ProgBar->Max(), 100.0f);
        host_->SetMax(3.0f);
        QCOMPARE(form->ProgBar->maximum(), 3);
        host_->SetValue(2.0f);
        QCOMPARE(host_->Value(), 2.0f);
        QCOMPARE(form->ProgBar->value(), 2);
        host_->SetValue(1.5f);
        QCOMPARE(host_->Value(), 1.5f);
        host_->SetMax(32767.0f);
        host_->SetValue(32767.0f);
        QCOMPARE(form->ProgBar->value(), 32767);
        host_->SetPercText(QStringLiteral("42%"));
        QCOMPARE(form->perc->text(), QStringLiteral("42%"));
        host_->Reset();
        QCOMPARE(host_->Value(), 0.0f);
        QCOMPARE(form->ProgBar->value(), 0);
        QCOMPARE(form->perc->text(), QStringLiteral("0%"));
        QCOMPARE(form->ProgBar->Max(), 32767.0f); // the reset leaves the maximum
    }

    // What stands on the screen (grabbed from the screen, not a fresh rendering) follows the bar
    // while the label over its lower edge changes every per cent; frames are drawn at most every
    // 16 ms, the last changes included.
    void barShownAsItAdvances() {
        host_->Reset();
        host_->Show();
        Form3* form = loaded();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const int lines = 32767;
        host_->SetMax(float(lines));
        const QPoint inFirstHalf(40, 8);
        QApplication::processEvents();
        const auto onScreen = [form] { return form->screen()->grabWindow(form->winId()).toImage(); };
        const QRgb empty = onScreen().pixel(inFirstHalf);
        for (int i = 0; i < lines / 2; ++i) {
            host_->SetPercText(QString::number(i * 100 / lines) + QLatin1Char('%'));
            host_->SetValue(float(i + 1));
            QCoreApplication::sendPostedEvents();
        }
        // Drawn within a frame.
        QTRY_VERIFY(onScreen().pixel(inFirstHalf) != empty);
        // The last frame may still be due (frames are at most one every 16 ms).
        QTRY_COMPARE(onScreen().pixel(inFirstHalf), form->grab().toImage().pixel(inFirstHalf));
    }

    // 中止 sets the flag and does nothing else.
    void abortButton() {
        host_->Reset();
        host_->Show();
        Form3* form = loaded();
        QTest::mouseClick(form->Canbtm, Qt::LeftButton);
        QCOMPARE(main_->Shared().ImportCancelled, kTrue);
        QVERIFY(form->isVisible());
        QVERIFY(desktop_->messages.isEmpty());
        QTest::mouseClick(form->Canbtm, Qt::LeftButton);
        QCOMPARE(main_->Shared().ImportCancelled, kTrue);
    }

    // Unload destroys the window at once; the next use loads it afresh.
    void unloadAndReload() {
        host_->Reset();
        host_->SetMax(7.0f);
        host_->SetValue(3.0f);
        host_->Unload();
        QVERIFY(!loaded());
        QCOMPARE(host_->Value(), 0.0f);
        host_->Unload(); // not loaded: nothing
        main_->show();
        host_->Reset();
        QVERIFY(loaded());
        QCOMPARE(loaded()->ProgBar->Max(), 100.0f);
        QCOMPARE(host_->Value(), 0.0f);
        QVERIFY(!main_->isVisible());
    }

    // The window manager cannot close it: the import stays in view until it ends.
    void closeRefused() {
        host_->Reset();
        host_->Show();
        Form3* form = loaded();
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
    }

    // While it is open, the main window becoming active brings it back in front, with a beep.
    void stickyRule() {
        host_->Reset();
        host_->Show();
        Form3* form = loaded();
        QVERIFY(QTest::qWaitForWindowActive(form));
        main_->show();
        main_->activateWindow();
        QTRY_COMPARE(desktop_->beeps, 1);
        QTRY_VERIFY(form->isActiveWindow());
    }
};

LYSTREL_TEST_MAIN(TestProgressWindow)
#include "tst_progress_window.moc"
