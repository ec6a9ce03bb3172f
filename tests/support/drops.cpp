// File drops on the list, sent as the desktop sends them.
#include "drops.h"

#include "ui/list_box.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

DropOutcome sendDrop(QWidget* target, const QMimeData& mime, Qt::DropActions actions,
                     Qt::DropAction proposed) {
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

QList<QUrl> fileUrls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

DropOutcome deliverFileDrop(ListBox* list, const QStringList& paths, Qt::DropActions actions,
                            Qt::DropAction proposed) {
    QMimeData mime;
    mime.setUrls(fileUrls(paths));
    return sendDrop(list->viewport(), mime, actions, proposed);
}

void runQueuedDrop(ListBox* list) {
    QCoreApplication::sendPostedEvents(list, QEvent::MetaCall);
}

DropOutcome dropFiles(ListBox* list, const QStringList& paths) {
    QMimeData mime;
    mime.setUrls(fileUrls(paths));
    const DropOutcome outcome = sendDrop(list->viewport(), mime);
    runQueuedDrop(list);
    return outcome;
}

QByteArray fileUriOf(const QByteArray& rawPath) {
    return "file://" + rawPath.toPercentEncoding("/");
}

DropOutcome dropUriList(ListBox* list, const QList<QByteArray>& uris) {
    QByteArray data;
    for (const QByteArray& uri : uris)
        data += uri + "\r\n";
    PlatformDropData mime(data);
    const DropOutcome outcome = sendDrop(list->viewport(), mime);
    runQueuedDrop(list);
    return outcome;
}

QStringList entriesOf(const ListBox& list) {
    QStringList entries;
    for (int i = 0; i < list.ListCount(); ++i)
        entries << list.List(i);
    return entries;
}

QList<int> selectedRows(const ListBox& list) {
    QList<int> rows;
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.Selected(i))
            rows << i;
    return rows;
}
