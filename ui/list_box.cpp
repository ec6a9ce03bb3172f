// ListBox: the view of the list, its width measurement, appearance and drops.
#include "ui/list_box.h"

#include "platform/appearance.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LYSTREL_WIDTH_SSE2 1
#endif

namespace {

// How many of the widest estimates are measured exactly.
constexpr size_t kWidthCandidates = 8;

// The characters below this are measured when the table of advances is made, so that a run of
// them is summed without looking for characters not measured yet.
constexpr char16_t kMeasuredFirst = 0x80;

// The width of a text as the sum of its characters' advances, each measured once per font.
// Shaping (kerning, ligatures) moves it by a few pixels at most; the widest candidates are
// measured exactly afterwards. Runs of eight ASCII characters (most of a path) are summed
// straight from the table; other runs of characters measured before are added four at a time.
// The sums are kept in four registers so that the additions do not wait for each other, and
// live only within a run (kept across the measuring calls below, they were held in memory, and
// each addition waited for the store of the one before). The first character not measured yet
// (or a surrogate pair) is measured one at a time.
qreal estimatedWidth(QStringView text, const QFontMetricsF& metrics, std::vector<float>& advances) {
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    qreal width = 0;
    while (i < n) {
        {
            const float* const table = advances.data();
            float sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
            for (; i + 8 <= n; i += 8) {
                const char16_t* c = units + i;
                if ((c[0] | c[1] | c[2] | c[3] | c[4] | c[5] | c[6] | c[7]) >= kMeasuredFirst)
                    break;
                sum0 += table[c[0]];
                sum1 += table[c[1]];
                sum2 += table[c[2]];
                sum3 += table[c[3]];
                sum0 += table[c[4]];
                sum1 += table[c[5]];
                sum2 += table[c[6]];
                sum3 += table[c[7]];
            }
            for (; i + 4 <= n; i += 4) {
                const float a0 = table[units[i]], a1 = table[units[i + 1]];
                const float a2 = table[units[i + 2]], a3 = table[units[i + 3]];
                if ((a0 < 0) | (a1 < 0) | (a2 < 0) | (a3 < 0))
                    break;
                sum0 += a0;
                sum1 += a1;
                sum2 += a2;
                sum3 += a3;
            }
            width += (sum0 + sum1) + (sum2 + sum3);
        }
        // Up to four characters one at a time, measuring those not measured yet.
        const qsizetype stop = std::min(n, i + 4);
        for (; i < stop; ++i) {
            const char16_t unit = units[i];
            float advance = advances[unit];
            if (advance < 0) {
                // A high surrogate is never kept in the table: kept, a lone one (a broken name)
                // made every later pair beginning with it be summed as two halves.
                if (QChar::isHighSurrogate(unit)) {
                    if (i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                        width += metrics.horizontalAdvance(text.mid(i, 2).toString());
                        ++i;
                    } else {
                        width += metrics.horizontalAdvance(QChar(unit));
                    }
                    continue;
                }
                advance = advances[unit] = float(metrics.horizontalAdvance(QChar(unit)));
            }
            width += advance;
        }
    }
    return width;
}

#ifdef LYSTREL_WIDTH_SSE2
// estimatedWidth for the entries of a list one after the other, with the same advances summed
// in another order. Consecutive entries of a playlist mostly share a long folder ("/home/user/
// Music/Artist/Album/"), so the running sum of each block of eight characters of the entry
// before is kept, and an entry starts from the sum at the end of the last block it shares with
// it. Each block's eight advances are loaded from the table whatever the characters are: one
// test of their signs finds a character not measured yet, where a test for ASCII before the
// loads took a mispredicted branch in every block of a mixed Japanese and Latin path. The sums
// go on in four lanes. Advances are multiples of 1/64 pixel, so float sums of them are exact and
// the order does not change the result.
//
// Blocks are summed this way until a high surrogate (a pair is measured as one character);
// from it on, and for the characters after the last whole block, estimatedWidth sums. So every block sum kept
// is a sum of the table's advances alone, which never change once measured: the sum of a shared block is the
// one the entry's own characters give.
class WidthEstimator {
  public:
    WidthEstimator(const QFontMetricsF& metrics, std::vector<float>& advances)
        : metrics_(metrics), advances_(advances) {}

