// SavePlaylist and the playlist writer.
#include "core/playlist/save_playlist.h"

#include "core/list/playlist_model.h"
#include "core/main_host.h"
#include "core/playlist/m3u_format.h"
#include "core/shared.h"
#include "platform/desktop.h"
#include "platform/file_channel.h"
#include "resources/texts.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What the user is told of a failed open, write or commit: the reason the system gave.
QString reasonFor(const platform::FileChannel& channel) {
    using Fault = platform::FileChannel::OutputFault;
    switch (channel.Fault()) {
    case Fault::Denied:
        return texts::kWriteReasonDenied;
    case Fault::DiskFull:
        return texts::kWriteReasonDiskFull;
    case Fault::NoFolder:
        return texts::kWriteReasonNoFolder;
    case Fault::IsFolder:
        return texts::kWriteReasonIsFolder;
    case Fault::NotRegular:
        return texts::kWriteReasonNotRegular;
    case Fault::None:
    case Fault::Other:
        break;
    }
    return texts::kWriteReasonOther;
}

bool fail(WriteFailure& failure, const QString& path, const QString& reason, const QString& detail) {
    failure.path = path;
    failure.reason = reason;
    failure.detail = detail;
    return false;
}

} // namespace

bool WritePlaylistFile(platform::FileChannel& channel, const PlaylistModel& list, const QString& path,
                       WriteFailure& failure, platform::FileChannel::Links links) {
    channel.Close(); // closing a closed channel does nothing

    if (!channel.OpenForOutput(path, links))
        return fail(failure, path, reasonFor(channel), channel.ErrorString());

    // The count is read once before the first line.
    const int count = list.ListCount();
    for (int i = 0; i < count; ++i) {
        if (!channel.Write(m3u::EncodeLine(list.List(i)))) {
            fail(failure, path, reasonFor(channel), channel.ErrorString());
            channel.Abandon(); // the old file stays as it was
            return false;
        }
    }
    if (!channel.Close())
        return fail(failure, path, reasonFor(channel), channel.ErrorString());
    return true;
}

QString DescribeWriteFailure(const WriteFailure& failure) {
    QString text = failure.reason;
    if (!failure.detail.isEmpty())
        text += QLatin1Char('\n') + texts::kWriteReasonDetail.arg(failure.detail);
    return text;
}

void SavePlaylist(MainHost& host) {
    QWidget* owner = host.Window();
    // The dialog is set up afresh on every call: the one filter and the proposed name "無題".
    const std::optional<QString> chosen =
        platform::desktop().saveFileName(owner, texts::kSaveFilter, texts::kUntitled);
    if (!chosen || chosen->isEmpty())
        return; // cancelled: nothing written, every flag and the channel as they were

    const QString path = m3u::WithPlaylistExtension(*chosen);
    // The dialog asked about the name as typed; the name with ".m3u" appended is asked about here.
    if (path != *chosen && QFileInfo(path).isFile()) {
        const auto answer =
            platform::MsgBox(owner, texts::kReplaceQuestion.arg(QDir::toNativeSeparators(path)),
                             texts::kReplaceTitle, platform::MsgButtons::YesNo, platform::MsgAnswer::No);
        if (answer != platform::MsgAnswer::Yes)
            return; // as a cancelled dialog
    }

    WriteFailure failure;
    if (!WritePlaylistFile(platform::FileChannel::One(), host.List(), path, failure)) {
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
