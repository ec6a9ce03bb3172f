// The list List1: the program's document. The model holds the one copy of the entries; the view
// shows them with extended multiple selection and takes file drops.
#pragma once

#include "platform/dropped_files.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <vector>

// The entries of the list, in the order they were added: the one copy of the document.
class PlaylistModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    // The rows the views have been told of: every entry, but for those appended while rows are
    // deferred and not announced yet.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    // Every entry, announced or not: the document.
    int count() const { return int(entries_.size()); }
    // The entry exactly as it was added.
    const QString& at(int row) const { return entries_[size_t(row)]; }

    // What the view shows of an entry: the entry itself, or its first kDisplayLimit characters
    // and "…" for an entry far wider than the list (laying out a text of millions of characters
    // takes seconds at every paint). The entry itself is never shortened.
    static constexpr qsizetype kDisplayLimit = 4096;
    static QString DisplayText(const QString& entry);
    void append(const QString& entry);
    // Removes every row whose flag is set, in one pass over the entries; one model reset, since
    // a removal per row (or per run of rows) is quadratic on a full list.
    void removeWhere(const std::vector<char>& remove);
    void clear();

    // While rows are deferred, append() only adds the entry; announceRows() tells the views of
    // the rows appended since, in one insertion, and so does every other change of the model
    // first. An insertion per row costs the views and the selection model a few microseconds
    // each, most of the time of a large drop.
    void setDeferRows(bool defer);
    bool defersRows() const { return deferRows_; }
    void announceRows();
    // Rows appended but not announced.
    int pendingRows() const { return count() - shown_; }

  private:
    std::vector<QString> entries_;
    int shown_ = 0; // entries the views know of; the rest are pending
    bool deferRows_ = false;
};

class ListBox : public QListView {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent = nullptr);

    // The list operations, named as the list control's properties.
    int ListCount() const { return model_.count(); }
    QString List(int index) const; // empty outside 0..count-1
    // The current entry: the one holding the list's keyboard focus; -1 and "" when there is none.
    int ListIndex() const;
    QString Text() const;
    // The current entry as the list holds it, without a copy; valid until the list changes.
    const QString& CurrentEntry() const;
    int SelCount() const;
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    void AddItem(const QString& entry);
    // Removes exactly the selected entries; the current entry becomes the one now standing at its
    // old index, or the last entry, or none.
    void RemoveSelected();
    void Clear();

    // While a batch is open, selected flags are kept beside the entries and the view gets one
    // merged selection when the batch ends: selecting rows one at a time is quadratic. The view
    // shows no selection while the batch is open.
    //
    // The rows appended while the batch is open reach the view in insertions of up to
    // kRowBatch rows: at FlushRows(), when that many are waiting, and when the batch ends.
    // ListCount(), List() and the selected flags always include them.
    void BeginSelectionBatch();
    void EndSelectionBatch();
    bool InSelectionBatch() const { return batch_; }
    void FlushRows();
    static constexpr int kRowBatch = 1024;

    // Appearance, as stored: the font as requested and colours as stored colour values.
    QString FontName() const { return fontName_; }
    float FontSize() const { return fontSize_; }
    bool FontBold() const { return bold_; }
    bool FontItalic() const { return italic_; }
    qint32 ForeColor() const { return foreColor_; }
    qint32 BackColor() const { return backColor_; }
    void SetFontName(const QString& name);
    void SetFontSize(float size);
    void SetFontBold(bool bold);
    void SetFontItalic(bool italic);
    void SetForeColor(qint32 colour);
    void SetBackColor(qint32 colour);

    PlaylistModel& Model() { return model_; }

    // How a drop is taken: as a copy, never as a move (a source told that its files were moved
    // may delete them); as a link when the source offers no copy; else the source is told that
    // nothing happened.
    static Qt::DropAction TakenDropAction(const QDropEvent* event);

    // The width in pixels of the widest entry's display text in the list's font: every row is
    // laid out this wide (one row measures them all), so no entry is cut or elided.
    int WidestTextWidth() const;

  signals:
    // The local files of a drop, in their order; emitted after the drop event has returned.
    void filesDropped(const platform::DroppedFiles& paths);
    // A double-click anywhere on the list, on an entry or below the last one.
    void listDoubleClicked();

  protected:
    // The drags that reach the list itself (its frame, its scroll bars, the corner between them):
    // a plain scroll area passes them on to the window, which ignores them.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    // Hands a drag event that reached any part of the list to the list's own handlers.
    bool takeDragEvent(QEvent* event);
    // Forgets what was measured: the next layout measures the entries again.
    void resetWidths();
    void applyFont();
    void applyColours();
    // One flag per entry: the selected ones set.
    std::vector<char> selectionFlags() const;

    PlaylistModel model_;
    // The widest entry, measured lazily when the view lays its rows out, each row once while
    // rows are only appended: an estimate from cached advances of single characters for every
    // row, then the exact width of the few widest candidates.
    struct Candidate {
        qreal estimate;
        int row;
        qreal exact; // negative until measured
    };
    mutable int measuredRows_ = 0;
    mutable qreal widestEstimate_ = 0;
    mutable std::vector<Candidate> candidates_; // the widest estimates, widest first
    mutable int widestWidth_ = 0;
    mutable bool widestKnown_ = true;
    mutable std::vector<float> advances_; // per UTF-16 code unit; negative: not measured yet
    bool batch_ = false;
    std::vector<char> batchFlags_;

    QString fontName_;
    float fontSize_ = 11.25f;
    bool bold_ = false;
    bool italic_ = false;
    qint32 foreColor_ = 0x0000FF00;
    qint32 backColor_ = qint32(0x80000009u);
};
