// The start-up reference of the benchmark: the least a Qt Widgets program does before its window
// is on screen (the application object, one small window shown, the event loop).
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello, world"));
    window.show();
    return app.exec();
}
