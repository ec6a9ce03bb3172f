// Drops as the desktop delivers them: drag enter, drag move and drop events with file URLs on a
// list's viewport, and what a drop left in the list.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <Qt>

#include "support/platform_drop_data.h"

class ListBox;
class QWidget;

struct DropOutcome {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Sends a drag enter, a drag move and a drop with `mime` to `target`, as a drag from a file
// manager would; gives whether the drop was taken and as what.
DropOutcome sendDrop(QWidget* target, const QMimeData& mime,
                     Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                     Qt::DropAction proposed = Qt::MoveAction);

QList<QUrl> fileUrls(const QStringList& paths);

// Drops local files on the list; the processing that the drop queued has not run yet.
DropOutcome deliverFileDrop(ListBox* list, const QStringList& paths,
                            Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                            Qt::DropAction proposed = Qt::MoveAction);
// Runs the processing that a drop on the list queued, as the event loop would.
void runQueuedDrop(ListBox* list);
// Drops local files on the list and runs the processing that the drop queued.
DropOutcome dropFiles(ListBox* list, const QStringList& paths);

// The URI a file manager puts into a text/uri-list for the file whose path is these bytes: every
// byte but the unreserved ones and "/" percent-encoded.
QByteArray fileUriOf(const QByteArray& rawPath);
// Drops a text/uri-list made of these URIs (CR LF after each), as another program's drop, on the
// list and runs the processing that the drop queued.
DropOutcome dropUriList(ListBox* list, const QList<QByteArray>& uris);

// The list's entries, in order.
QStringList entriesOf(const ListBox& list);
// The rows that are selected, in order.
QList<int> selectedRows(const ListBox& list);
