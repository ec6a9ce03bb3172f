// The list's document without a view: the rules of Qt's item models, the list operations at
// their edges, and the selection batch handing back one range per run of selected entries.
// Links the core alone and runs with a QCoreApplication.
#include "core/list/playlist_model.h"
#include "support/test_env.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

const QStringList kSix{"A", "B", "C", "D", "E", "F"};

} // namespace

class TestPlaylistModel : public QObject {
    Q_OBJECT

  private slots:
    // The model keeps the rules of Qt's item models through every change the program makes.
    void modelConformance() {
        PlaylistModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString& entry : kSix)
            model.append(entry);
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("C"));
        QVERIFY(!model.data(model.index(2, 0), Qt::DecorationRole).isValid());
        QCOMPARE(model.rowCount(model.index(0, 0)), 0); // a list: no children
        QVERIFY(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsSelectable));
        QVERIFY(!model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));

        model.removeWhere({1, 0, 1, 0, 1, 0});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.at(0), QStringLiteral("B"));
        QCOMPARE(model.at(2), QStringLiteral("F"));
        model.removeWhere({0, 0, 0}); // nothing to remove: no reset
        model.removeWhere({0});       // flags shorter than the list: the rest stays
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(model.removeRows(1, 1));
        QCOMPARE(model.at(1), QStringLiteral("F"));
        QVERIFY(!model.removeRows(1, 5));
        QVERIFY(!model.removeRows(-1, 1));
        model.append(QStringLiteral("G"));
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        model.clear();
        model.append(QStringLiteral("same"));
        model.append(QStringLiteral("same")); // the same text may stand twice
        QCOMPARE(model.rowCount(), 2);

        // Deferred rows: in the document at once, in the views at the next announcement or at
        // any other change.
        model.setDeferRows(true);
        model.append(QStringLiteral("x"));
        model.append(QStringLiteral("y"));
        QCOMPARE(model.count(), 4);
        QCOMPARE(model.at(3), QStringLiteral("y"));
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(!model.index(2, 0).isValid());
        model.announceRows();
        QCOMPARE(model.rowCount(), 4);
        model.announceRows(); // nothing pending: nothing announced
        model.append(QStringLiteral("z"));
        QVERIFY(model.removeRows(0, 1));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.at(3), QStringLiteral("z"));
        model.append(QStringLiteral("w"));
        model.removeWhere({1});
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.at(3), QStringLiteral("w"));
        model.append(QStringLiteral("v"));
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        model.append(QStringLiteral("u"));
        model.setDeferRows(false);
        QCOMPARE(model.rowCount(), 1);
        model.append(QStringLiteral("t")); // no longer deferred
        QCOMPARE(model.rowCount(), 2);
    }

    // The list's operations at their edges.
    void listOperations() {
        PlaylistModel list;
        QCOMPARE(list.ListIndex(), -1);
        QCOMPARE(list.Text(), QString());
        QCOMPARE(list.List(0), QString());
        list.AddItem(QStringLiteral("one"));
        QCOMPARE(list.ListIndex(), 0); // the focus starts on the first row
        list.AddItem(QStringLiteral("two"));
        QCOMPARE(list.ListIndex(), 0);
        QCOMPARE(list.List(-1), QString());
        QCOMPARE(list.List(2), QString());
        QVERIFY(!list.Selected(5));
        list.SetSelected(1, true);
        QVERIFY(list.Selected(1));
        QCOMPARE(list.SelCount(), 1);
        list.SetSelected(7, true); // outside the list: nothing
        QCOMPARE(list.SelCount(), 1);

        // In a batch the flags stay with the entries; the selection gets them all at its end.
        list.BeginSelectionBatch();
        QVERIFY(list.Selected(1));
        list.SetSelected(1, false);
        list.AddItem(QStringLiteral("three"));
        list.SetSelected(2, true);
        QCOMPARE(list.SelCount(), 1);
        QVERIFY(!list.Selection().isRowSelected(2, QModelIndex()));
        list.EndSelectionBatch();
        QVERIFY(list.Selection().isRowSelected(2, QModelIndex()));
        QVERIFY(!list.Selection().isRowSelected(1, QModelIndex()));
        QCOMPARE(list.SelCount(), 1);
    }

    // In a batch the rows reach the views in one insertion when they are flushed or the batch
    // ends; the list's operations see every entry at once. The first row of an empty list is
    // shown at once, so that the focus can start on it.
    void rowsInBatches() {
        PlaylistModel list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        list.BeginSelectionBatch();
        const int n = 2053;
        for (int i = 0; i < n; ++i) {
            list.AddItem(QString::number(i));
            list.SetSelected(i, i % 2 == 0);
        }
        QCOMPARE(list.ListCount(), n);
        QCOMPARE(list.List(n - 1), QString::number(n - 1));
        QVERIFY(list.Selected(n - 1));
        QCOMPARE(list.SelCount(), n / 2 + 1);
        QCOMPARE(list.ListIndex(), 0);
        QCOMPARE(inserted.size(), 1); // the first row only
        QCOMPARE(list.rowCount(), 1);
        list.FlushRows();
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(inserted.at(1).at(2).toInt(), n - 1);
        QCOMPARE(list.rowCount(), n);
        list.AddItem(QStringLiteral("last"));
        list.SetSelected(n, true);
        list.EndSelectionBatch();
        QCOMPARE(inserted.size(), 3);
        QCOMPARE(list.rowCount(), n + 1);
        QVERIFY(list.Selection().isRowSelected(n, QModelIndex()));
        QVERIFY(!list.Selection().isRowSelected(n - 2, QModelIndex()));
        QCOMPARE(list.SelCount(), n / 2 + 2);
        list.AddItem(QStringLiteral("after")); // outside a batch: shown at once
        QCOMPARE(list.rowCount(), n + 2);
    }

    // A batch's flags come back as one selection range per run of selected entries, whatever
    // the order they were set in; the current entry stays where it was.
    void batchEndsInMergedRanges_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("ranges");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("one run") << QList<int>{1, 2, 3} << 1;
        QTest::newRow("set backwards") << QList<int>{4, 3, 2} << 1;
        QTest::newRow("alternate") << QList<int>{0, 2, 4} << 3;
        QTest::newRow("first and last runs") << QList<int>{0, 1, 5} << 2;
    }
    void batchEndsInMergedRanges() {
        QFETCH(QList<int>, selected);
        QFETCH(int, ranges);
        PlaylistModel list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString& entry : kSix)
            list.AddItem(entry);
        list.SetSelected(5, true); // selected before the batch, cleared in it
        list.BeginSelectionBatch();
        list.SetSelected(5, false);
        for (int row : selected)
            list.SetSelected(row, true);
        QVERIFY(list.Selection().selection().isEmpty());
        list.EndSelectionBatch();
        QCOMPARE(list.Selection().selection().size(), ranges);
        QCOMPARE(list.SelCount(), selected.size());
        for (int row = 0; row < kSix.size(); ++row)
            QCOMPARE(list.Selection().isRowSelected(row, QModelIndex()), selected.contains(row));
        QCOMPARE(list.ListIndex(), 0);
    }
};

LYSTREL_CORE_TEST_MAIN(TestPlaylistModel)
#include "tst_playlist_model.moc"
