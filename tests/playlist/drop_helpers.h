// Drops as the desktop delivers them (drag enter, move and drop events with file URLs on the
// list's viewport), and a main window stand-in that records what drop processing asks of it.
#pragma once

#include "playlist/list_box.h"
#include "playlist/main_host.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

struct DropOutcome {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Sends a drag enter, a drag move and a drop with `mime` to `target`, as a drag from a file
// manager would; gives whether the drop was taken and as what.
inline DropOutcome sendDrop(QWidget* target, const QMimeData& mime,
                            Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                            Qt::DropAction proposed = Qt::MoveAction) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(proposed);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(proposed);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(proposed);
    QApplication::sendEvent(target, &drop);
    return {drop.isAccepted(), drop.dropAction()};
}

inline QList<QUrl> fileUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// Drops local files on the list and runs the processing that the drop queued.
inline DropOutcome dropFiles(ListBox* list, const QStringList& paths) {
    QMimeData mime;
    mime.setUrls(fileUrls(paths));
    const DropOutcome outcome = sendDrop(list->viewport(), mime);
    QCoreApplication::sendPostedEvents(list, QEvent::MetaCall);
    return outcome;
}

inline void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QStringList entriesOf(const ListBox& list) {
    QStringList entries;
    for (int i = 0; i < list.ListCount(); ++i)
        entries << list.List(i);
    return entries;
}

inline QList<int> selectedRows(const ListBox& list) {
    QList<int> rows;
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.Selected(i))
            rows << i;
    return rows;
}

// The progress window as a log: "reset", "show", "max:N", "perc:T", "value:V", "unload". The
// window-level calls (reset, show, unload) go to `events` too, when it is set.
class RecordingProgress final : public ProgressView {
  public:
    QStringList log;
    QStringList* events = nullptr;
    bool loaded = false;
    float value = 0.0f;
    float max = 100.0f;
    std::function<void()> onShow;

    void Reset() override {
        loaded = true;
        value = 0.0f;
        note(QStringLiteral("reset"));
    }
    void Show() override {
        loaded = true;
        note(QStringLiteral("show"));
        if (onShow)
            onShow();
    }
    float Value() const override { return value; }
    void SetValue(float v) override {
        value = v;
        log << QStringLiteral("value:%1").arg(double(v));
    }
    void SetMax(float m) override {
        max = m;
        log << QStringLiteral("max:%1").arg(double(m));
    }
    void SetPercText(const QString& text) override { log << QStringLiteral("perc:") + text; }
    void Unload() override {
        if (loaded)
            note(QStringLiteral("unload"));
        loaded = false;
    }

  private:
    void note(const QString& call) {
        log << call;
        if (events)
            *events << call;
    }
};

// A main window stand-in: a real window with a real list; the busy state, the timer and the
// progress window's reset, show and unload are recorded in one log.
class RecordingHost final : public MainHost {
  public:
    RecordingHost() : list(new ListBox(&window)) { progress.events = &log; }
    QWidget window;
    ListBox* list;
    RecordingProgress progress;
    QStringList log;

    QWidget* Window() override { return &window; }
    ListBox& ListControl() override { return *list; }
    void SetBusyControlsEnabled(bool enabled) override {
        list->setEnabled(enabled);
        log << (enabled ? QStringLiteral("controls on") : QStringLiteral("controls off"));
    }
    void SetTimerEnabled(bool enabled) override {
        log << (enabled ? QStringLiteral("timer on") : QStringLiteral("timer off"));
    }
    ProgressView& Progress() override { return progress; }
};
