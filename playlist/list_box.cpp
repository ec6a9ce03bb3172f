#include "playlist/list_box.h"

#include "platform/appearance.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelection>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

// ---- model -----------------------------------------------------------------------------------

int PlaylistModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole)
        return at(index.row());
    return {};
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void PlaylistModel::append(const QString& entry) {
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(entry);
    endInsertRows();
}

void PlaylistModel::removeWhere(const std::vector<char>& remove) {
    beginResetModel();
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i < remove.size() && remove[i])
            continue;
        if (kept != i)
            entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.resize(kept);
    endResetModel();
}

void PlaylistModel::clear() {
    if (entries_.empty())
        return;
    beginResetModel();
    entries_.clear();
    endResetModel();
}

// ---- view ------------------------------------------------------------------------------------

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // the first layout of a full list falls from ~200 ms to ~2 ms
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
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

QString ListBox::Text() const { return List(ListIndex()); }

std::vector<char> ListBox::selectionFlags() const {
    std::vector<char> flags(size_t(model_.count()), 0);
    if (batch_)
        return batchFlags_;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom() && row < model_.count(); ++row)
            flags[size_t(row)] = 1;
    }
    return flags;
}

int ListBox::SelCount() const {
    if (batch_) {
        int n = 0;
        for (char f : batchFlags_)
            n += f ? 1 : 0;
        return n;
    }
    int n = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        n += range.height();
    return n;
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
    // The list's focus starts on its first row.
    if (!currentIndex().isValid())
        selectionModel()->setCurrentIndex(model_.index(0), QItemSelectionModel::NoUpdate);
}

void ListBox::RemoveSelected() {
    const std::vector<char> remove = selectionFlags();
    const int oldCurrent = ListIndex();
    bool any = false;
    for (char f : remove)
        any = any || f;
    if (!any)
        return;
    const int scroll = verticalScrollBar()->value();
    model_.removeWhere(remove);
    if (batch_)
        batchFlags_.assign(size_t(model_.count()), 0);
    if (model_.count() > 0) {
        const int current = qBound(0, oldCurrent < 0 ? 0 : oldCurrent, model_.count() - 1);
        selectionModel()->setCurrentIndex(model_.index(current), QItemSelectionModel::NoUpdate);
    }
    verticalScrollBar()->setValue(scroll);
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
}

void ListBox::EndSelectionBatch() {
    if (!batch_)
        return;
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
        selection.select(model_.index(row), model_.index(last));
        row = last + 1;
    }
    batchFlags_.clear();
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

void ListBox::applyFont() {
    QFont f = font();
    if (!fontName_.isEmpty())
        f.setFamily(fontName_);
    if (fontSize_ > 0.0f)
        f.setPointSizeF(double(fontSize_));
    f.setBold(bold_);
    f.setItalic(italic_);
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

void ListBox::dragEnterEvent(QDragEnterEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ListBox::dragMoveEvent(QDragMoveEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ListBox::dropEvent(QDropEvent* event) {
    QStringList paths;
    if (const QMimeData* mime = event->mimeData()) {
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The processing runs after the event has returned, so the drag source is released at once.
    QMetaObject::invokeMethod(
        this, [this, paths] { emit filesDropped(paths); }, Qt::QueuedConnection);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    emit listDoubleClicked();
}