    // The text must stay as it is until the next text is estimated.
    qreal operator()(QStringView text) {
        const char16_t* units = text.utf16();
        const qsizetype n = text.size();
        const qsizetype blocks = n / 8;
        if (qsizetype(sums_.size()) < 4 * blocks)
            sums_.resize(size_t(4 * blocks));
        qsizetype block = 0;
        const qsizetype shared = std::min(previousBlocks_, blocks);
        while (block < shared && std::memcmp(units + 8 * block, previous_ + 8 * block, 16) == 0)
            ++block;
        __m128 sum = block > 0 ? _mm_loadu_ps(&sums_[size_t(4 * (block - 1))]) : _mm_setzero_ps();
        qsizetype i = 8 * block;
        float* const table = advances_.data();
        for (; block < blocks; ++block, i += 8) {
            const char16_t* c = units + i;
            __m128 low = advancesOf(table, c), high = advancesOf(table, c + 4);
            if (_mm_movemask_ps(_mm_or_ps(low, high)) != 0) { // a character not measured yet
                int j = 0;
                for (; j < 8; ++j) {
                    const char16_t unit = c[j];
                    if (table[unit] < 0) {
                        if (QChar::isHighSurrogate(unit))
                            break;
                        table[unit] = float(metrics_.horizontalAdvance(QChar(unit)));
                    }
                }
                if (j < 8)
                    break;
                low = advancesOf(table, c);
                high = advancesOf(table, c + 4);
            }
            sum = _mm_add_ps(sum, _mm_add_ps(low, high));
            _mm_storeu_ps(&sums_[size_t(4 * block)], sum);
        }
        previous_ = units;
        previousBlocks_ = block;
        qreal rest = 0;
        const qsizetype left = n - i;
        if (left > 0) {
            bool summed = false;
            if (block == blocks && n >= 8) {
                // The last eight characters, those of the last whole block masked out: lane k
                // is kept when k > 7 - left.
                const char16_t* c = units + n - 8;
                const __m128i first = _mm_set1_epi32(int(7 - left));
                const __m128 low =
                    _mm_and_ps(advancesOf(table, c),
                               _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), first)));
                const __m128 high =
                    _mm_and_ps(advancesOf(table, c + 4),
                               _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_setr_epi32(4, 5, 6, 7), first)));
                if (_mm_movemask_ps(_mm_or_ps(low, high)) == 0) {
                    sum = _mm_add_ps(sum, _mm_add_ps(low, high));
                    summed = true;
                }
            }
            if (!summed)
                rest = estimatedWidth(text.mid(i), metrics_, advances_);
        }
        sum = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
        sum = _mm_add_ss(sum, _mm_shuffle_ps(sum, sum, 1));
        return qreal(_mm_cvtss_f32(sum)) + rest;
    }

  private:
    static __m128 advancesOf(const float* table, const char16_t* c) {
        return _mm_setr_ps(table[c[0]], table[c[1]], table[c[2]], table[c[3]]);
    }

    const QFontMetricsF& metrics_;
    std::vector<float>& advances_;
    const char16_t* previous_ = nullptr;
    qsizetype previousBlocks_ = 0;
    std::vector<float> sums_; // four lanes at the end of each block of the text before
};

#else
// Without SSE2 every entry is summed by itself.
class WidthEstimator {
  public:
    WidthEstimator(const QFontMetricsF& metrics, std::vector<float>& advances)
        : metrics_(metrics), advances_(advances) {}
    qreal operator()(QStringView text) { return estimatedWidth(text, metrics_, advances_); }

  private:
    const QFontMetricsF& metrics_;
    std::vector<float>& advances_;
};
#endif

