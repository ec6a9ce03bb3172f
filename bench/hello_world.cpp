// The start-up reference of the benchmark: the least a Qt Widgets program does before its window
// is on screen (the application object, one small window shown, the event loop).
//
// With --main-window-controls (the end-to-end timing's second reference) the window is a
// QMainWindow with the controls of Lystrel's main window instead, at their places, with their
// Japanese texts in their fonts, and nothing behind them: the least a program with that window
// does before it is on screen.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>

#include <cstring>

namespace {

QFont fontOf(const QString& family, double points) {
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

void buildMainWindowControls(QMainWindow& window) {
    const QFont gothic = fontOf(QStringLiteral("IPAPGothic"), 9.0);
    window.setFont(gothic);
    auto* client = new QWidget(&window);
    client->setFixedSize(289, 297);
    auto* strip = new QLabel(QStringLiteral("Lystrel"), client);
    strip->setGeometry(4, 4, 283, 25);
    strip->setFont(fontOf(QStringLiteral("MotoyaLMaru"), 15.75));
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    strip->setPalette(white);
    strip->setAutoFillBackground(true);
    auto* list = new QListView(client);
    list->setGeometry(4, 30, 283, 199);
    list->setFont(fontOf(QStringLiteral("IPAPGothic"), 11.25));
    const struct {
        const char* text;
        int x, y, width;
    } buttons[] = {{"保存", 6, 234, 59},
                   {"削除", 76, 234, 57},
                   {"全て削除", 150, 234, 57},
                   {"リスト送信", 6, 266, 127},
                   {"終了", 150, 266, 57}};
    for (const auto& b : buttons)
        (new QPushButton(QString::fromUtf8(b.text), client))->setGeometry(b.x, b.y, b.width, 25);
    (new QLabel(QStringLiteral("リスト数"), client))->setGeometry(232, 238, 41, 17);
    auto* count = new QLabel(QStringLiteral("0"), client);
    count->setGeometry(222, 260, 57, 23);
    count->setFrameShape(QFrame::Box);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count->setFont(fontOf(QStringLiteral("IPAPGothic"), 14.25));
    window.menuBar()->addAction(QStringLiteral("設定"));
    window.menuBar()->addMenu(QStringLiteral("ヘルプ"))->addAction(QStringLiteral("バージョン情報"));
    window.setCentralWidget(client);
    window.setWindowTitle(QStringLiteral("Lystrel"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--main-window-controls") == 0) {
        QMainWindow window;
        buildMainWindowControls(window);
        window.show();
        return app.exec();
    }
    QLabel window(QStringLiteral("Hello, world"));
    window.show();
    return app.exec();
}
