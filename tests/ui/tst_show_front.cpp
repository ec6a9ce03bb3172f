// ApplyShowFront: topmost only for a stored 1, and the window shown with its place unchanged.
#include "platform/settings_backend.h"
#include "platform/widgets/topmost.h"
#include "support/test_main.h"
#include "ui/show_front.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

class TestShowFront : public QObject {
    Q_OBJECT
    // The settings store that ApplyShowFront reads, as the shared state holds one.
    platform::SettingsBackend store;

  private slots:
    void init() { testenv::FreshSettingsFile(store); }

    void applyShowFront_data() {
        QTest::addColumn<QString>("stored"); // empty: no key
        QTest::addColumn<bool>("topmost");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("1.0") << "1.0" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("missing") << "" << false;
        QTest::newRow("x") << "x" << false;
    }
    void applyShowFront() {
        QFETCH(QString, stored);
        QFETCH(bool, topmost);
        if (!stored.isEmpty())
            store.write(QStringLiteral("ShowFront"), stored);
        QWidget window;
        window.resize(200, 100);
        window.move(40, 50);
        QVERIFY(!window.isVisible());
        ApplyShowFront(store, &window);
        QVERIFY(window.isVisible());
        QCOMPARE(platform::IsTopmost(&window), topmost);
        QCOMPARE(window.size(), QSize(200, 100));
        QCOMPARE(window.pos(), QPoint(40, 50));
    }

    // Read afresh at every call: a later call with another value switches the state back.
    void switchesBothWays() {
        QWidget window;
        store.write(QStringLiteral("ShowFront"), QStringLiteral("1"));
        ApplyShowFront(store, &window);
        QVERIFY(platform::IsTopmost(&window));
        const WId id = window.winId();
        store.write(QStringLiteral("ShowFront"), QStringLiteral("0"));
        ApplyShowFront(store, &window);
        QVERIFY(!platform::IsTopmost(&window));
        QCOMPARE(window.winId(), id); // switched in place, not re-created
        QVERIFY(window.isVisible());
    }
};

LYSTREL_TEST_MAIN(TestShowFront)
#include "tst_show_front.moc"
