// The list List1: the view of the list's document (core/list/playlist_model.h), with extended
// multiple selection, every row as wide as the widest entry, and file drops.
#pragma once

#include "core/list/playlist_model.h"
#include "platform/dropped_files.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QStringList>
#include <vector>

class ListBox : public QListView {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent = nullptr);

    // The list operations, named as the list control's properties: the document's.
    int ListCount() const { return model_.ListCount(); }
    QString List(int index) const { return model_.List(index); }
    int ListIndex() const { return model_.ListIndex(); }
    QString Text() const { return model_.Text(); }
    const QString& CurrentEntry() const { return model_.CurrentEntry(); }
    int SelCount() const { return model_.SelCount(); }
    bool Selected(int index) const { return model_.Selected(index); }
    void SetSelected(int index, bool selected) { model_.SetSelected(index, selected); }
    void AddItem(QString entry) { model_.AddItem(std::move(entry)); }
    void RemoveSelected() { model_.RemoveSelected(); }
    void Clear() { model_.Clear(); }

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

    // The rows' geometry. Every row has the same size, so a row's place follows from its number:
    // nothing is laid out row by row (Qt's list view walks every row, with a hash look-up per
    // row, at every layout and at every scroll to an item; a millisecond and more on a full
    // list). The rows are placed, scrolled, selected and stepped through as QListView places
    // them in its list mode from top to bottom: a row per scroll step, each row as wide as the
    // widest entry or the viewport, whichever is wider.
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

  signals:
    // The local files of a drop, in their order; emitted after the drop event has returned.
    void filesDropped(const platform::DroppedFiles& paths);
    // A double-click anywhere on the list, on an entry or below the last one.
    void listDoubleClicked();
    // The Delete key pressed in the list.
    void deletePressed();

  protected:
    // The drags that reach the list itself (its frame, its scroll bars, the corner between them):
    // a plain scroll area passes them on to the window, which ignores them.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Taken from the key event itself, not as a shortcut: right after a drop has hidden the
    // window and shown it again, Qt can hold no active window while the list has the keyboard,
    // and a shortcut then never fires.
    void keyPressEvent(QKeyEvent* event) override;

    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    // The rows the view knows of (appended rows are announced in batches).
    int rows() const { return model_.rowCount(); }
    // The size of every row: the last row's size hint, as Qt's list view takes it with uniform
    // item sizes. Asked again after every change of the rows, the font or the style.
    QSize rowSize() const;
    // A row's width on the viewport: the row's own, or the viewport's when that is wider.
    int shownRowWidth() const;
    // The first and last row that meet a rectangle in contents coordinates; first > last for
    // none.
    std::pair<int, int> rowsMeeting(const QRect& area) const;
    // The row at a point in contents coordinates; -1 for none.
    int rowAt(const QPoint& point) const;
    QModelIndex rowIndex(int row) const { return model_.index(row, 0); }
    // A row's own rectangle in contents coordinates.
    QRect rowRect(const QModelIndex& index) const;

    // Hands a drag event that reached any part of the list to the list's own handlers.
    bool takeDragEvent(QEvent* event);
    // Forgets what was measured: the next layout measures the entries again.
    void resetWidths();
    void applyFont();
    void applyColours();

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
    int scrollBeforeReset_ = 0;
    mutable QSize rowSize_;       // invalid: not asked since the last change
    QPersistentModelIndex hover_; // the row under the mouse, as the view tracks it
    // A press on a row that is partly shown scrolls it into view a moment later, unless the list
    // has scrolled since (Qt's list view drops that scroll then).
    bool scrolledSincePress_ = false;
    bool inTimerEvent_ = false;

    QString fontName_;
    float fontSize_ = 11.25f;
    bool bold_ = false;
    bool italic_ = false;
    qint32 foreColor_ = 0x0000FF00;
    qint32 backColor_ = qint32(0x80000009u);
};
