// The list places, scrolls, steps through, selects and draws its rows as Qt's own list view does
// with the same rows: the list's handlers of drags, events of its scroll bars and double-clicks
// must leave the rows as Qt has them. Each case is run on the list and on a QListView over the
// same model, with the list's delegate, font and palette, and the two must agree.
#include "support/test_main.h"
#include "ui/list_box.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

struct Views {
    std::unique_ptr<ListBox> list = std::make_unique<ListBox>();
    std::unique_ptr<QListView> qt = std::make_unique<QListView>();

    Views(int rows, const QString& tail, QSize size) {
        for (int i = 0; i < rows; ++i)
            list->AddItem(
                QStringLiteral("/music/%1 - title%2.mp3").arg(i).arg(i % 7 == 3 ? tail : QString()));
        qt->setModel(list->model());
        qt->setItemDelegate(list->itemDelegate());
        qt->setSelectionMode(QAbstractItemView::ExtendedSelection);
        qt->setEditTriggers(QAbstractItemView::NoEditTriggers);
        qt->setUniformItemSizes(true);
        qt->setTextElideMode(Qt::ElideNone);
        qt->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        qt->setFont(list->font());
        qt->setPalette(list->palette());
        // The same current and selected rows to start from (the list's document makes its first
        // entry current).
        qt->selectionModel()->select(list->selectionModel()->selection(),
                                     QItemSelectionModel::ClearAndSelect);
        qt->selectionModel()->setCurrentIndex(list->currentIndex(), QItemSelectionModel::NoUpdate);
        for (QAbstractItemView* view : both()) {
            view->resize(size);
            view->show();
        }
        settle();
    }
    std::vector<QAbstractItemView*> both() const { return {list.get(), qt.get()}; }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

// What a view shows of its state: scroll bars, current row, selected rows.
QString stateOf(QAbstractItemView* view) {
    const auto bar = [](const QScrollBar* b) {
        return QStringLiteral("%1..%2 page %3 step %4 at %5%6")
            .arg(b->minimum())
            .arg(b->maximum())
            .arg(b->pageStep())
            .arg(b->singleStep())
            .arg(b->value())
            .arg(b->isVisible() ? QStringLiteral(" shown") : QString());
    };
    QStringList selected;
    QList<int> rows;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        selected << QString::number(row);
    return QStringLiteral("viewport %1x%2; vertical %3; horizontal %4; current %5; selected %6")
        .arg(view->viewport()->width())
        .arg(view->viewport()->height())
        .arg(bar(view->verticalScrollBar()), bar(view->horizontalScrollBar()))
        .arg(view->currentIndex().row())
        .arg(selected.join(QLatin1Char(',')));
}

// The rectangles of a few rows and the row under a grid of points, on the viewport.
QString geometryOf(QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    const int n = model->rowCount();
    QStringList out;
    for (int row : {0, 1, n / 2, n - 2, n - 1}) {
        if (row < 0 || row >= n)
            continue;
        const QRect r = view->visualRect(model->index(row, 0));
        out << QStringLiteral("row %1 at %2,%3 %4x%5")
                   .arg(row)
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height());
    }
    const QSize size = view->viewport()->size();
    QStringList hits;
    for (int y : {-1, 0, 1, 7, 14, 15, 16, size.height() / 2, size.height() - 1, size.height(), 5000})
        for (int x : {-1, 0, 5, size.width() / 2, size.width() - 1, size.width()})
            hits << QString::number(view->indexAt(QPoint(x, y)).row());
    out << QStringLiteral("rows at points: ") + hits.join(QLatin1Char(' '));
    return out.join(QStringLiteral("; "));
}

QImage drawnViewport(QAbstractItemView* view) {
    view->activateWindow();
    view->setFocus();
    Views::settle();
    return view->viewport()->grab().toImage();
}

const QString kLongTail =
    QStringLiteral(" and a title long enough to need the horizontal scroll bar of the list");

} // namespace