// Every row as wide as the widest entry: with uniform item sizes the view asks for the size of
// one row and lays every row out by it.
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

    // What QStyledItemDelegate draws for an entry (the style's item panel, the text, the focus
    // frame), with the text laid out once. The style lays a text out twice, once to see whether
    // it must be elided and once to draw it; an entry is never elided (its row is as wide as the
    // widest entry), and drawing the visible rows was half of the list's first drawing after a
    // drop. A text that would not fit on one line is left to the style.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        if (opt.features != QStyleOptionViewItem::HasDisplay || opt.text.isEmpty() ||
            (opt.state & QStyle::State_Editing)) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        const QRect textRect = textRectOf(opt, style);
        const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect lineRect = textRect.adjusted(textMargin, 0, -textMargin, 0);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(lineRect.width());
            line.setPosition(QPointF(0, 0));
        }
        const bool oneLine = line.isValid() && !layout.createLine().isValid();
        layout.endLayout();
        if (!oneLine || line.naturalTextWidth() > lineRect.width()) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }

        painter->save();
        const QRegion clip = painter->hasClipping() ? (painter->clipRegion() & opt.rect) : QRegion(opt.rect);
        painter->setClipRegion(clip);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        QPalette::ColorGroup group =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        // Placed as the style places it: the laid-out text aligned in the text's rectangle.
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                 layout.boundingRect().size().toSize(), lineRect);
        layout.draw(painter, QPointF(lineRect.x(), placed.top()));
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup focusGroup =
                (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            focus.backgroundColor = opt.palette.color(
                focusGroup, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

  private:
    // Where the style puts an entry's text in its row. Asking the style lays the whole text out
    // to find its size, a fifth of the time of drawing a row; but with the text taking the whole
    // row (the style's "decoration selected" items) and nothing beside the text, the place does
    // not depend on the text: it is asked once for rows of one size and kept.
    QRect textRectOf(const QStyleOptionViewItem& opt, const QStyle* style) const {
        const bool textOnly =
            opt.showDecorationSelected && (opt.decorationPosition == QStyleOptionViewItem::Left ||
                                           opt.decorationPosition == QStyleOptionViewItem::Right);
        if (!textOnly)
            return style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        TextPlace key{style, opt.widget, opt.rect.size(), opt.direction, opt.decorationPosition, {}};
        if (!textPlace_ || !textPlace_->sameRowsAs(key)) {
            key.inRow = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget)
                            .translated(-opt.rect.topLeft());
            textPlace_ = key;
        }
        return textPlace_->inRow.translated(opt.rect.topLeft());
    }
    struct TextPlace {
        const QStyle* style;
        const QWidget* widget;
        QSize rowSize;
        Qt::LayoutDirection direction;
        QStyleOptionViewItem::Position decorationPosition;
        QRect inRow; // relative to the row's top left corner
        bool sameRowsAs(const TextPlace& other) const {
            return style == other.style && widget == other.widget && rowSize == other.rowSize &&
                   direction == other.direction && decorationPosition == other.decorationPosition;
        }
    };
    mutable std::optional<TextPlace> textPlace_;

    ListBox* list_;
};

} // namespace

ListBox::ListBox(QWidget* parent) : QListView(parent) {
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
    // Any change of the rows may change the widest entry, and so the size of every row. Rows
    // are only ever appended, so those measured so far stay measured until rows go away.
    const auto rowsGone = [this] {
        resetWidths();
        rowSize_ = QSize();
    };
    const auto rowsChanged = [this] { rowSize_ = QSize(); };
    connect(&model_, &QAbstractItemModel::modelReset, this, rowsGone);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, rowsGone);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    // Deleting the selected entries keeps the list scrolled where it was.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { scrollBeforeReset_ = verticalScrollBar()->value(); });
    connect(&model_, &PlaylistModel::selectedRemoved, this,
            [this] { verticalScrollBar()->setValue(scrollBeforeReset_); });
    // The scroll area shows or hides its scroll bars in a queued call after each change of their
    // ranges; the view does it at once where it sets the ranges (updateGeometries). Left queued,
    // each call came after the list had been drawn and drew both scroll bars again.
    if (metaObject()->indexOfSlot("_q_showOrHideScrollBars()") >= 0) {
        for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
            disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    }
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

