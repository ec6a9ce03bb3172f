// SIGTERM and SIGHUP handled through the event loop: the handler runs there, not in the signal,
// the process lives on, a later call replaces the handler, a signal ignored before stays
// ignored, and once the handler's object is gone the signals do what they did before.
#include "platform/end_signals.h"
#include "support/test_env.h"

#include <QObject>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

using Handler = void (*)(int);

Handler handlerOf(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

} // namespace

class TestEndSignals : public QObject {
    Q_OBJECT

  private slots:
    void handledInTheEventLoop_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void handledInTheEventLoop() {
        QFETCH(int, signal);
        const Handler termBefore = handlerOf(SIGTERM), hupBefore = handlerOf(SIGHUP);
        auto context = std::make_unique<QObject>();
        int calls = 0;
        platform::HandleEndSignals(context.get(), [&] { ++calls; });
        QVERIFY(handlerOf(SIGTERM) != termBefore);
        QVERIFY(handlerOf(SIGHUP) != hupBefore);

        QCOMPARE(::raise(signal), 0);
        QCOMPARE(calls, 0); // the signal handler only wakes the event loop
        QTRY_COMPARE(calls, 1);
        QCOMPARE(::raise(signal), 0);
        QTRY_COMPARE(calls, 2);

        context.reset();
        QVERIFY(handlerOf(SIGTERM) == termBefore);
        QVERIFY(handlerOf(SIGHUP) == hupBefore);
    }

    // A later call's handler takes the signals; the earlier object's end changes nothing then.
    void laterCallReplaces() {
        const Handler before = handlerOf(SIGTERM);
        auto first = std::make_unique<QObject>();
        auto second = std::make_unique<QObject>();
        int firstCalls = 0, secondCalls = 0;
        platform::HandleEndSignals(first.get(), [&] { ++firstCalls; });
        platform::HandleEndSignals(second.get(), [&] { ++secondCalls; });
        first.reset();
        QVERIFY(handlerOf(SIGTERM) != before);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(secondCalls, 1);
        QTest::qWait(50);
        QCOMPARE(firstCalls, 0);
        QCOMPARE(secondCalls, 1);
        second.reset();
        QVERIFY(handlerOf(SIGTERM) == before);
    }

    // Started under nohup, SIGHUP is ignored: it stays ignored, and SIGTERM is still handled.
    void ignoredSignalStaysIgnored() {
        const Handler before = handlerOf(SIGHUP);
        ::signal(SIGHUP, SIG_IGN);
        auto context = std::make_unique<QObject>();
        int calls = 0;
        platform::HandleEndSignals(context.get(), [&] { ++calls; });
        QVERIFY(handlerOf(SIGHUP) == Handler(SIG_IGN));
        QCOMPARE(::raise(SIGHUP), 0);
        QTest::qWait(50);
        QCOMPARE(calls, 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(calls, 1);
        context.reset();
        QVERIFY(handlerOf(SIGHUP) == Handler(SIG_IGN));
        ::signal(SIGHUP, before);
    }
};

LYSTREL_CORE_TEST_MAIN(TestEndSignals)
#include "tst_end_signals.moc"
