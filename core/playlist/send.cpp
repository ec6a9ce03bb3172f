// Writing the send file.
#include "core/playlist/send.h"

#include "core/playlist/save_playlist.h"
#include "platform/desktop.h"
#include "platform/file_channel.h"
#include "resources/texts.h"

#include <QDir>

QString SendFilePath() {
    // A current directory that no longer exists has no path; a path made from it would point
    // at the root folder.
    const QString current = QDir::currentPath();
    return current.isEmpty() ? QString() : QDir(current).absoluteFilePath(texts::kSendFileName);
}

std::optional<QString> WriteSendFile(const PlaylistModel& list, QWidget* owner) {
    // The path is fixed once, so that the file written and the file opened are the same.
    const QString path = SendFilePath();
    // A stream of its own: file channel 1 belongs to saving and importing.
    platform::FileChannel stream;
    WriteFailure failure{texts::kSendFileName, texts::kWriteReasonNoFolder, QString()};
    // A link of that name is replaced by the file: what it points to is never written.
    if (path.isEmpty() ||
        !WritePlaylistFile(stream, list, path, failure, platform::FileChannel::Links::Replace)) {
        platform::MsgBox(owner,
                         texts::kSendFailedMessage.arg(QDir::toNativeSeparators(failure.path),
                                                       DescribeWriteFailure(failure)),
                         texts::kSendFailedTitle);
        return std::nullopt;
    }
    return path;
}
