// A drop's URLs as local files, with the bytes of their names looked at on POSIX.
#include "platform/dropped_files.h"

#include <QByteArray>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace platform {

DroppedFiles LocalFilesOfDrop(const QMimeData* mime) {
    DroppedFiles files;
    if (!mime)
        return files;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
#ifdef Q_OS_WIN
        files.append(DroppedFile(url.toLocalFile()));
#else
        QUrl local = url;
        if (!url.host().isEmpty()) {
            if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
                continue; // a file on another machine is no local file
            local.setHost(QString());
        }
        DroppedFile file(local.toLocalFile());
        // The URL keeps the name's bytes percent-encoded where they are no UTF-8; the path as
        // text has U+FFFD in their place.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        file.bytesNotUtf8 = !bytes.isValidUtf8();
        files.append(file);
#endif
    }
    return files;
}

QStringList PathsOf(const DroppedFiles& files) {
    QStringList paths;
    paths.reserve(files.size());
    for (const DroppedFile& file : files)
        paths.append(file.path);
    return paths;
}

} // namespace platform
