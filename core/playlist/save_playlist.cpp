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

#include <cstring>

namespace {

// What the user is told of a failed open, write or commit: the reason the system gave.
QString reasonFor(platform::AtomicFile::Fault fault) {
    using Fault = platform::AtomicFile::Fault;
    switch (fault) {
    case Fault::Denied:
        return texts::kWriteReasonDenied;
    case Fault::DiskFull:
        return texts::kWriteReasonDiskFull;
    case Fault::NoFolder:
        return texts::kWriteReasonNoFolder;
    case Fault::NoNewFile:
        return texts::kWriteReasonNoNewFile;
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

WriteFaultHook& faultHook() {
    static WriteFaultHook hook;
    return hook;
}

// The length of text encoded and written at once: a few large writes, and a buffer of this size
// (and its bytes) instead of the whole list's.
constexpr qsizetype kRunLength = 128 * 1024;

bool fail(WriteFailure& failure, const QString& path, platform::AtomicFile::Fault fault,
          const QString& error) {
    failure.path = path;
    failure.reason = reasonFor(fault);
    // The system's words, where they help: a folder that takes no new file answers "no such file
    // or directory", which would contradict the reason.
    failure.detail = fault == platform::AtomicFile::Fault::NoNewFile ? QString() : error;
    return false;
}

} // namespace

bool WritePlaylistFile(platform::FileChannel& channel, const PlaylistModel& list, const QString& path,
                       WriteFailure& failure, platform::FileChannel::Links links) {
    channel.Close(); // closing a closed channel does nothing

    platform::AtomicFile* const out = channel.OpenForOutput(path, links);
    if (!out)
        return fail(failure, path, channel.Fault(), channel.ErrorString());
    // A fault a test injects in place of the system's, asked before each write and at the end.
    const auto injected = [&] {
        const QString fault = faultHook() ? faultHook()(path) : QString();
        if (fault.isEmpty())
            return false;
        fail(failure, path, platform::AtomicFile::Fault::Other, fault);
        channel.Abandon(); // the old file stays as it was
        return true;
    };

    // The lines go out in runs: the entries of a run joined by CR LF and encoded at once. The
    // format encodes each character on its own and a line end as CR LF, so a run's bytes are
    // its lines' bytes one after another, made with one conversion and one write instead of an
    // allocation, a conversion and a copy for every line.
    const auto write = [&](const QString& text) {
        if (injected())
            return false;
        if (out->Write(m3u::EncodeLine(text)))
            return true;
        fail(failure, path, out->fault(), out->errorString());
        channel.Abandon(); // the old file stays as it was
        return false;
    };
    // The entries first..end-1 joined by CR LF, in `run`, whose room is kept from run to run.
    QString run;
    const auto join = [&](int first, int end, qsizetype length) -> const QString& {
        run.resize(length);
        QChar* out = run.data();
        for (int i = first; i < end; ++i) {
            if (i > first) {
                *out++ = u'\r';
                *out++ = u'\n';
            }
            const QString& entry = list.at(i);
            std::memcpy(static_cast<void*>(out), entry.constData(), size_t(entry.size()) * sizeof(QChar));
            out += entry.size();
        }
        return run;
    };
    // The count is read once before the first line.
    const int count = list.ListCount();
    for (int first = 0; first < count;) {
        // The next run: its first entry, whatever its length, and as many more as fit.
        qsizetype length = list.at(first).size();
        int end = first + 1;
        while (end < count && length + 2 + list.at(end).size() <= kRunLength)
            length += 2 + list.at(end++).size();
        // A run of one entry, perhaps a very long one, is encoded without a copy.
        if (!write(end == first + 1 ? list.at(first) : join(first, end, length)))
            return false;
        first = end;
    }
    if (injected())
        return false;
    if (!channel.Close())
        return fail(failure, path, channel.Fault(), channel.ErrorString());
    return true;
}

void SetWriteFaultHook(WriteFaultHook hook) {
    faultHook() = std::move(hook);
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
    if (!WritePlaylistFile(host.Shared().channel1, host.List(), path, failure)) {
        platform::MsgBox(
            owner,
            texts::kSaveFailedMessage.arg(QDir::toNativeSeparators(path), DescribeWriteFailure(failure)),
            texts::kSaveFailedTitle);
        return;
    }

    SharedState& shared = host.Shared();
    shared.ListModified = kFalse;
    if (shared.ExitAfterSave != kFalse) {
        shared.EndProgram();
        return;
    }
}
