// The file list of a drop: the local files that a drop's URLs name, in their order, each with
// what its name's bytes were.
#pragma once

#include <QList>
#include <QString>
#include <utility>

class QMimeData;

namespace platform {

struct DroppedFile {
    // A path given as text names a file by that text (tests, the program's own calls).
    DroppedFile(QString text = QString()) : path(std::move(text)) {}

    QString path;
    // POSIX: the name's bytes are not valid UTF-8, percent-encoded or raw in the uri-list. `path`
    // shows U+FFFD in their place, so it names no file.
    bool bytesNotUtf8 = false;
};
using DroppedFiles = QList<DroppedFile>;

// The local files of a drop. A file URL is local when its host is empty or "localhost"
// ("file://localhost/music/a.mp3" is "/music/a.mp3"); a file URL of another host, a relative
// file URL ("file:m/a.mp3") and every other URL is left out (Windows builds keep a network file,
// as the system names it).
DroppedFiles LocalFilesOfDrop(const QMimeData* mime);

} // namespace platform
