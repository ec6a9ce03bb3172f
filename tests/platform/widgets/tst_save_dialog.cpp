// The real desktop's save dialog: it stays responsive in a folder holding a file whose read
// blocks (as root, /proc/kmsg: Qt's own file types read a file's first bytes to tell its type).
#include "platform/widgets/qt_desktop.h"
#include "support/test_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

class TestSaveDialog : public QObject {
    Q_OBJECT

  private slots:
    void listsAFolderWithoutReadingItsFiles() {
        // A frozen dialog runs no timer: a watchdog ends the test with a message instead.
        std::atomic<bool> done{false};
        std::thread watchdog([&done] {
            for (int i = 0; i < 300 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) {
                std::fputs("the save dialog froze while it listed /proc\n", stderr);
                ::_exit(1);
            }
        });
        bool listed = false;
        QTimer::singleShot(100, [&listed] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(QStringLiteral("/proc"));
            // The folder model lists and types the files on its own thread and then on this
            // one; two seconds of running events let it reach every file.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 2000)
                QTest::qWait(50);
            listed = true;
            dialog->reject();
        });
        platform::QtDesktop desktop;
        const auto name =
            desktop.saveFileName(nullptr, QStringLiteral("m3uファイル (*.m3u)"), QStringLiteral("無題"));
        done = true;
        watchdog.join();
        QVERIFY(listed);
        QVERIFY(!name);
    }
};

LYSTREL_TEST_MAIN(TestSaveDialog)
#include "tst_save_dialog.moc"
