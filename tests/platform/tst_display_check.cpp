// The display check's choice among the platforms Qt is told to try: where the first ones are not
// there, Qt is given the list from the first one that is (it would otherwise warn about each
// one it tried first, two lines for xcb at every start of a Wayland session without X); where
// none is, the check says so and leaves the list alone.
#include "platform/display_check.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Something listening on a Unix socket, where a Wayland compositor would.
class Listener {
  public:
    bool listen(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        if (name.size() >= int(sizeof where.sun_path))
            return false;
        std::memcpy(where.sun_path, name.constData(), size_t(name.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 &&
               ::listen(fd_, 8) == 0;
    }
    ~Listener() {
        if (fd_ >= 0)
            ::close(fd_);
    }

  private:
    int fd_ = -1;
};

} // namespace

class TestDisplayCheck : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    Listener compositor;

    QByteArray saved[5];
    static constexpr const char* kVariables[5] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY",
                                                  "XDG_RUNTIME_DIR", "QT_PLUGIN_PATH"};

  private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        QVERIFY(compositor.listen(runtime.filePath(QStringLiteral("wayland-test"))));
        for (int i = 0; i < 5; ++i)
            saved[i] = qgetenv(kVariables[i]);
    }
    void cleanup() {
        for (int i = 0; i < 5; ++i) {
            if (saved[i].isNull())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], saved[i]);
        }
    }

    void choosesTheFirstThere_data() {
        QTest::addColumn<QByteArray>("platforms");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QByteArray>("given");
        // No X: Qt goes straight to Wayland (Qt's Wayland plugin is taken to be there: the
        // plugin path is set).
        QTest::newRow("Wayland session without X")
            << QByteArray("xcb;wayland") << QByteArray() << true << true << QByteArray("wayland");
        QTest::newRow("options kept") << QByteArray("xcb;wayland:option") << QByteArray() << true << true
                                      << QByteArray("wayland:option");
        QTest::newRow("no X server on the display")
            << QByteArray("xcb;offscreen") << QByteArray(":93") << false << true << QByteArray("offscreen");
        QTest::newRow("malformed display")
            << QByteArray("xcb;offscreen") << QByteArray(":0.5x") << false << true << QByteArray("offscreen");
        QTest::newRow("no compositor")
            << QByteArray("wayland;offscreen") << QByteArray() << false << true << QByteArray("offscreen");
        QTest::newRow("the first is there")
            << QByteArray("offscreen;xcb") << QByteArray() << false << true << QByteArray("offscreen;xcb");
        QTest::newRow("none there") << QByteArray("xcb;wayland") << QByteArray(":93") << false << false
                                    << QByteArray("xcb;wayland");
    }
    void choosesTheFirstThere() {
        QFETCH(QByteArray, platforms);
        QFETCH(QByteArray, display);
        QFETCH(bool, wayland);
        QFETCH(bool, available);
        QFETCH(QByteArray, given);
        qputenv("QT_QPA_PLATFORM", platforms);
        if (display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("WAYLAND_DISPLAY", wayland ? "wayland-test" : "wayland-none");
        qputenv("QT_PLUGIN_PATH", QFile::encodeName(runtime.path()));
        QCOMPARE(platform::DisplayAvailable(), available);
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), given);
        platform::EndDisplayCheck();
    }
};

LYSTREL_CORE_TEST_MAIN(TestDisplayCheck)
#include "tst_display_check.moc"
