// frmAbout: the title as the main window shows it at opening, the version, the ways it closes,
// its place and pin, always-on-top, and the read-only contact address.
#include "platform/program_facts.h"
#include "platform/settings_backend.h"
#include "platform/widgets/topmost.h"
#include "support/fake_desktop.h"
#include "support/test_main.h"
#include "ui/main_window.h"
#include "ui/windows/about_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

class TestAboutWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Main> makeMain() {
        auto main = std::make_unique<Main>();
        testenv::FreshSettingsFile(main->Shared().settings);
        main->move(300, 200);
        main->show();
        return main;
    }

    frmAbout* open(Main& main) {
        main.ver_Click();
        return main.findChild<frmAbout*>();
    }

  private slots:
    void title_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("saved") << "Lystrel";
        QTest::newRow("modified") << "Lystrel *";
    }
    void title() {
        QFETCH(QString, caption);
        auto main = makeMain();
        main->setWindowTitle(caption);
        frmAbout* about = open(*main);
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
        QCOMPARE(about->lblTitle->text(), caption);
        QCOMPARE(about->lblVersion->text(), QStringLiteral("Version 1.0.0"));
        // The title does not follow later changes of the caption.
        main->setWindowTitle(QStringLiteral("changed"));
        QCOMPARE(about->lblTitle->text(), caption);
        // Every opening reads it anew.
        about->cmdOK->click();
        about = open(*main);
        QCOMPARE(about->lblTitle->text(), QStringLiteral("changed"));
    }

    // No text is cut off by its place: the credit, the version and the address are shown whole.
    void textsFit() {
        auto main = makeMain();
        main->setWindowTitle(QStringLiteral("Lystrel *"));
        frmAbout* about = open(*main);
        for (QLabel* label : {about->lblTitle, about->lblVersion, about->Label1, about->Label2}) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            QVERIFY(label->geometry().right() < about->Frame1->width());
        }
        QVERIFY(about->Text1->fontMetrics().horizontalAdvance(about->Text1->text()) <= about->Text1->width());
    }

    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "click";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Enter in the address box") << "enter-in-text";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close box") << "close";
    }
    void closes() {
        QFETCH(QString, how);
        auto main = makeMain();
        QPointer<frmAbout> about = open(*main);
        QVERIFY(about);
        if (how == QLatin1String("click"))
            about->cmdOK->click();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(about->cmdOK, Qt::Key_Return);
        else if (how == QLatin1String("enter-in-text"))
            QTest::keyClick(about->Text1, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(about->Text1, Qt::Key_Escape);
        else
            about->windowHandle()->close();
        QVERIFY(about.isNull());
        QVERIFY(main->findChildren<frmAbout*>().isEmpty());
    }

    void placedAndPinned() {
        auto main = makeMain();
        frmAbout* about = open(*main);
        const QPoint placed = about->frameGeometry().topLeft();
        // 1000 and 1400 twips, and 2775 x 2010 twips, at 15 twips a pixel.
        QCOMPARE(placed - main->frameGeometry().topLeft(), QPoint(67, 93));
        QCOMPARE(about->size(), QSize(185, 134));
        about->move(placed + QPoint(40, 30)); // as a drag of the title bar would
        QTRY_COMPARE(about->frameGeometry().topLeft(), placed);
    }

    void showFront_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("topmost");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
    }
    void showFront() {
        QFETCH(QString, stored);
        QFETCH(bool, topmost);
        auto main = makeMain();
        main->Shared().settings.write(QStringLiteral("ShowFront"), stored);
        frmAbout* about = open(*main);
        QCOMPARE(platform::IsTopmost(about), topmost);
    }

    void addressSelectableNotEditable() {
        auto main = makeMain();
        frmAbout* about = open(*main);
        QLineEdit* address = about->Text1;
        QCOMPARE(address->text(), QStringLiteral("lystrel@example.org"));
        QVERIFY(address->isReadOnly());
        address->setFocus();
        QTest::keyClicks(address, QStringLiteral("x"));
        QTest::keyClick(address, Qt::Key_Backspace);
        QCOMPARE(address->text(), QStringLiteral("lystrel@example.org"));
        QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(address->selectedText(), QStringLiteral("lystrel@example.org"));
    }

    // The address box has no ground of its own: on screen its empty part is the frame's colour,
    // not a lighter patch (the box once painted the window colour over the frame's darker fill).
    void addressOnTheFramesGround() {
        auto main = makeMain();
        frmAbout* about = open(*main);
        QVERIFY(QTest::qWaitForWindowExposed(about));
        const QImage shot = about->grab().toImage();
        const QRect box(about->Text1->mapTo(about, QPoint(0, 0)), about->Text1->size());
        const QRect frame(about->Frame1->mapTo(about, QPoint(0, 0)), about->Frame1->size());
        const QColor ground = shot.pixelColor(box.right() - 4, box.top() - 4); // the frame, just above
        QVERIFY(frame.contains(box.right() - 4, box.top() - 4));
        for (const QPoint p :
             {QPoint(box.right() - 2, box.center().y()), QPoint(box.right() - 10, box.top() + 1),
              QPoint(box.right() - 10, box.bottom() - 1)})
            QCOMPARE(shot.pixelColor(p).name(), ground.name());
    }

    // Activating the main window while the About window is open beeps and brings it back.
    void staysInFront() {
        FakeDesktop fake;
        auto main = makeMain();
        frmAbout* about = open(*main);
        QVERIFY(QTest::qWaitForWindowActive(about));
        main->activateWindow();
        QTRY_COMPARE(QGuiApplication::focusWindow(), about->windowHandle());
        QCOMPARE(fake.beeps, 1);
    }
};

LYSTREL_TEST_MAIN(TestAboutWindow)
#include "tst_about_window.moc"
