// libFuzzer target for the playlist reading path: the bytes of one playlist file go through file
// channel 1 (whole-file read, UTF-8 or code page 932 decoding, line splitting), the entry rules
// (trim, comment, absolute entry, folder completion).
//
// Every input is written to a real file, because file channel 1 reads from a path, under one of
// a few playlist names (picked by the input's length) so that the folder search meets short and
// long file names, names with dots and Japanese names.
//
// Besides "no crash, no hang, no sanitizer report" the target checks what a user would notice:
// a valid UTF-8 file decodes without loss, no CR or LF byte is lost in decoding (a lost one would
// merge two entries), no line holds a line end, both passes see the same lines, and every entry
// is either taken unchanged or completed with the playlist's own folder.
#include "platform/file_channel.h"
#include "platform/paths.h"
#include "platform/text_ops.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_folder;
QStringList g_playlistPaths;

// Stops the run with a message libFuzzer keeps beside the crashing input.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_playlist_reader: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

bool writeFile(const QString& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, file) == size);
    return std::fclose(file) == 0 && ok;
}

// The decoding keeps everything a user can lose: a valid UTF-8 file comes back byte for byte, and
// every CR and LF byte is still a CR or LF character (code page 932 has neither as a trail byte).
void checkDecoding(const QByteArray& bytes) {
    const QString text = platform::FileChannel::DecodeText(bytes);
    QStringDecoder strict(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString asUtf8 = strict(bytes);
    if (!strict.hasError()) {
        check(text == asUtf8, "valid UTF-8 was not read as UTF-8");
        check(text.toUtf8() == bytes, "valid UTF-8 did not come back byte for byte");
    }
    check(bytes.isEmpty() == text.isEmpty(), "decoding lost the whole file or made text of nothing");
    check(bytes.count('\r') == text.count(QLatin1Char('\r')), "decoding lost or made a CR");
    check(bytes.count('\n') == text.count(QLatin1Char('\n')), "decoding lost or made an LF");
}

// The folder search of the importer: the shortest suffix of the playlist path that matches
// "/*.*" (i from 1 to the line's length) gives the folder.
bool folderFor(const QString& playlist, qsizetype lineLength, QString& folder) {
    const QString pattern = platform::FolderSearchPattern();
    for (qsizetype i = 1; i <= lineLength && i <= playlist.size(); ++i) {
        if (platform::MatchesPattern(playlist.right(i), pattern)) {
            folder = playlist.left(playlist.size() - i + 1);
            return true;
        }
    }
    return false;
}

void checkReading(const QString& path, const QByteArray& bytes) {
    platform::FileChannel& channel = platform::FileChannel::One();
    check(!channel.IsOpen(), "channel open at the start of an input");
    check(channel.OpenForInput(path), "a regular readable file did not open");
    check(!channel.OpenForInput(path), "opening an open channel succeeded");

    // Counting pass.
    qsizetype count = 0;
    QString line;
    while (!channel.Eof()) {
        check(channel.LineInput(line), "LineInput failed before the end of the file");
        ++count;
    }
    check(!channel.LineInput(line), "LineInput read past the end of the file");
    check(count <= bytes.size(), "more lines than bytes");
    check(channel.Close(), "closing an input failed");
    check(!channel.IsOpen(), "channel open after Close");

    // Reading pass with the entry rules.
    check(channel.OpenForInput(path), "reopening for the reading pass failed");
    qsizetype seen = 0;
    qsizetype characters = 0;
    while (!channel.Eof()) {
        check(channel.LineInput(line), "LineInput failed in the reading pass");
        ++seen;
        characters += line.size();
        check(!line.contains(QLatin1Char('\r')), "a line holds a CR");
#ifndef Q_OS_WIN
        check(!line.contains(QLatin1Char('\n')), "a line holds an LF");
#endif
        const QString entry = platform::TrimSpaces(line);
        check(entry.isEmpty() || (entry.front() != u' ' && entry.back() != u' '), "trim left a space");
        if (entry.startsWith(QLatin1Char('#')))
            continue;
        if (platform::IsAbsoluteEntry(entry))
            continue;
        QString folder;
        if (folderFor(path, entry.size(), folder)) {
            check(path.startsWith(folder), "the folder is not the front of the playlist's path");
            check(platform::IsFolderSeparator(folder.back()), "the folder does not end in a separator");
            check(folder.size() == path.lastIndexOf(platform::FolderSeparator()) + 1,
                  "the folder is not the playlist's own folder");
        } else {
            check(entry.size() < path.size() - path.lastIndexOf(platform::FolderSeparator()),
                  "a long relative entry found no folder");
        }
    }
    check(seen == count, "the two passes saw different numbers of lines");
    check(characters <= platform::FileChannel::DecodeText(bytes).size(),
          "lines hold more text than the file");
    channel.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QByteArray base = qgetenv("LYSTREL_FUZZ_DIR");
    if (base.isEmpty())
        base = QDir(QStringLiteral("/dev/shm")).exists() ? QByteArray("/dev/shm")
                                                         : QDir::tempPath().toLocal8Bit();
    g_folder = QDir(QFile::decodeName(base))
                   .filePath(QStringLiteral("lystrel-fuzz-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(g_folder + QStringLiteral("/dir.with.dots"));
    g_playlistPaths = {g_folder + QStringLiteral("/a.m3u"), g_folder + QStringLiteral("/mix.m3u"),
                       g_folder + QStringLiteral("/dir.with.dots/long name of a list.m3u"),
                       g_folder + QStringLiteral("/dir.with.dots/音楽 リスト.m3u")};
    std::atexit([] { QDir(g_folder).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkDecoding(bytes);
    const QString& path = g_playlistPaths.at(int(size % size_t(g_playlistPaths.size())));
    if (!writeFile(path, data, size))
        fail("cannot write the input file");
    checkReading(path, bytes);
    return 0;
}