void ListBox::SetFontName(const QString& name) {
    fontName_ = name;
    applyFont();
}
void ListBox::SetFontSize(float size) {
    fontSize_ = size;
    applyFont();
}
void ListBox::SetFontBold(bool bold) {
    bold_ = bold;
    applyFont();
}
void ListBox::SetFontItalic(bool italic) {
    italic_ = italic;
    applyFont();
}
void ListBox::SetForeColor(qint32 colour) {
    foreColor_ = colour;
    applyColours();
}
void ListBox::SetBackColor(qint32 colour) {
    backColor_ = colour;
    applyColours();
}

void ListBox::resetWidths() {
    measuredRows_ = 0;
    widestEstimate_ = 0;
    candidates_.clear();
    widestWidth_ = 0;
    widestKnown_ = true;
}

int ListBox::WidestTextWidth() const {
    const int n = model_.count();
    if (measuredRows_ > n) {
        // Rows went away without a signal reaching us yet: measure again.
        measuredRows_ = 0;
        widestEstimate_ = 0;
        candidates_.clear();
    }
    const QFontMetricsF metrics(font());
    if (measuredRows_ < n) {
        if (advances_.empty()) {
            advances_.assign(0x10000, -1.0f);
            for (char16_t unit = 0; unit < kMeasuredFirst; ++unit)
                advances_[unit] = float(metrics.horizontalAdvance(QChar(unit)));
        }
        const qreal ellipsis = metrics.horizontalAdvance(QChar(0x2026));
        WidthEstimator estimatedWidthOf(metrics, advances_);
        for (int row = measuredRows_; row < n; ++row) {
            const QString& entry = model_.at(row);
            const qsizetype shown = PlaylistModel::DisplayedLength(entry);
            qreal estimate = estimatedWidthOf(QStringView(entry).left(shown));
            if (shown < entry.size())
                estimate += ellipsis;
            widestEstimate_ = qMax(widestEstimate_, estimate);
            if (candidates_.size() < kWidthCandidates || estimate > candidates_.back().estimate) {
                const auto at =
                    std::find_if(candidates_.begin(), candidates_.end(),
                                 [estimate](const Candidate& c) { return c.estimate < estimate; });
                candidates_.insert(at, Candidate{estimate, row, -1});
                if (candidates_.size() > kWidthCandidates)
                    candidates_.pop_back();
            }
        }
        measuredRows_ = n;
        widestKnown_ = false;
    }
    if (!widestKnown_) {
        qreal widest = widestEstimate_;
        for (Candidate& candidate : candidates_) {
            if (candidate.exact < 0) // each candidate is measured once
                candidate.exact =
                    metrics.horizontalAdvance(PlaylistModel::DisplayText(model_.at(candidate.row)));
            widest = qMax(widest, candidate.exact);
        }
        widestWidth_ = int(std::ceil(widest));
        widestKnown_ = true;
    }
    return widestWidth_;
}

void ListBox::applyFont() {
    QFont f = font();
    if (!fontName_.isEmpty())
        f.setFamily(platform::InstalledFontFamily(fontName_));
    if (fontSize_ > 0.0f)
        f.setPointSizeF(double(fontSize_));
    f.setBold(bold_);
    f.setItalic(italic_);
    // Measured again in the new font at the next layout, which the font change brings.
    resetWidths();
    advances_.clear();
    setFont(f);
}

