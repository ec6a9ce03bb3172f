// The list's rows: drawn pixel for pixel as Qt's own item delegate draws them, in every state a
// row can be in, whether the list's delegate draws the row itself or leaves it to the style.
#include "support/test_main.h"
#include "ui/list_box.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTest>

namespace {

// The view's own option for its rows, as the view makes it before it asks a delegate to draw.
class OpenListBox : public ListBox {
  public:
    QStyleOptionViewItem rowOption() const {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
};

QImage drawn(const QAbstractItemDelegate& delegate, const QStyleOptionViewItem& option,
             const QModelIndex& index) {
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

} // namespace

class TestListBox : public QObject {
    Q_OBJECT
  private slots:
    void rowsDrawnAsQtDraws_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("state"); // QStyle::State flags added to the view's own
        QTest::addColumn<bool>("enabled");
        const QString path = QStringLiteral("/home/user/Music/01 - Track title.mp3");
        const QString japanese = QStringLiteral("/ホーム/音楽/東京の夜 - 第一曲.mp3");
        const int selected = int(QStyle::State_Selected);
        const int focus = int(QStyle::State_HasFocus);
        const int active = int(QStyle::State_Active);
        QTest::newRow("plain") << path << 0 << true;
        QTest::newRow("selected") << path << selected << true;
        QTest::newRow("selected, active window") << path << (selected | active) << true;
        QTest::newRow("current, focus") << path << (focus | active) << true;
        QTest::newRow("selected, current, focus") << path << (selected | focus | active) << true;
        QTest::newRow("disabled") << path << selected << false;
        QTest::newRow("Japanese") << japanese << selected << true;
        QTest::newRow("one character") << QStringLiteral("a") << 0 << true;
        QTest::newRow("spaces and tabs") << QStringLiteral("  a\tb  ") << 0 << true;
        QTest::newRow("right-to-left") << QStringLiteral("/music/שלום עולם.mp3") << focus << true;
        QTest::newRow("surrogate pair") << QStringLiteral("/music/\U0001F3B5.mp3") << 0 << true;
        // Drawn by the style itself: a text the layout breaks into lines, and one cut for the view.
        QTest::newRow("line separator")
            << (QStringLiteral("/a") + QChar(0x2028) + QStringLiteral("b.mp3")) << selected << true;
        QTest::newRow("empty") << QString() << focus << true;
        QTest::newRow("longer than shown")
            << (QStringLiteral("/m/") + QString(int(PlaylistModel::kDisplayLimit) + 10, u'x')) << 0 << true;
    }
    void rowsDrawnAsQtDraws() {
        QFETCH(QString, entry);
        QFETCH(int, state);
        QFETCH(bool, enabled);
        OpenListBox list;
        list.resize(300, 200);
        list.AddItem(QStringLiteral("/short.mp3"));
        list.AddItem(entry);
        const QModelIndex index = list.model()->index(1, 0);
        QStyleOptionViewItem option = list.rowOption();
        option.state |= QStyle::State(state);
        if (!enabled)
            option.state &= ~QStyle::State_Enabled;
        if (entry.isRightToLeft())
            option.direction = Qt::RightToLeft;
        option.rect = QRect(QPoint(0, 0), list.itemDelegate()->sizeHint(option, index));
        QVERIFY(option.rect.width() > 0 && option.rect.height() > 0);

        QStyledItemDelegate qtDelegate;
        const QImage expected = drawn(qtDelegate, option, index);
        const QImage actual = drawn(*list.itemDelegate(), option, index);
        QVERIFY(expected != QImage(expected.size(), expected.format())); // something was drawn
        QCOMPARE(actual, expected);
    }
};

LYSTREL_TEST_MAIN(TestListBox)
#include "tst_list_box.moc"
