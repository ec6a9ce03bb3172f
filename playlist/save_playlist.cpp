// SavePlaylist and the playlist writer.
#include "playlist/save_playlist.h"

#include "platform/desktop.h"
#include "platform/file_channel.h"
#include "playlist/list_box.h"
#include "playlist/main_host.h"
#include "playlist/shared.h"
#include "resources/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

const QString kPlaylistExtension = QStringLiteral(".m3u");

// The bytes the list takes as a playlist file.
qint64 encodedSize(const ListBox& list) {
    qint64 size = 0;
    const int count = list.ListCount();
    for (int i = 0; i < count; ++i)
        size += platform::FileChannel::EncodeText(list.List(i)).size() + 2;
    return size;
}

// Works out, after the fact, why the file could not be written: the system's own message is
// often only "cannot open" or a text in English.
QString diagnose(const QString& path, const ListBox& list) {
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (target.isDir())
        return texts::kWriteReasonIsFolder;
    if (!folder.isDir())
        return texts::kWriteReasonNoFolder;
    // A new file needs a writable folder; an existing one can also be written in place.
    const bool writableInPlace = target.exists() && target.isWritable();
    if (!folder.isWritable() && !writableInPlace)
        return texts::kWriteReasonDenied;
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0 &&
        storage.bytesAvailable() < encodedSize(list))
        return texts::kWriteReasonDiskFull;
    return texts::kWriteReasonOther;
}

bool fail(WriteFailure& failure, const QString& path, const QString& reason, const QString& detail) {
    failure.path = path;
    failure.reason = reason;
    failure.detail = detail;
    return false;
}

} // namespace

QString WithPlaylistExtension(const QString& name) {
    // Exactly the last four characters, case-sensitive, as the playlist type is named.
    if (name.size() >= kPlaylistExtension.size() && name.endsWith(kPlaylistExtension, Qt::CaseSensitive))
        return name;
    return name + kPlaylistExtension;
}

bool WritePlaylistFile(platform::FileChannel& channel, const ListBox& list, const QString& path,
                       WriteFailure& failure) {
    channel.Close(); // closing a closed channel does nothing

    // A file the user made read-only is not replaced (a rename over it would succeed).
    const QFileInfo target(path);
    if (target.isFile() && !target.isWritable())
        return fail(failure, path, texts::kWriteReasonDenied, QString());

    if (!channel.OpenForOutput(path))
        return fail(failure, path, diagnose(path, list), channel.ErrorString());

    // The count is read once before the first line.
    const int count = list.ListCount();
    for (int i = 0; i < count; ++i) {
        if (!channel.PrintLine(list.List(i))) {
            const QString detail = channel.ErrorString();
            channel.Abandon(); // the old file stays as it was
            return fail(failure, path, diagnose(path, list), detail);
        }
    }
    if (!channel.Close())
        return fail(failure, path, diagnose(path, list), channel.ErrorString());
    return true;
}

QString DescribeWriteFailure(const WriteFailure& failure) {
    QString text = failure.reason;
    if (!failure.detail.isEmpty())
        text += QLatin1Char('\n') + texts::kWriteReasonDetail.arg(failure.detail);
    return text;
}

void SavePlaylist() {
    if (MainHost* host = TheMain())
        SavePlaylist(*host);
}

void SavePlaylist(MainHost& host) {
    QWidget* owner = host.Window();
    // The dialog is set up afresh on every call: the one filter and the proposed name "無題".
    const std::optional<QString> chosen =
        platform::desktop().saveFileName(owner, texts::kSaveFilter, texts::kUntitled);
    if (!chosen || chosen->isEmpty())
        return; // cancelled: nothing written, every flag and the channel as they were

    const QString path = WithPlaylistExtension(*chosen);
    // The dialog asked about the name as typed; the name with ".m3u" appended is asked about here.
    if (path != *chosen && QFileInfo(path).isFile()) {
        const auto answer =
            platform::MsgBox(owner, texts::kReplaceQuestion.arg(QDir::toNativeSeparators(path)),
                             texts::kReplaceTitle, platform::MsgButtons::YesNo, platform::MsgAnswer::No);
        if (answer != platform::MsgAnswer::Yes)
            return; // as a cancelled dialog
    }

    WriteFailure failure;
    if (!WritePlaylistFile(platform::FileChannel::One(), host.ListControl(), path, failure)) {
        platform::MsgBox(
            owner,
            texts::kSaveFailedMessage.arg(QDir::toNativeSeparators(path), DescribeWriteFailure(failure)),
            texts::kSaveFailedTitle);
        return;
    }

    ListModified = kFalse;
    if (ExitAfterSave != kFalse) {
        platform::EndProgram();
        return;
    }
}
