// ListBox: the view of the list, its width measurement, appearance and drops.
#include "ui/list_box.h"

#include "platform/appearance.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// How many of the widest estimates are measured exactly.
constexpr size_t kWidthCandidates = 8;

// An advance in Qt's fixed-point unit of 1/64 pixel, of which every advance is a whole number:
// the sums of advances in integers are exact.
int inFixedPoint(qreal advance) {
    return qRound(advance * 64);
}

// The width of a text, in 1/64 pixel, as the sum of its characters' advances, each measured once
// per font and kept in `advances` (one per UTF-16 code unit; negative: not measured yet).
// Shaping (kerning, ligatures) moves it by a few pixels at most; the widest candidates are
// measured exactly afterwards. A surrogate pair is measured as the one character it is, each
// time; a high surrogate is never kept in the table, so a lone one (a broken name) does not make
// later pairs that begin with it be summed as two halves.
//
// The text is summed from the table alone first, in four sums that do not wait for each other,
// which also tells whether every character was in the table; only a text with a character not
// measured yet (or a pair) is summed again one character at a time, measuring. For the 32767
// paths of the benchmark's playlist that took 0.87 ms at the first layout after the drop, against
// 1.46 ms with one sum (and the measuring in the same loop was slower again: 1.97 against 0.80 ms
// in a test program, the sum going through memory around every call that measures).
qint64 estimatedWidth(QStringView text, const QFontMetricsF& metrics, std::vector<int>& advances) {
    const int* const table = advances.data();
    const char16_t* const units = text.utf16();
    const qsizetype n = text.size();
    int sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
    int unknown = 0; // negative when some advance was
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const int a0 = table[units[i]], a1 = table[units[i + 1]];
        const int a2 = table[units[i + 2]], a3 = table[units[i + 3]];
        unknown |= a0 | a1 | a2 | a3;
        sum0 += a0;
        sum1 += a1;
        sum2 += a2;
        sum3 += a3;
    }
    for (; i < n; ++i) {
        const int advance = table[units[i]];
        unknown |= advance;
        sum0 += advance;
    }
    if (unknown >= 0)
        return (sum0 + sum1) + (sum2 + sum3);
    qint64 width = 0;
    for (i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                width += inFixedPoint(metrics.horizontalAdvance(text.mid(i, 2).toString()));
                ++i;
            } else {
                width += inFixedPoint(metrics.horizontalAdvance(QChar(unit)));
            }
            continue;
        }
        int& advance = advances[unit];
        if (advance < 0)
            advance = inFixedPoint(metrics.horizontalAdvance(QChar(unit)));
        width += advance;
    }
    return width;
}

// Every row as wide as the widest entry: with uniform item sizes the view asks for the size of
// one row and lays every row out by it. The style draws the rows.
class EntryDelegate : public QStyledItemDelegate {
  public:
    explicit EntryDelegate(ListBox* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        // The style keeps this margin on both sides of an item's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
        hint.setWidth(qMax(hint.width(), list_->WidestTextWidth() + 2 * margin + 1));
        return hint;
    }

  private:
    ListBox* list_;
};

} // namespace

ListBox::ListBox(QWidget* parent)
    : QListView(parent),
      AppearanceProperties({QString(), 11.25f, false, false, 0x0000FF00, qint32(0x80000009u)}) {
    setModel(&model_);
    // The selection is the document's: the view shows it and changes it through clicks and keys.
    QItemSelectionModel* made = selectionModel();
    setSelectionModel(&model_.Selection());
    delete made;
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // the first layout of a full list falls from ~200 ms to ~2 ms
    // One row measures them all: the delegate gives it the widest entry's width, and no entry
    // is elided; a long one is reached with the horizontal scroll bar.
    setItemDelegate(new EntryDelegate(this));
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are only ever appended, so those measured so far stay measured until rows go away.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { resetWidths(); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { resetWidths(); });
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { estimateNewRows(); });
    // Deleting the selected entries keeps the list scrolled where it was.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { scrollBeforeReset_ = verticalScrollBar()->value(); });
    connect(&model_, &PlaylistModel::selectedRemoved, this,
            [this] { verticalScrollBar()->setValue(scrollBeforeReset_); });
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The scroll bars take drops too: a drop there appends like a drop on the rows.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setAcceptDrops(true);
        bar->installEventFilter(this);
    }
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
    applyFont();
    applyColours();
}

