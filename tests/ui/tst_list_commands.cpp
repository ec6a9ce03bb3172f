// The list as the main window shows it, and the commands that act on it: 削除 (the selected
// entries), 全て削除 (all, after a question) and a double-click (open the current entry).
#include "core/shared.h"
#include "resources/texts.h"
#include "support/drops.h"
#include "support/fake_desktop.h"
#include "support/main_window_test.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"

#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace {

const QStringList kSix{"A", "B", "C", "D", "E", "F"};

// One click of the user on a row: the row and the keys held.
struct Click {
    int row;
    Qt::KeyboardModifiers keys;
};

void clickRow(ListBox* list, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, rect.center());
}

// A point of the list's empty area below its last entry.
QPoint belowLastEntry(ListBox* list) {
    const int last = list->ListCount() - 1;
    const int y = last < 0 ? 5 : list->visualRect(list->model()->index(last, 0)).bottom() + 10;
    return QPoint(20, y);
}

} // namespace

Q_DECLARE_METATYPE(QList<Click>)

class TestListCommands : public MainWindowTest {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(SetUpMainWindow(Shown::Yes)); }
    void cleanup() { TearDownMainWindow(); }

    // An entry far wider than the list is shown cut, never a surrogate pair halved; the entry
    // itself stays whole.
    void longEntryShownCut() {
        const qsizetype limit = PlaylistModel::kDisplayLimit;
        const QString longEntry = QStringLiteral("/m/") + QString(limit * 10, QLatin1Char('a'));
        QString surrogateAtCut =
            QString(limit - 1, QLatin1Char('b')) + QStringLiteral("\U0001F3B5") + QStringLiteral("tail");
        AddEntries({longEntry, surrogateAtCut, QString(limit, QLatin1Char('c'))});
        const QAbstractItemModel* model = window->List1->model();
        QCOMPARE(window->List1->List(0), longEntry);
        const QString shown = model->data(model->index(0, 0)).toString();
        QCOMPARE(shown.size(), limit + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(longEntry.startsWith(shown.chopped(1)));
        QCOMPARE(model->data(model->index(1, 0)).toString(),
                 QString(limit - 1, QLatin1Char('b')) + QChar(0x2026));
        QCOMPARE(model->data(model->index(2, 0)).toString(),
                 QString(limit, QLatin1Char('c'))); // at the limit: whole
        QCOMPARE(window->List1->List(1), surrogateAtCut);
    }

    // Every row is laid out as wide as the widest entry, so each entry is shown from its start
    // and whole up to the display cut, never elided, and the horizontal scroll bar reaches its
    // end; when the widest entry goes, the rows narrow again.
    void rowsAsWideAsTheWidestEntry_data() {
        QTest::addColumn<int>("longRow"); // where the long entry stands among short ones
        QTest::addColumn<int>("length");
        QTest::newRow("first") << 0 << 150;
        QTest::newRow("in the middle") << 2 << 150;
        QTest::newRow("last") << 4 << 150;
        QTest::newRow("beyond the display cut") << 1 << int(PlaylistModel::kDisplayLimit * 3);
    }
    void rowsAsWideAsTheWidestEntry() {
        QFETCH(int, longRow);
        QFETCH(int, length);
        ListBox* list = window->List1;
        QStringList entries{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3", "/m/e.mp3"};
        QString name = QStringLiteral("/m/長い名前の曲 ");
        while (name.size() < length)
            name += QStringLiteral("Wide and narrow iiiWWW ");
        entries[longRow] = name.left(length);
        AddEntries(entries);
        QCOMPARE(list->textElideMode(), Qt::ElideNone);

        const QAbstractItemModel* model = list->model();
        const QString shown = model->data(model->index(longRow, 0)).toString();
        const int textWidth = QFontMetrics(list->font()).horizontalAdvance(shown);
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        QScrollBar* bar = list->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() + list->viewport()->width() >= textWidth);
        for (int row = 0; row < entries.size(); ++row) {
            const QRect rect = list->visualRect(model->index(row, 0));
            QVERIFY2(rect.width() - 2 * margin >= textWidth,
                     qPrintable(QStringLiteral("row %1 is %2 px wide for a text of %3 px")
                                    .arg(row)
                                    .arg(rect.width())
                                    .arg(textWidth)));
            QVERIFY(rect.left() <= 0); // from the entry's start
        }
        // Scrolled to its end, the long entry's last character is inside the view.
        bar->setValue(bar->maximum());
        const QRect longRect = list->visualRect(model->index(longRow, 0));
        QVERIFY(longRect.left() + margin + textWidth <= list->viewport()->width());

        list->SetSelected(longRow, true);
        window->Del_One->click();
        QTRY_COMPARE(bar->maximum(), 0);
        QVERIFY(list->visualRect(model->index(0, 0)).width() < textWidth);
    }

    // Every part of the list takes a drop as a copy and appends its files: the rows, the frame
    // and both scroll bars (left to themselves they pass a drop to the window, which ignores it).
    void dropOnEveryPartOfTheList_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("rows") << "rows";
        QTest::newRow("vertical scroll bar") << "vertical";
        QTest::newRow("horizontal scroll bar") << "horizontal";
        QTest::newRow("frame") << "frame";
    }
    void dropOnEveryPartOfTheList() {
        QFETCH(QString, part);
        ListBox* list = window->List1;
        QStringList entries;
        for (int i = 0; i < 40; ++i)
            entries << QStringLiteral("/m/%1.mp3").arg(i);
        entries << QStringLiteral("/m/") + QString(300, QLatin1Char('w')) + QStringLiteral(".mp3");
        AddEntries(entries);
        QTRY_VERIFY(list->verticalScrollBar()->isVisible() && list->horizontalScrollBar()->isVisible());
        QWidget* target =
            part == QLatin1String("rows")         ? list->viewport()
            : part == QLatin1String("vertical")   ? static_cast<QWidget*>(list->verticalScrollBar())
            : part == QLatin1String("horizontal") ? static_cast<QWidget*>(list->horizontalScrollBar())
                                                  : static_cast<QWidget*>(list);
        QMimeData mime;
        const QString dropped = at(QStringLiteral("dropped.mp3"));
        mime.setUrls(fileUrls({dropped}));
        const DropOutcome outcome = sendDrop(target, mime);
        QVERIFY(outcome.accepted);
        QCOMPARE(outcome.action, Qt::CopyAction);
        runQueuedDrop(list);
        QCOMPARE(list->ListCount(), int(entries.size()) + 1);
        QCOMPARE(list->List(list->ListCount() - 1), dropped);
    }

    // 削除 removes exactly the selected entries, made with the mouse as a user makes them; the
    // current entry is then the one standing at its old index, or the last one, or none. The
    // Delete key in the list presses 削除: every row once with the button, once with the key.
    void deleteSelected_data() {
        QTest::addColumn<QList<Click>>("clicks");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("byKey");
        const auto ctrl = Qt::ControlModifier;
        const auto shift = Qt::ShiftModifier;
        for (const bool byKey : {false, true}) {
            const auto row = [byKey](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString::fromUtf8(byKey ? "Delete key: " : "削除: ") +
                                                QString::fromUtf8(name)));
            };
            row("Ctrl+click A C E") << QList<Click>{{0, {}}, {2, ctrl}, {4, ctrl}}
                                    << QStringList{"B", "D", "F"} << "F" << byKey;
            row("Shift+click C to E")
                << QList<Click>{{2, {}}, {4, shift}} << QStringList{"A", "B", "F"} << "F" << byKey;
            row("Shift+click E back to C")
                << QList<Click>{{4, {}}, {2, shift}} << QStringList{"A", "B", "F"} << "F" << byKey;
            row("one entry") << QList<Click>{{1, {}}} << QStringList{"A", "C", "D", "E", "F"} << "C" << byKey;
            row("first and last") << QList<Click>{{0, {}}, {5, ctrl}} << QStringList{"B", "C", "D", "E"}
                                  << "E" << byKey;
            row("Ctrl+Shift adds a range") << QList<Click>{{0, {}}, {2, ctrl}, {4, ctrl | shift}}
                                           << QStringList{"B", "F"} << "F" << byKey;
            row("all") << QList<Click>{{0, {}}, {5, shift}} << QStringList{} << "" << byKey;
            row("none selected") << QList<Click>{{3, {}}, {3, ctrl}} << kSix << "D" << byKey;
        }
    }
    void deleteSelected() {
        QFETCH(QList<Click>, clicks);
        QFETCH(QStringList, left);
        QFETCH(QString, current);
        QFETCH(bool, byKey);
        AddEntries(kSix);
        for (const Click& click : clicks)
            clickRow(window->List1, click.row, click.keys);
        QCOMPARE(window->List1->SelCount(), kSix.size() - left.size());
        window->Shared().ListModified = kFalse;
        QSignalSpy pressed(window->Del_One, &QPushButton::clicked);
        if (byKey)
            QTest::keyClick(window->List1, Qt::Key_Delete);
        else
            QTest::mouseClick(window->Del_One, Qt::LeftButton);
        QCOMPARE(pressed.count(), 1); // the key goes the button's way
        QCOMPARE(entriesOf(*window->List1), left);
        QCOMPARE(window->List1->Text(), current);
        QCOMPARE(window->List1->ListIndex(), current.isEmpty() ? -1 : int(left.indexOf(current)));
        QCOMPARE(window->List1->SelCount(), 0);
        QCOMPARE(window->Shared().ListModified, kFalse); // deleting leaves the flag alone
        QVERIFY(fake->messages.isEmpty());               // no question before deleting
    }

    // A long list keeps its place when entries far below are deleted.
    void deleteKeepsScrollPosition() {
        QStringList many;
        for (int i = 0; i < 500; ++i)
            many << QStringLiteral("entry %1").arg(i);
        AddEntries(many);
        window->List1->scrollTo(window->List1->model()->index(250, 0), QAbstractItemView::PositionAtTop);
        clickRow(window->List1, 253);
        clickRow(window->List1, 254, Qt::ControlModifier);
        const int scroll = window->List1->verticalScrollBar()->value();
        QTest::mouseClick(window->Del_One, Qt::LeftButton);
        QCOMPARE(window->List1->ListCount(), 498);
        QCOMPARE(window->List1->Text(), QStringLiteral("entry 256")); // now at the old index 254
        QCOMPARE(window->List1->verticalScrollBar()->value(), scroll);
    }

    void deleteAll_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << 6 << int(platform::MsgAnswer::Yes) << 0;
        QTest::newRow("no") << 6 << int(platform::MsgAnswer::No) << 6;
        QTest::newRow("empty list, yes") << 0 << int(platform::MsgAnswer::Yes) << 0;
        QTest::newRow("empty list, no") << 0 << int(platform::MsgAnswer::No) << 0;
    }
    void deleteAll() {
        QFETCH(int, entries);
        QFETCH(int, answer);
        QFETCH(int, left);
        AddEntries(kSix.mid(0, entries));
        window->Shared().ListModified = kTrue;
        fake->answers.push_back(platform::MsgAnswer(answer));
        QTest::mouseClick(window->dell_all, Qt::LeftButton);
        // Asked every time, the empty list included.
        QCOMPARE(fake->messages.size(), 1);
        const RecordedMessage& asked = fake->messages.first();
        QCOMPARE(asked.text, QStringLiteral("すべて削除します。よろしいですか？"));
        QCOMPARE(asked.title, QStringLiteral("削除確認"));
        QCOMPARE(asked.buttons, platform::MsgButtons::YesNo);
        QCOMPARE(asked.defaultAnswer, platform::MsgAnswer::Yes);
        QCOMPARE(window->List1->ListCount(), left);
        QCOMPARE(entriesOf(*window->List1), kSix.mid(0, left));
        if (left == 0)
            QCOMPARE(window->List1->ListIndex(), -1);
        QCOMPARE(window->Shared().ListModified, kTrue);
    }

    // A double-click anywhere on the list hands the current entry, as it stands, to the open
    // operation: the entry clicked, or the current one when the click is below the entries.
    void doubleClickOpensCurrentEntry_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("clickedRow"); // -1: the empty area below
        QTest::addColumn<int>("currentBefore");
        QTest::addColumn<QString>("opened");
        QTest::newRow("on an entry") << QStringList{"/m/a.mp3", "/m/b.mp3"} << 1 << 0 << "/m/b.mp3";
        QTest::newRow("bare file name") << QStringList{"song.mp3"} << 0 << 0 << "song.mp3";
        QTest::newRow("below the entries") << QStringList{"/m/a.mp3", "/m/b.mp3"} << -1 << 0 << "/m/a.mp3";
        QTest::newRow("empty list") << QStringList{} << -1 << -1 << "";
    }
    void doubleClickOpensCurrentEntry() {
        QFETCH(QStringList, entries);
        QFETCH(int, clickedRow);
        QFETCH(int, currentBefore);
        QFETCH(QString, opened);
        AddEntries(entries);
        QCOMPARE(window->List1->ListIndex(), currentBefore);
        const QPoint at =
            clickedRow < 0 ? belowLastEntry(window->List1)
                           : window->List1->visualRect(window->List1->model()->index(clickedRow, 0)).center();
        QTest::mouseDClick(window->List1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(fake->opened, QStringList{opened});
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(entriesOf(*window->List1), entries);
    }

    void rightDoubleClickOpensNothing() {
        AddEntries({"/m/a.mp3"});
        QTest::mouseDClick(window->List1->viewport(), Qt::RightButton, Qt::NoModifier,
                           window->List1->visualRect(window->List1->model()->index(0, 0)).center());
        QVERIFY(fake->opened.isEmpty());
    }
};

LYSTREL_TEST_MAIN(TestListCommands)
#include "tst_list_commands.moc"
