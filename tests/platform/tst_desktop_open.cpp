// Opening an entry with the associated application: the URL that the desktop is handed.
#include "platform/desktop.h"
#include "platform/program_facts.h"
#include "support/test_main.h"

#include <QDesktopServices>
#include <QDir>
#include <QTest>
#include <QUrl>

// Takes the file URLs that would go to the desktop's handler.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestDesktopOpen : public QObject {
    Q_OBJECT
  private slots:
    void openWithAssociatedApp_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path"); // empty: nothing is opened
        QTest::newRow("empty") << QString() << QString();
#ifndef Q_OS_WIN
        QTest::newRow("two slashes are no host") << "//tmp/a.mp3"
                                                 << "/tmp/a.mp3";
        QTest::newRow("spaces and Japanese")
            << QStringLiteral("/music/日本 語.mp3") << QStringLiteral("/music/日本 語.mp3");
        QTest::newRow("dots cleaned") << "/a/./b/../c.mp3"
                                      << "/a/c.mp3";
        QTest::newRow("a hash is part of the name") << "/m/a#b?.mp3"
                                                    << "/m/a#b?.mp3";
#endif
        QTest::newRow("relative: the program's folder")
            << "x.mp3" << QDir::cleanPath(QDir(platform::ProgramFolder()).filePath(QStringLiteral("x.mp3")));
    }
    void openWithAssociatedApp() {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        platform::SystemDesktop().openWithAssociatedApp(nullptr, entry);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (path.isEmpty()) {
            QVERIFY(recorder.urls.isEmpty());
            return;
        }
        QCOMPARE(recorder.urls.size(), 1);
        const QUrl url = recorder.urls.first();
        QVERIFY(url.host().isEmpty());
        QCOMPARE(url.toLocalFile(), path);
    }
};

LYSTREL_TEST_MAIN(TestDesktopOpen)
#include "tst_desktop_open.moc"
