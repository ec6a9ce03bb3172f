// The list's document: the entries in the order they were added, which of them are selected, and
// the list's commands. The main window's list shows it; drop processing, the importer, saving
// and sending work on it without a view.
#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QString>
#include <vector>

class PlaylistModel : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit PlaylistModel(QObject* parent = nullptr);

    // The rows the views have been told of: every entry, but for those appended while rows are
    // deferred and not announced yet.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The index of a row the views were told of, as QAbstractListModel makes it, without its
    // two virtual calls: a view laying out a full list asks for two indexes per row.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Every entry, announced or not: the document.
    int count() const { return int(entries_.size()); }
    // The entry exactly as it was added.
    const QString& at(int row) const { return entries_[size_t(row)]; }

    // What a view shows of an entry: the entry itself, or its first kDisplayLimit characters
    // and "…" for an entry far wider than the list (laying out a text of millions of characters
    // takes seconds at every paint). The entry itself is never shortened.
    static constexpr qsizetype kDisplayLimit = 4096;
    static QString DisplayText(const QString& entry);
    // The characters of an entry that DisplayText shows before the cut.
    static qsizetype DisplayedLength(const QString& entry);
    void append(QString entry);
    // Removes every row whose flag is set, in one pass over the entries; one model reset, since
    // a removal per row (or per run of rows) is quadratic on a full list.
    void removeWhere(const std::vector<char>& remove);
    void clear();

    // While rows are deferred, append() only adds the entry; announceRows() tells the views of
    // the rows appended since, in one insertion, and so does every other change of the model
    // first. An insertion per row costs the views and the selection model a few microseconds
    // each, most of the time of a large drop.
    void setDeferRows(bool defer);
    void announceRows();
    // Rows appended but not announced.
    int pendingRows() const { return count() - shown_; }

    // The selected entries and the current one; the views of the list show this selection.
    QItemSelectionModel& Selection() { return selection_; }

    // The list operations, named as the list control's properties.
    int ListCount() const { return count(); }
    QString List(int index) const; // empty outside 0..count-1
    // The current entry: the one holding the list's keyboard focus; -1 and "" when there is none.
    int ListIndex() const;
    QString Text() const;
    // The current entry as the list holds it, without a copy; valid until the list changes.
    const QString& CurrentEntry() const;
    int SelCount() const;
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    void AddItem(QString entry);
    // Removes exactly the selected entries; the current entry becomes the one now standing at its
    // old index, or the last entry, or none.
    void RemoveSelected();
    void Clear();

    // While a batch is open, selected flags are kept beside the entries and the selection gets
    // one merged range list when the batch ends: selecting rows one at a time is quadratic. The
    // selection is empty while the batch is open.
    //
    // The rows appended while the batch is open reach the views in one insertion at
    // FlushRows(), before any other change of the model and when the batch ends; the first row
    // of an empty list at once. ListCount(), List() and the selected flags always include them.
    // An insertion every 1024 rows as well cost a drop of 32767 files 0.3-0.6 ms in the
    // benchmark, the views' bookkeeping of 32 insertions.
    void BeginSelectionBatch();
    void EndSelectionBatch();
    void FlushRows();

  signals:
    // RemoveSelected has removed the entries and is about to set the current entry again.
    void selectedRemoved();

  private:
    // One flag per entry: the selected ones set.
    std::vector<char> selectionFlags() const;

    std::vector<QString> entries_;
    int shown_ = 0; // entries the views know of; the rest are pending
    bool deferRows_ = false;
    QItemSelectionModel selection_;
    bool batch_ = false;
    std::vector<char> batchFlags_;
};