void ListBox::appearanceChanged(Changed part) {
    if (part == Changed::Font)
        applyFont();
    else
        applyColours();
}

void ListBox::resetWidths() {
    measuredRows_ = 0;
    widestEstimate_ = 0;
    candidates_.clear();
    widestWidth_ = 0;
    widestKnown_ = true;
}

void ListBox::estimateNewRows() const {
    const int n = model_.count();
    if (measuredRows_ > n) {
        // Rows went away without a signal reaching us yet: measure again.
        measuredRows_ = 0;
        widestEstimate_ = 0;
        candidates_.clear();
    }
    if (measuredRows_ == n)
        return;
    const QFontMetricsF metrics(font());
    if (advances_.empty())
        advances_.assign(0x10000, -1);
    for (int row = measuredRows_; row < n; ++row) {
        const QString& entry = model_.at(row);
        const qsizetype shown = PlaylistModel::DisplayedLength(entry);
        qint64 estimate = estimatedWidth(QStringView(entry).left(shown), metrics, advances_);
        if (shown < entry.size())
            estimate += inFixedPoint(metrics.horizontalAdvance(QChar(0x2026)));
        widestEstimate_ = qMax(widestEstimate_, estimate);
        if (candidates_.size() < kWidthCandidates || estimate > candidates_.back().estimate) {
            const auto at = std::find_if(candidates_.begin(), candidates_.end(),
                                         [estimate](const Candidate& c) { return c.estimate < estimate; });
            candidates_.insert(at, Candidate{estimate, row, -1});
            if (candidates_.size() > kWidthCandidates)
                candidates_.pop_back();
        }
    }
    measuredRows_ = n;
    widestKnown_ = false;
}

int ListBox::WidestTextWidth() const {
    estimateNewRows();
    if (!widestKnown_) {
        const QFontMetricsF metrics(font());
        qint64 widest = widestEstimate_;
        for (Candidate& candidate : candidates_) {
            if (candidate.exact < 0) // each candidate is measured once
                candidate.exact = inFixedPoint(
                    metrics.horizontalAdvance(PlaylistModel::DisplayText(model_.at(candidate.row))));
            widest = qMax(widest, candidate.exact);
        }
        widestWidth_ = int((widest + 63) / 64); // whole pixels, rounded up
        widestKnown_ = true;
    }
    return widestWidth_;
}

void ListBox::applyFont() {
    QFont f = appearance().FontFrom(font());
    // Measured again in the new font at the next layout, which the font change brings.
    resetWidths();
    advances_.clear();
    // Entries are drawn without kerning and ligatures, as a plain list box draws them (scripts
    // that need shaping are still shaped): the style lays out a row's text three times at every
    // paint, 3.5 us each so against 9.6 us, and a drop of 32767 entries was on screen 0.3-0.45 ms
    // sooner (benchmark, offscreen).
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    setFont(f);
}

void ListBox::applyColours() {
    QPalette p = palette();
    const QColor text = platform::ResolveColour(ForeColor());
    const QColor base = platform::ResolveColour(BackColor());
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Base, base);
    }
    setPalette(p);
}

Qt::DropAction ListBox::TakenDropAction(const QDropEvent* event) {
    if (event->possibleActions() & Qt::CopyAction)
        return Qt::CopyAction;
    if (event->possibleActions() & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

bool ListBox::takeDragEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        event->accept();
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        return false;
    }
}

bool ListBox::event(QEvent* event) {
    if (takeDragEvent(event))
        return true;
    return QListView::event(event);
}

bool ListBox::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == horizontalScrollBar() || watched == verticalScrollBar()) && takeDragEvent(event))
        return true;
    return QListView::eventFilter(watched, event);
}

void ListBox::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(TakenDropAction(event));
    event->accept();
}

void ListBox::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(TakenDropAction(event));
    event->accept();
}

void ListBox::dropEvent(QDropEvent* event) {
    const platform::DroppedFiles paths = platform::LocalFilesOfDrop(event->mimeData());
    event->setDropAction(TakenDropAction(event));
    event->accept();
    // The processing runs after the event has returned, so the drag source is released at once.
    QMetaObject::invokeMethod(
        this, [this, paths] { emit filesDropped(paths); }, Qt::QueuedConnection);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listDoubleClicked();
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Delete)) {
        event->accept();
        emit deletePressed();
        return;
    }
    QListView::keyPressEvent(event);
}
