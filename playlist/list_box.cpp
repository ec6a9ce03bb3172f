#include "playlist/list_box.h"

#include "platform/appearance.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QItemSelection>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// How many of the widest estimates are measured exactly.
constexpr size_t kWidthCandidates = 8;

// The characters of an entry that the view shows before the display cut.
qsizetype displayedLength(const QString& entry) {
    if (entry.size() <= PlaylistModel::kDisplayLimit)
        return entry.size();
    qsizetype cut = PlaylistModel::kDisplayLimit;
    if (entry.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return cut;
}

// The width of a text as the sum of its characters' advances, each measured once per font.
// Shaping (kerning, ligatures) moves it by a few pixels at most; the widest candidates are
// measured exactly afterwards. Runs of characters measured before are added four at a time in
// four sums, so that the additions do not wait for each other; the first character not measured
// yet (or a surrogate pair) is measured one at a time.
qreal estimatedWidth(QStringView text, const QFontMetricsF& metrics, std::vector<float>& advances) {
    const float* const table = advances.data();
    float sums[4] = {0, 0, 0, 0};
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        for (; i + 4 <= n; i += 4) {
            const float a0 = table[units[i]], a1 = table[units[i + 1]];
            const float a2 = table[units[i + 2]], a3 = table[units[i + 3]];
            if ((a0 < 0) | (a1 < 0) | (a2 < 0) | (a3 < 0))
                break;
            sums[0] += a0;
            sums[1] += a1;
            sums[2] += a2;
            sums[3] += a3;
        }
        // Up to four characters one at a time, measuring those not measured yet.
        const qsizetype stop = std::min(n, i + 4);
        for (; i < stop; ++i) {
            const char16_t unit = units[i];
            float advance = table[unit];
            if (advance < 0) {
                if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                    sums[0] += float(metrics.horizontalAdvance(text.mid(i, 2).toString()));
                    ++i;
                    continue;
                }
                advance = advances[unit] = float(metrics.horizontalAdvance(QChar(unit)));
            }
            sums[0] += advance;
        }
    }
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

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

  private:
    ListBox* list_;
};

} // namespace

// ---- model -----------------------------------------------------------------------------------

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return DisplayText(at(index.row()));
    return {};
}

QString PlaylistModel::DisplayText(const QString& entry) {
    // Shown up to a length no path reaches: laying out millions of characters (one line of a
    // broken playlist) took seconds at every paint.
    if (entry.size() <= kDisplayLimit)
        return entry;
    return entry.left(displayedLength(entry)) + QChar(0x2026);
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool PlaylistModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count < 0 || row + count > this->count())
        return false;
    if (count == 0)
        return true;
    announceRows();
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    entries_.erase(entries_.begin() + row, entries_.begin() + row + count);
    shown_ = this->count();
    endRemoveRows();
    return true;
}

void PlaylistModel::append(const QString& entry) {
    if (deferRows_) {
        entries_.push_back(entry);
        return;
    }
    announceRows();
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(entry);
    shown_ = count();
    endInsertRows();
}

void PlaylistModel::setDeferRows(bool defer) {
    if (!defer)
        announceRows();
    deferRows_ = defer;
}

void PlaylistModel::announceRows() {
    if (shown_ >= count())
        return;
    // Until shown_ moves, the pending entries are invisible to the views: what they see of the
    // model is what it was before the insertion began.
    beginInsertRows(QModelIndex(), shown_, count() - 1);
    shown_ = count();
    endInsertRows();
}

void PlaylistModel::removeWhere(const std::vector<char>& remove) {
    const size_t n = entries_.size();
    size_t first = 0;
    while (first < n && !(first < remove.size() && remove[first]))
        ++first;
    if (first == n)
        return;
    beginResetModel();
    size_t kept = first;
    for (size_t i = first + 1; i < n; ++i) {
        if (i < remove.size() && remove[i])
            continue;
        entries_[kept++] = std::move(entries_[i]);
    }
    entries_.resize(kept);
    shown_ = count();
    endResetModel();
}

void PlaylistModel::clear() {
    if (entries_.empty())
        return;
    beginResetModel();
    entries_.clear();
    entries_.shrink_to_fit();
    shown_ = 0;
    endResetModel();
}

// ---- view ------------------------------------------------------------------------------------

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // the first layout of a full list falls from ~200 ms to ~2 ms
    // One row measures them all: the delegate gives it the widest entry's width, and no entry
    // is elided; a long one is reached with the horizontal scroll bar.
    setItemDelegate(new EntryDelegate(this));
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { resetWidths(); });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { resetWidths(); });
    // Rows are only ever appended, so the rows measured so far stay as they were.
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