void ListBox::applyColours() {
    QPalette p = palette();
    const QColor text = platform::ResolveColour(foreColor_);
    const QColor base = platform::ResolveColour(backColor_);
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        rowSize_ = QSize();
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

// ---- The rows' geometry -----------------------------------------------------------------------
//
// Contents coordinates: row r spans y = r * h .. r * h + h - 1 for the row height h, and x from 0.
// The vertical scroll bar counts rows (its value is the first row shown), the horizontal one
// pixels.

QSize ListBox::rowSize() const {
    if (!rowSize_.isValid()) {
        const int n = rows();
        if (n == 0)
            return QSize();
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = viewport()->rect();
        const QModelIndex sample = rowIndex(n - 1);
        const QAbstractItemDelegate* delegate = itemDelegateForIndex(sample);
        rowSize_ = delegate ? delegate->sizeHint(option, sample) : QSize();
    }
    return rowSize_;
}

int ListBox::shownRowWidth() const {
    return qMax(rowSize().width(), viewport()->width());
}

std::pair<int, int> ListBox::rowsMeeting(const QRect& area) const {
    const QRect a = area.normalized();
    const int n = rows();
    const int h = rowSize().height();
    // Rows reach to the right without end and from x = 0 to the left: only an area wholly left
    // of the rows misses them sideways. Below the rows, the line just under the last one still
    // meets it.
    if (n == 0 || h <= 0 || a.right() < 0 || a.bottom() < 0 || a.top() > qint64(n) * h)
        return {0, -1};
    const int first = qBound(0, a.top() / h, n - 1);
    const int last = int(qMin<qint64>(n - 1, a.bottom() / h));
    return {first, last};
}

QRect ListBox::rowRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != &model_ || index.row() >= rows())
        return QRect();
    const QSize size = rowSize();
    return QRect(0, index.row() * size.height(), size.width(), size.height());
}

QRect ListBox::visualRect(const QModelIndex& index) const {
    QRect rect = rowRect(index);
    if (!rect.isValid())
        return rect;
    rect.setWidth(shownRowWidth());
    return rect.translated(-horizontalOffset(), -verticalOffset());
}

int ListBox::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int ListBox::verticalOffset() const {
    return verticalScrollBar()->value() * rowSize().height();
}

int ListBox::rowAt(const QPoint& point) const {
    const auto [first, last] = rowsMeeting(QRect(point, QSize(1, 1)));
    return first <= last ? first : -1;
}

QModelIndex ListBox::indexAt(const QPoint& point) const {
    const int row = rowAt(point + QPoint(horizontalOffset(), verticalOffset()));
    if (row < 0)
        return QModelIndex();
    const QModelIndex index = rowIndex(row);
    return visualRect(index).contains(point) ? index : QModelIndex();
}

bool ListBox::isIndexHidden(const QModelIndex&) const {
    return false; // no row is ever hidden
}

void ListBox::doItemsLayout() {
    rowSize_ = QSize();
    QAbstractItemView::doItemsLayout(); // the scroll bars, then the viewport drawn again
}

void ListBox::updateGeometries() {
    const int n = rows();
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    if (geometry().isEmpty() || n == 0) {
        horizontal->setRange(0, 0);
        vertical->setRange(0, 0);
    } else {
        const QSize size = rowSize();
        const int viewportWidth = viewport()->width();
        const int viewportHeight = viewport()->height();
        horizontal->setSingleStep(size.width());
        horizontal->setPageStep(viewportWidth);
        horizontal->setRange(0, size.width() - viewportWidth);
        // A page is the rows shown whole; a list that fits shows all of them and one more step.
        const int page = qint64(n) * size.height() <= viewportHeight ? n + 1
                         : size.height() > 0                         ? viewportHeight / size.height()
                                                                     : 0;
        vertical->setSingleStep(1);
        vertical->setPageStep(page);
        vertical->setRange(0, n - page);
    }
    QAbstractItemView::updateGeometries();
    // The viewport's size follows the scroll bars shown now, not at the next pass of the event
    // loop: the ranges above are set again for it through the resize.
    setViewportMargins(viewportMargins());
}

void ListBox::scrollContentsBy(int dx, int dy) {
    scrolledSincePress_ = true;
    viewport()->scroll(isRightToLeft() ? -dx : dx, dy * rowSize().height());
}