class TestListView : public QObject {
    Q_OBJECT
  private slots:
    // Scroll bars, row rectangles and hit rows: empty lists, lists that fit, lists one row longer
    // than the viewport, the full list; rows narrower and wider than the viewport; viewports a
    // whole number of rows high and not; scrolled to the top, a row down, the end, sideways.
    void placesRowsAsQtDoes_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QSize>("size");
        for (int rows : {0, 1, 5, 12, 13, 14, 100, 32767})
            for (bool wide : {false, true})
                for (QSize size : {QSize(300, 200), QSize(300, 211), QSize(90, 40), QSize(600, 22)})
                    QTest::addRow("%d rows, %s, %dx%d", rows, wide ? "wide" : "narrow", size.width(),
                                  size.height())
                        << rows << wide << size;
    }
    void placesRowsAsQtDoes() {
        QFETCH(int, rows);
        QFETCH(bool, wide);
        QFETCH(QSize, size);
        Views views(rows, wide ? kLongTail : QString(), size);
        // The stage is part of the texts compared, so that a difference says where it arose.
        const auto compare = [&](const char* when) {
            const QString stage = QLatin1String(when) + QStringLiteral(": ");
            QCOMPARE(stage + stateOf(views.list.get()), stage + stateOf(views.qt.get()));
            QCOMPARE(stage + geometryOf(views.list.get()), stage + geometryOf(views.qt.get()));
        };
        compare("shown");
        if (QTest::currentTestFailed())
            return;
        for (QAbstractItemView* view : views.both())
            view->verticalScrollBar()->setValue(1);
        compare("a row down");
        if (QTest::currentTestFailed())
            return;
        for (QAbstractItemView* view : views.both()) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        }
        compare("at the end");
        if (QTest::currentTestFailed())
            return;
        for (QAbstractItemView* view : views.both())
            view->resize(size + QSize(37, 23));
        Views::settle();
        compare("resized");
        if (QTest::currentTestFailed())
            return;
    }

    // Keys from a current row: arrows, pages, ends, with Shift (a range) and Ctrl (the current
    // row moves alone), on lists that fit and lists that scroll.
    void stepsAsQtDoes_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        const QString keys[] = {
            QStringLiteral("Down Down Up"),       QStringLiteral("PgDown PgDown PgDown"),
            QStringLiteral("PgUp PgUp"),          QStringLiteral("End PgUp Home PgDown"),
            QStringLiteral("Left Right Up"),      QStringLiteral("Shift+Down Shift+Down Shift+PgDown"),
            QStringLiteral("Shift+End Shift+Up"), QStringLiteral("Ctrl+Down Ctrl+Down Ctrl+Space Shift+PgUp"),
            QStringLiteral("Ctrl+A Down"),
        };
        for (int rows : {5, 100})
            for (int height : {200, 211, 40, 18})
                for (int start : {0, 3, rows - 1})
                    for (const QString& sequence : keys)
                        QTest::addRow("%d rows, %d high, from %d: %s", rows, height, start,
                                      qPrintable(sequence))
                            << rows << height << start << sequence;
    }
    void stepsAsQtDoes() {
        QFETCH(int, rows);
        QFETCH(int, height);
        QFETCH(int, start);
        QFETCH(QString, keys);
        Views views(rows, QString(), QSize(300, height));
        for (QAbstractItemView* view : views.both()) {
            view->setCurrentIndex(view->model()->index(start, 0));
            view->scrollTo(view->currentIndex());
        }
        QCOMPARE(stateOf(views.list.get()), stateOf(views.qt.get()));
        for (const QString& press : keys.split(QLatin1Char(' '))) {
            const QKeyCombination combination = QKeySequence(press)[0];
            QStringList accepted;
            for (QAbstractItemView* view : views.both()) {
                QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
                QApplication::sendEvent(view, &event);
                accepted << (event.isAccepted() ? QStringLiteral("accepted") : QStringLiteral("ignored"));
            }
            QCOMPARE(accepted[0], accepted[1]);
            QCOMPARE(stateOf(views.list.get()), stateOf(views.qt.get()));
        }
    }

    // The mouse: clicks with and without Ctrl and Shift, below the rows and right of the text,
    // drags down and up over rows, and a click on a row shown only in part, which scrolls it into
    // view a moment later unless the list has scrolled meanwhile.
    void selectsWithTheMouseAsQtDoes_data() {
        QTest::addColumn<QString>("actions");
        QTest::newRow("click") << QStringLiteral("click 2");
        QTest::newRow("click, Ctrl-click, Ctrl-click") << QStringLiteral("click 2, ctrl 4, ctrl 2");
        QTest::newRow("click, Shift-click down and up") << QStringLiteral("click 3, shift 7, shift 1");
        QTest::newRow("click below the rows") << QStringLiteral("click 2, below");
        QTest::newRow("Shift-click below the rows") << QStringLiteral("click 2, shift below");
        QTest::newRow("click right of the text") << QStringLiteral("right 3");
        QTest::newRow("drag down") << QStringLiteral("drag 1 6");
        QTest::newRow("drag up") << QStringLiteral("drag 9 2");
        QTest::newRow("drag past the end") << QStringLiteral("drag 5 below");
        QTest::newRow("wheel down and up") << QStringLiteral("wheel -120, wheel -360, wheel 240");
        QTest::newRow("wheel past the end") << QStringLiteral("wheel -12000, wheel 120");
        QTest::newRow("click a row shown in part") << QStringLiteral("top 10, click partial, wait");
        QTest::newRow("click a row shown in part, then scroll up")
            << QStringLiteral("top 10, click partial, up, wait");
    }
    void selectsWithTheMouseAsQtDoes() {
        QFETCH(QString, actions);
        Views views(40, QString(), QSize(200, 211));
        for (const QString& action : actions.split(QStringLiteral(", "))) {
            const QStringList words = action.split(QLatin1Char(' '));
            for (QAbstractItemView* view : views.both()) {
                const int h = view->visualRect(view->model()->index(0, 0)).height();
                const auto at = [&](const QString& where) {
                    if (where == QLatin1String("below"))
                        return QPoint(20, view->viewport()->height() - 1 +
                                              (view->model()->rowCount() > 13 ? 0 : 50));
                    if (where == QLatin1String("partial"))
                        return QPoint(20, view->viewport()->height() - 2);
                    return view->visualRect(view->model()->index(where.toInt(), 0)).center();
                };
                QWidget* surface = view->viewport();
                if (words[0] == QLatin1String("click"))
                    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, at(words[1]));
                else if (words[0] == QLatin1String("ctrl"))
                    QTest::mouseClick(surface, Qt::LeftButton, Qt::ControlModifier, at(words[1]));
                else if (words[0] == QLatin1String("shift"))
                    QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, at(words[1]));
                else if (words[0] == QLatin1String("right"))
                    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier,
                                      QPoint(surface->width() - 3, at(words[1]).y()));
                else if (words[0] == QLatin1String("below"))
                    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier,
                                      QPoint(20, view->model()->rowCount() * h + 3));
                else if (words[0] == QLatin1String("drag")) {
                    const QPoint from = at(words[1]);
                    const QPoint to = at(words[2]);
                    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, from);
                    for (int step = 1; step <= 4; ++step)
                        QTest::mouseMove(surface, from + (to - from) * step / 4);
                    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, to);
                } else if (words[0] == QLatin1String("wheel")) {
                    const QPoint at(20, 20);
                    QWheelEvent wheel(at, surface->mapToGlobal(at), QPoint(), QPoint(0, words[1].toInt()),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(surface, &wheel);
                } else if (words[0] == QLatin1String("top")) {
                    view->verticalScrollBar()->setValue(words[1].toInt());
                } else if (words[0] == QLatin1String("up")) {
                    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 5);
                } else if (words[0] == QLatin1String("wait")) {
                    QTest::qWait(QApplication::doubleClickInterval() + 300);
                }
            }
            QCOMPARE(stateOf(views.list.get()), stateOf(views.qt.get()));
        }
        if (actions.startsWith(QLatin1String("wheel")))
            QVERIFY(views.list->verticalScrollBar()->value() > 0); // the wheel did scroll
    }

    void scrollsToRowsAsQtDoes_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("hint");
        for (int row : {0, 5, 13, 14, 50, 98, 99})
            for (int hint : {QAbstractItemView::EnsureVisible, QAbstractItemView::PositionAtTop,
                             QAbstractItemView::PositionAtBottom, QAbstractItemView::PositionAtCenter})
                QTest::addRow("row %d, hint %d", row, hint) << row << hint;
    }
    void scrollsToRowsAsQtDoes() {
        QFETCH(int, row);
        QFETCH(int, hint);
        for (int height : {200, 211}) {
            Views views(100, kLongTail, QSize(300, height));
            for (int from : {0, 40, 86}) {
                for (QAbstractItemView* view : views.both()) {
                    view->verticalScrollBar()->setValue(from);
                    view->horizontalScrollBar()->setValue(17);
                    view->scrollTo(view->model()->index(row, 0), QAbstractItemView::ScrollHint(hint));
                }
                QCOMPARE(stateOf(views.list.get()), stateOf(views.qt.get()));
            }
        }
    }

    // The rows drawn pixel for pixel as Qt's list view draws them: selected ranges, the current
    // row with the focus, scrolled down and sideways, disabled.
    void drawsAsQtDoes_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("as shown") << QString();
        QTest::newRow("selected and current") << QStringLiteral("select");
        QTest::newRow("scrolled") << QStringLiteral("select scroll");
        QTest::newRow("disabled") << QStringLiteral("select disable");
    }
    void drawsAsQtDoes() {
        QFETCH(QString, state);
        Views views(60, kLongTail, QSize(260, 205));
        QList<QImage> images;
        for (QAbstractItemView* view : views.both()) {
            const QAbstractItemModel* model = view->model();
            if (state.contains(QLatin1String("select"))) {
                view->selectionModel()->select(QItemSelection(model->index(2, 0), model->index(5, 0)),
                                               QItemSelectionModel::Select);
                view->selectionModel()->select(model->index(9, 0), QItemSelectionModel::Select);
                view->selectionModel()->setCurrentIndex(model->index(4, 0), QItemSelectionModel::NoUpdate);
            }
            if (state.contains(QLatin1String("scroll"))) {
                view->verticalScrollBar()->setValue(3);
                view->horizontalScrollBar()->setValue(29);
            }
            if (state.contains(QLatin1String("disable")))
                view->setEnabled(false);
            images << drawnViewport(view);
        }
        QVERIFY(!images[0].isNull());
        QCOMPARE(images[0], images[1]);
    }
};

LYSTREL_TEST_MAIN(TestListView)
#include "tst_list_view.moc"