QString ListBox::List(int index) const {
    if (index < 0 || index >= model_.count())
        return {};
    return model_.at(index);
}

int ListBox::ListIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

QString ListBox::Text() const {
    return List(ListIndex());
}

const QString& ListBox::CurrentEntry() const {
    static const QString none;
    const int index = ListIndex();
    return index >= 0 && index < model_.count() ? model_.at(index) : none;
}

std::vector<char> ListBox::selectionFlags() const {
    if (batch_)
        return batchFlags_;
    // Ranges of a selection may overlap (Ctrl+Shift+click): mark rows instead of adding heights.
    std::vector<char> flags(size_t(model_.count()), 0);
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        const int last = qMin(range.bottom(), model_.count() - 1);
        for (int row = qMax(range.top(), 0); row <= last; ++row)
            flags[size_t(row)] = 1;
    }
    return flags;
}

int ListBox::SelCount() const {
    const std::vector<char> flags = selectionFlags();
    return int(std::count(flags.begin(), flags.end(), char(1)));
}

bool ListBox::Selected(int index) const {
    if (index < 0 || index >= model_.count())
        return false;
    if (batch_)
        return batchFlags_[size_t(index)] != 0;
    return selectionModel()->isRowSelected(index, QModelIndex());
}

void ListBox::SetSelected(int index, bool selected) {
    if (index < 0 || index >= model_.count())
        return;
    if (batch_) {
        batchFlags_[size_t(index)] = selected ? 1 : 0;
        return;
    }
    selectionModel()->select(model_.index(index),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void ListBox::AddItem(const QString& entry) {
    model_.append(entry);
    if (batch_)
        batchFlags_.push_back(0);
    // The list's focus starts on its first row, which the view must know of for that.
    if (!currentIndex().isValid()) {
        model_.announceRows();
        selectionModel()->setCurrentIndex(model_.index(0), QItemSelectionModel::NoUpdate);
    } else if (model_.pendingRows() >= kRowBatch) {
        model_.announceRows();
    }
}

void ListBox::FlushRows() {
    model_.announceRows();
}

void ListBox::RemoveSelected() {
    const std::vector<char> remove = selectionFlags();
    if (std::find(remove.begin(), remove.end(), char(1)) == remove.end())
        return;
    const int oldCurrent = ListIndex();
    const int scroll = verticalScrollBar()->value();
    model_.removeWhere(remove); // a reset: the view forgets its selection and current entry
    if (batch_)
        batchFlags_.assign(size_t(model_.count()), 0);
    verticalScrollBar()->setValue(scroll);
    // The current entry is the one that now stands at its old index, else the last one.
    if (model_.count() > 0 && oldCurrent >= 0) {
        const int current = qMin(oldCurrent, model_.count() - 1);
        selectionModel()->setCurrentIndex(model_.index(current), QItemSelectionModel::NoUpdate);
    }
}

void ListBox::Clear() {
    model_.clear();
    if (batch_)
        batchFlags_.clear();
}

void ListBox::BeginSelectionBatch() {
    if (batch_)
        return;
    batchFlags_ = selectionFlags();
    batch_ = true;
    model_.setDeferRows(true);
    // The view's own selection is handed back whole at the end; emptied now, appending rows
    // never has to split its ranges.
    selectionModel()->clearSelection();
}

void ListBox::EndSelectionBatch() {
    if (!batch_)
        return;
    model_.setDeferRows(false); // every row announced before the view is handed its selection
    batch_ = false;
    QItemSelection selection;
    const int n = int(batchFlags_.size());
    for (int row = 0; row < n;) {
        if (!batchFlags_[size_t(row)]) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < n && batchFlags_[size_t(last + 1)])
            ++last;
        selection.append(QItemSelectionRange(model_.index(row), model_.index(last)));
        row = last + 1;
    }
    batchFlags_.clear();
    batchFlags_.shrink_to_fit();
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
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
        if (advances_.empty())
            advances_.assign(0x10000, -1.0f);
        const qreal ellipsis = metrics.horizontalAdvance(QChar(0x2026));
        for (int row = measuredRows_; row < n; ++row) {
            const QString& entry = model_.at(row);
            const qsizetype shown = displayedLength(entry);
            qreal estimate = estimatedWidth(QStringView(entry).left(shown), metrics, advances_);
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
        f.setFamily(fontName_);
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