void ListBox::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (inTimerEvent_ && scrolledSincePress_)
        return; // the scroll a press asked for, after the list has scrolled since
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    if (hint == EnsureVisible) {
        // A row above the viewport comes to its top, one below to its bottom.
        if (rect.top() < area.top())
            hint = PositionAtTop;
        else if (rect.bottom() > area.bottom())
            hint = PositionAtBottom;
        else
            return;
    }
    const int row = index.row();
    const int h = rect.height();
    // The rows that fit the viewport whole, ending at this one.
    const int fitting = h > 0 ? qBound(1, area.height() / h, row + 1) : row + 1;
    int value = row;
    if (hint == PositionAtBottom)
        value = row - fitting + 1;
    else if (hint == PositionAtCenter)
        value = row - fitting / 2;
    verticalScrollBar()->setValue(value);
}

QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int n = rows();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return n > 0 ? rowIndex(0) : QModelIndex();
    const int row = current.row();
    const int h = rowSize().height();
    const int viewportHeight = viewport()->height();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return row > 0 ? rowIndex(row - 1) : current;
    case MoveDown:
    case MoveNext:
        return row + 1 < n ? rowIndex(row + 1) : current;
    case MoveHome:
        return rowIndex(0);
    case MoveEnd:
        return rowIndex(n - 1);
    case MovePageUp:
    case MovePageDown: {
        if (h <= 0)
            return rowIndex(0);
        if (h >= viewportHeight)
            return moveCursor(action == MovePageUp ? MoveUp : MoveDown, Qt::NoModifier);
        // To the row a page away whose far edge stays within a viewport's height of this row's
        // near edge: one row short of a whole page of rows.
        const int step = viewportHeight / h - 1;
        return rowIndex(action == MovePageUp ? qMax(0, row - step) : qMin(n - 1, row + step));
    }
    default:
        return current; // a single column: nothing to the left or right
    }
}

void ListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    QItemSelectionModel* selections = selectionModel();
    if (!selections)
        return;
    const QPoint offset(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    if (state() == DragSelectingState || (rect.width() == 1 && rect.height() == 1)) {
        // Dragged over (or pressed on): the rows the rectangle meets.
        const auto [first, last] = rowsMeeting(rect.translated(offset));
        if (first <= last)
            selection.select(rowIndex(first), rowIndex(last));
    } else {
        // From the row at one corner to the row at the other (a click or key with Shift).
        const int one = rowAt(rect.topLeft() + offset);
        const int other = rowAt(rect.bottomRight() + offset);
        if (one >= 0 && other >= 0)
            selection.select(rowIndex(qMin(one, other)), rowIndex(qMax(one, other)));
    }
    selections->select(selection, command);
}

QRegion ListBox::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent().isValid())
            continue;
        const QRect rect(visualRect(rowIndex(range.top())).topLeft(),
                         visualRect(rowIndex(range.bottom())).bottomRight());
        if (area.intersects(rect))
            region += rect;
    }
    return region;
}

void ListBox::paintEvent(QPaintEvent* event) {
    if (!itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const bool editing = this->state() == EditingState;
    const QItemSelectionModel* selections = selectionModel();
    const auto [first, last] = rowsMeeting(event->rect().translated(horizontalOffset(), verticalOffset()));
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            if (!(model_.flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                option.palette.setCurrentColorGroup(QPalette::Disabled);
            } else {
                option.palette.setCurrentColorGroup(QPalette::Normal);
            }
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (editing)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == hover_);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool ListBox::viewportEvent(QEvent* event) {
    // The row under the mouse, followed as the view follows it (it redraws the rows concerned).
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
        hover_ = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    QListView::mousePressEvent(event);
    scrolledSincePress_ = false;
}

void ListBox::timerEvent(QTimerEvent* event) {
    // The only scroll to an item a timer of the view asks for is the one a press asked for.
    inTimerEvent_ = true;
    QListView::timerEvent(event);
    inTimerEvent_ = false;
}
