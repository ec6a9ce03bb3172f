// The list's document: entries, selection, the list commands and the selection batch.
#include "core/list/playlist_model.h"

#include <algorithm>

PlaylistModel::PlaylistModel(QObject* parent) : QAbstractListModel(parent), selection_(this) {}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

QModelIndex PlaylistModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= shown_ || column != 0 || parent.isValid())
        return QModelIndex();
    return createIndex(row, column);
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return DisplayText(at(index.row()));
    return {};
}

qsizetype PlaylistModel::DisplayedLength(const QString& entry) {
    if (entry.size() <= kDisplayLimit)
        return entry.size();
    qsizetype cut = kDisplayLimit;
    if (entry.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return cut;
}

QString PlaylistModel::DisplayText(const QString& entry) {
    // Shown up to a length no path reaches: laying out millions of characters (one line of a
    // broken playlist) took seconds at every paint.
    if (entry.size() <= kDisplayLimit)
        return entry;
    return entry.left(DisplayedLength(entry)) + QChar(0x2026);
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

void PlaylistModel::append(QString entry) {
    if (deferRows_) {
        entries_.push_back(std::move(entry));
        return;
    }
    announceRows();
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(std::move(entry));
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

QString PlaylistModel::List(int index) const {
    if (index < 0 || index >= count())
        return {};
    return at(index);
}

int PlaylistModel::ListIndex() const {
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? current.row() : -1;
}

QString PlaylistModel::Text() const {
    return List(ListIndex());
}

const QString& PlaylistModel::CurrentEntry() const {
    static const QString none;
    const int index = ListIndex();
    return index >= 0 && index < count() ? at(index) : none;
}

std::vector<char> PlaylistModel::selectionFlags() const {
    if (batch_)
        return batchFlags_;
    // Ranges of a selection may overlap (Ctrl+Shift+click): mark rows instead of adding heights.
    std::vector<char> flags(size_t(count()), 0);
    for (const QItemSelectionRange& range : selection_.selection()) {
        const int last = qMin(range.bottom(), count() - 1);
        for (int row = qMax(range.top(), 0); row <= last; ++row)
            flags[size_t(row)] = 1;
    }
    return flags;
}

int PlaylistModel::SelCount() const {
    const std::vector<char> flags = selectionFlags();
    return int(std::count(flags.begin(), flags.end(), char(1)));
}

bool PlaylistModel::Selected(int index) const {
    if (index < 0 || index >= count())
        return false;
    if (batch_)
        return batchFlags_[size_t(index)] != 0;
    return selection_.isRowSelected(index, QModelIndex());
}

void PlaylistModel::SetSelected(int index, bool selected) {
    if (index < 0 || index >= count())
        return;
    if (batch_) {
        batchFlags_[size_t(index)] = selected ? 1 : 0;
        return;
    }
    selection_.select(this->index(index),
                      selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void PlaylistModel::AddItem(QString entry) {
    append(std::move(entry)); // an entry made for the list is moved in, not shared and let go
    if (batch_)
        batchFlags_.push_back(0);
    // The list's focus starts on its first row, which the views must know of for that.
    if (!selection_.currentIndex().isValid()) {
        announceRows();
        selection_.setCurrentIndex(index(0), QItemSelectionModel::NoUpdate);
    }
}

void PlaylistModel::FlushRows() {
    announceRows();
}

void PlaylistModel::RemoveSelected() {
    const std::vector<char> remove = selectionFlags();
    if (std::find(remove.begin(), remove.end(), char(1)) == remove.end())
        return;
    const int oldCurrent = ListIndex();
    removeWhere(remove); // a reset: the selection and the current entry are forgotten
    if (batch_)
        batchFlags_.assign(size_t(count()), 0);
    emit selectedRemoved();
    // The current entry is the one that now stands at its old index, else the last one.
    if (count() > 0 && oldCurrent >= 0) {
        const int current = qMin(oldCurrent, count() - 1);
        selection_.setCurrentIndex(index(current), QItemSelectionModel::NoUpdate);
    }
}

void PlaylistModel::Clear() {
    clear();
    if (batch_)
        batchFlags_.clear();
}

void PlaylistModel::BeginSelectionBatch() {
    if (batch_)
        return;
    batchFlags_ = selectionFlags();
    batch_ = true;
    setDeferRows(true);
    // The selection is handed back whole at the end; emptied now, appending rows never has to
    // split its ranges.
    selection_.clearSelection();
}

void PlaylistModel::EndSelectionBatch() {
    if (!batch_)
        return;
    setDeferRows(false); // every row announced before the views are handed the selection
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
        selection.append(QItemSelectionRange(index(row), index(last)));
        row = last + 1;
    }
    batchFlags_.clear();
    batchFlags_.shrink_to_fit();
    selection_.select(selection, QItemSelectionModel::ClearAndSelect);
}
