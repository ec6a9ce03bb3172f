// The list List1: the view of the list's document (core/list/playlist_model.h), with extended
// multiple selection, every row as wide as the widest entry, and file drops.
#pragma once

#include "core/list/playlist_model.h"
#include "platform/appearance.h"
#include "platform/dropped_files.h"

#include <QListView>
#include <QStringList>
#include <vector>

class ListBox : public QListView, public platform::AppearanceProperties {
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

    PlaylistModel& Model() { return model_; }

    // How a drop is taken: as a copy, never as a move (a source told that its files were moved
    // may delete them); as a link when the source offers no copy; else the source is told that
    // nothing happened.
    static Qt::DropAction TakenDropAction(const QDropEvent* event);

    // The width in pixels of the widest entry's display text in the list's font: every row is
    // laid out this wide (with uniform item sizes one row measures them all), so no entry is cut
    // or elided.
    int WidestTextWidth() const;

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
    // The font as the view's font; the colours as the palette's text and base.
    void appearanceChanged(Changed part) override;

  private:
    // Hands a drag event that reached any part of the list to the list's own handlers.
    bool takeDragEvent(QEvent* event);
    // Forgets what was measured: the next layout measures the entries again.
    void resetWidths();
    // Estimates the rows appended since the last estimate.
    void estimateNewRows() const;
    void applyFont();
    void applyColours();

    PlaylistModel model_;
    // The widest entry, each row measured once while rows are only appended: an estimate from
    // cached advances of single characters for every row, made as the rows reach the view, then
    // at the layout the exact width of the few widest candidates. Widths in 1/64 pixel, Qt's
    // fixed-point unit. Estimated as the rows arrive rather than all at the first layout after a
    // drop, the drop's result was on screen 0.35-0.75 ms sooner (benchmark, offscreen, 32767
    // entries), though the estimates take about 0.8 ms in either place.
    struct Candidate {
        qint64 estimate;
        int row;
        qint64 exact; // negative until measured
    };
    mutable int measuredRows_ = 0;
    mutable qint64 widestEstimate_ = 0;
    mutable std::vector<Candidate> candidates_; // the widest estimates, widest first
    mutable int widestWidth_ = 0;
    mutable bool widestKnown_ = true;
    mutable std::vector<int> advances_; // per UTF-16 code unit, in 1/64 pixel; negative: not measured yet
    int scrollBeforeReset_ = 0;
};
