// libFuzzer target for the playlist reading path. The bytes of one playlist file go through
//   1. the playlist format's decoding (core/playlist/m3u_format.h: a leading byte-order mark
//      removed; UTF-16 after its mark; UTF-8 when valid as a whole, else each line UTF-8 where
//      valid and code page 932 otherwise; no text at all when it holds a NUL),
//   2. file channel 1's line reading (CR LF, CR and LF end a line), compared with a splitter of
//      our own,
//   3. the whole drop of that playlist on the main window, on the offscreen platform: drop
//      processing, the importer with its progress window, the entry rules (absolute, file URL,
//      other URL and relative lines), RestoreAfterDrop; the list it leaves is compared with the
//      entries the playlist format gives,
//   4. a save of that list followed by a re-import of the saved file, which must give back the
//      same entries.
//
// Every input is written to a real file under one of a few playlist names (picked by the
// input's length), so that the folder meets short, long, dotted and Japanese names and the
// ".m3u8" extension. One
// input in five is a playlist that changes while it is read: its first half is there for the
// counting pass and its second half for the reading pass. One in three runs with "m3u" in the
// extension list, so the playlist itself is appended behind its entries.
//
// Besides "no crash, no hang, no sanitizer report" the target checks what a user would notice:
// nothing of a valid UTF-8 file is lost, no line end is lost in decoding (that would merge two
// entries), a text holding a NUL is refused, every entry of the file reaches the list exactly
// once and as the format says, the only message is the invalid-file one and it comes exactly
// when the format says the file is bad, and every drop leaves the main window shown, the
// progress window gone and file channel 1 closed.
#include "core/playlist/m3u_format.h"
#include "core/playlist/save_playlist.h"
#include "core/shared.h"
#include "platform/desktop.h"
#include "platform/file_channel.h"
#include "platform/paths.h"
#include "platform/settings_backend.h"
#include "platform/text_ops.h"
#include "resources/texts.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/windows/progress_window.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// ---- set-up ----------------------------------------------------------------------------------

// Records message boxes instead of showing them; nothing modal may open in a fuzz run.
class FuzzDesktop final : public platform::Desktop {
  public:
    QStringList messages;
    int ends = 0;

    platform::MsgAnswer messageBox(QWidget*, const QString& text, const QString& title,
                                   platform::MsgButtons buttons, platform::MsgAnswer defaultAnswer) override {
        messages.append(title + QLatin1Char('|') + text);
        return buttons == platform::MsgButtons::Ok ? platform::MsgAnswer::Ok : defaultAnswer;
    }
    void beep() override {}
    void endProgram() override { ++ends; }
    void openWithAssociatedApp(QWidget*, const QString&) override {}
    std::optional<QString> saveFileName(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    bool pickFont(QWidget*, platform::FontChoice&) override { return false; }
    bool pickColour(QWidget*, qint32&) override { return false; }
};

struct World {
    QString folder;
    QStringList playlistPaths;
    std::unique_ptr<QApplication> app;
    FuzzDesktop desktop;
    std::unique_ptr<Main> main;
};
World* g_world = nullptr;

int g_argc = 1;
char g_arg0[] = "fuzz_playlist_reader";
char* g_argv[] = {g_arg0, nullptr};

// Stops the run with a message that libFuzzer keeps beside the crashing input.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_playlist_reader: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void check(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

bool writeFile(const QString& path, const char* data, qsizetype size) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size_t(size), file) == size_t(size));
    return std::fclose(file) == 0 && ok;
}

// ---- the format, as a user reads it ----------------------------------------------------------

// Lines end at CR LF, CR or LF; a last line without an end is a line; a final end brings no
// empty line after it.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            i += (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The folder a relative line is completed with: the playlist's path up to its last separator.
QString folderOf(const QString& playlist) {
    return playlist.left(playlist.lastIndexOf(platform::FolderSeparator()) + 1);
}

// A line that is a local file URL: the path it names, percent-decoded, when that is a name a
// line can hold; the URL unchanged otherwise. Another host's file URL and every other
// "scheme://" line are taken unchanged.
bool urlEntryFor(const QString& line, QString& entry) {
    static const QRegularExpression localFile(QStringLiteral("^file:(?://(?:localhost)?(/.*)|(/(?!/).*|/))$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression anyUrl(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    const QRegularExpressionMatch match = localFile.match(line);
    if (match.hasMatch()) {
        const QString encoded = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toUtf8());
        const bool holdable =
            bytes.isValidUtf8() && !bytes.contains('\r') && !bytes.contains('\n') && !bytes.contains('\0');
        entry = holdable ? QString::fromUtf8(bytes) : line;
        return true;
    }
    if (anyUrl.match(line).hasMatch()) {
        entry = line;
        return true;
    }
    return false;
}

// How a playlist's escaped relative lines are read: not at all (no "#EXTM3U" first, or its first
// such line names a file as written), not decided yet, or decoded.
enum class Escapes { Kept, Undecided, Decoded };

// In an extended playlist ("#EXTM3U" first), a relative line of URL characters only with a
// percent escape is the name it encodes, when that is a name a line can hold; unless the first
// such line of the playlist names a file beside it as it is written.
QString relativeName(const QString& folder, const QString& line, Escapes& escapes) {
    static const QRegularExpression reference(
        QStringLiteral("^(?:[A-Za-z0-9._~!$&'()*+,;=:@/-]|%[0-9A-Fa-f]{2})*%[0-9A-Fa-f]{2}"
                       "(?:[A-Za-z0-9._~!$&'()*+,;=:@/-]|%[0-9A-Fa-f]{2})*$"));
    if (escapes == Escapes::Kept || !reference.match(line).hasMatch())
        return line;
    const QByteArray bytes = QByteArray::fromPercentEncoding(line.toLatin1());
    const bool holdable =
        bytes.isValidUtf8() && !bytes.contains('\r') && !bytes.contains('\n') && !bytes.contains('\0');
    if (!holdable)
        return line;
    if (escapes == Escapes::Undecided)
        escapes = QFileInfo::exists(folder + line) ? Escapes::Kept : Escapes::Decoded;
    return escapes == Escapes::Decoded ? QString::fromUtf8(bytes) : line;
}

// The entry a line gives, or nothing.
bool entryFor(const QString& playlist, const QString& line, Escapes& escapes, QString& entry) {
    const QString trimmed = platform::TrimSpaces(line);
    if (trimmed.startsWith(QLatin1Char('#')) || trimmed.isEmpty())
        return false;
    if (platform::IsAbsoluteEntry(trimmed)) {
        entry = trimmed;
        return true;
    }
    if (urlEntryFor(trimmed, entry))
        return true;
    entry = folderOf(playlist) + relativeName(folderOf(playlist), trimmed, escapes);
    return true;
}

bool isComment(const QString& line) {
    return platform::TrimSpaces(line).startsWith(QLatin1Char('#'));
}

// ---- 1. decoding -----------------------------------------------------------------------------

// UTF-16 after its mark (FF FE little endian, FE FF big endian), a byte left over as U+FFFD.
std::optional<QString> asUtf16(const QByteArray& bytes) {
    const bool little = bytes.startsWith("\xFF\xFE");
    if (!little && !bytes.startsWith("\xFE\xFF"))
        return std::nullopt;
    QString text;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const uchar first = uchar(bytes.at(i)), second = uchar(bytes.at(i + 1));
        text += QChar(little ? char16_t(first | second << 8) : char16_t(first << 8 | second));
    }
    if (bytes.size() % 2)
        text += QChar::ReplacementCharacter;
    // Surrogates that make no pair are no characters.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// UTF-16 is decoded by its mark. Otherwise a leading UTF-8 byte-order mark is dropped; a valid
// UTF-8 file comes back byte for byte; in any other file each line that is valid UTF-8 on its
// own comes back as that UTF-8; every CR and LF byte is still a CR or LF character (code page 932
// has neither as a trail byte). A text holding a NUL, in any encoding, is no playlist's text.
std::optional<QString> checkDecoding(const QByteArray& bytes) {
    const std::optional<QString> decoded = m3u::DecodeText(bytes);
    if (const std::optional<QString> utf16 = asUtf16(bytes)) {
        if (utf16->contains(QChar(0)))
            check(!decoded, "UTF-16 holding a NUL was taken as text");
        else
            check(decoded && *decoded == *utf16, "UTF-16 was not read as UTF-16");
        return decoded;
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (body.contains('\0')) {
        check(!decoded, "a text holding a NUL was taken as text");
        return decoded;
    }
    check(bool(decoded), "a text without a NUL was refused");
    const QString& text = *decoded;
    QStringDecoder strict(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString asUtf8 = strict(body);
    if (!strict.hasError()) {
        check(text == asUtf8, "valid UTF-8 was not read as UTF-8");
        check(text.toUtf8() == body, "valid UTF-8 did not come back byte for byte");
    }
    check(body.isEmpty() == text.isEmpty(), "decoding lost the whole file or made text of nothing");
    check(body.count('\r') == text.count(QLatin1Char('\r')), "decoding lost or made a CR");
    check(body.count('\n') == text.count(QLatin1Char('\n')), "decoding lost or made an LF");
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    const QStringList textLines = text.split(lineEnd);
    QList<QByteArray> byteLines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body.at(i) == '\r' || body.at(i) == '\n') {
            byteLines.append(body.mid(start, i - start));
            start = i + 1;
        }
    }
    check(textLines.size() == byteLines.size(), "decoding changed the number of lines");
    for (qsizetype i = 0; i < byteLines.size(); ++i) {
        QStringDecoder lineDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                               QStringConverter::Flag::ConvertInitialBom);
        const QString line = lineDecoder(byteLines.at(i));
        if (!lineDecoder.hasError())
            check(textLines.at(i) == line, "a valid UTF-8 line was not read as UTF-8");
    }
    return decoded;
}

// ---- 2. line reading -------------------------------------------------------------------------

void checkReading(platform::FileChannel& channel, const QString& path, const std::optional<QString>& text) {
    check(!channel.IsOpen(), "channel open at the start of an input");
    if (!text) {
        check(!channel.OpenForInput(path, m3u::DecodeText), "a file that is no playlist's text opened");
        check(!channel.IsOpen(), "a refused open left the channel open");
        return;
    }
    check(channel.OpenForInput(path, m3u::DecodeText), "a regular readable file did not open");
    check(!channel.OpenForInput(path, m3u::DecodeText), "opening an open channel succeeded");
    const QStringList expected = splitLines(*text);
    QStringList lines;
    QStringView line;
    while (!channel.Eof()) {
        check(channel.LineInput(line), "LineInput failed before the end of the file");
        lines.append(line.toString());
    }
    check(!channel.LineInput(line), "LineInput read past the end of the file");
    check(lines == expected, "the channel's lines differ from the file's lines");
    check(channel.Close(), "closing an input failed");
    check(!channel.IsOpen(), "channel open after Close");
}

// ---- 3. the whole drop -----------------------------------------------------------------------

struct Expected {
    QStringList entries;
    bool invalidFileMessage = false;
};

// The lines of a playlist's text; nothing when it is no playlist's text.
std::optional<QStringList> linesOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return splitLines(*text);
}

// What the drop of a playlist whose lines are `counted` in the counting pass and `read` in the
// reading pass (nothing: the pass's open finds no playlist's text) leaves in an empty list.
Expected expectedDrop(const QString& path, const std::optional<QStringList>& countedLines,
                      const std::optional<QStringList>& readLines, bool m3uListed) {
    Expected e;
    if (!countedLines) {
        e.invalidFileMessage = true; // the counting pass cannot open it
        return e;
    }
    const QStringList& counted = *countedLines;
    if (counted.size() > kMaxListEntries) {
        e.invalidFileMessage = true; // the line count overflows before anything is appended
        return e;
    }
    if (!readLines || readLines->isEmpty()) {
        e.invalidFileMessage = true; // no text to read, or the first read goes past its end
        return e;
    }
    const QStringList& read = *readLines;
    Escapes escapes =
        platform::TrimSpaces(read.first()).startsWith(QLatin1String("#EXTM3U"), Qt::CaseInsensitive)
            ? Escapes::Undecided
            : Escapes::Kept;
    for (const QString& line : read) {
        if (isComment(line))
            continue;
        QString entry;
        if (entryFor(path, line, escapes, entry))
            e.entries.append(entry);
        if (counted.isEmpty()) { // changed between the passes: no share of 0 lines can be shown
            e.invalidFileMessage = true;
            return e;
        }
    }
    if (m3uListed && m3u::IsPlaylistExtension(path.mid(path.lastIndexOf(QLatin1Char('.')) + 1)))
        e.entries.append(path);
    return e;
}

void checkDrop(World& w, const QString& path, const std::optional<QStringList>& counted,
               const std::optional<QStringList>& read, bool m3uListed) {
    Main& main = *w.main;
    ListBox& list = *main.List1;
    list.Clear();
    w.desktop.messages.clear();
    main.List1_OLEDragDrop({path});

    const Expected e = expectedDrop(path, counted, read, m3uListed);
    QStringList entries;
    for (int i = 0; i < list.ListCount(); ++i)
        entries.append(list.List(i));
    check(entries.size() <= kMaxListEntries, "the list holds more than 32767 entries");
    check(entries == e.entries, "the list differs from the playlist's entries");
    for (int i = 0; i < list.ListCount(); ++i)
        check(list.Selected(i), "an appended entry is not selected");
    const QString invalid = texts::kInvalidFileTitle + QLatin1Char('|') + texts::kInvalidFileMessage;
    check(w.desktop.messages == (e.invalidFileMessage ? QStringList{invalid} : QStringList{}),
          "the drop showed the wrong messages");
    check(w.desktop.ends == 0, "a drop ended the program");
    check(main.Shared().ListModified == kTrue, "a drop did not mark the list as modified");
    check(!main.isHidden(), "the main window stayed hidden after the drop");
    check(main.List1->isEnabled() && main.Save_playlist->isEnabled(), "the drop left the controls disabled");
    check(!main.Shared().channel1.IsOpen(), "the drop left file channel 1 open");
    auto* progress = dynamic_cast<ProgressWindowHost*>(&main.Progress());
    check(progress && !progress->Window(), "the drop left the progress window loaded");
}

// ---- 4. save and re-import -------------------------------------------------------------------

// The list saved and the saved file dropped again gives back its entries (spaces at the ends of
// an entry are lost: every line is trimmed when it is read).
void checkSaveAndReimport(World& w) {
    Main& main = *w.main;
    ListBox& list = *main.List1;
    if (list.ListCount() == 0)
        return;
    QStringList expected;
    for (int i = 0; i < list.ListCount(); ++i)
        expected.append(platform::TrimSpaces(list.List(i)));
    // A first entry that begins with U+FEFF would be written as a byte-order mark, which reading
    // removes: only an absolute form such as "\uFEFF:\\x" from a playlist line gives one.
    if (expected.first().startsWith(QChar(0xFEFF)))
        return;
    const QString saved = w.folder + QStringLiteral("/saved.m3u");
    WriteFailure failure;
    check(WritePlaylistFile(main.Shared().channel1, list.Model(), saved, failure),
          "the list could not be saved");
    main.Shared().settings.write(QStringLiteral("ExText"), QStringLiteral("mp3 "));
    list.Clear();
    w.desktop.messages.clear();
    main.List1_OLEDragDrop({saved});
    QStringList entries;
    for (int i = 0; i < list.ListCount(); ++i)
        entries.append(list.List(i));
    check(w.desktop.messages.isEmpty(), "re-importing a saved list showed a message");
    check(entries == expected, "a saved list read back differs from the list");
}

void setUp(World& w) {
    QByteArray base = qgetenv("LYSTREL_FUZZ_DIR");
    if (base.isEmpty())
        base = QDir(QStringLiteral("/dev/shm")).exists() ? QByteArray("/dev/shm")
                                                         : QDir::tempPath().toLocal8Bit();
    w.folder = QDir(QFile::decodeName(base))
                   .filePath(QStringLiteral("lystrel-fuzz-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(w.folder + QStringLiteral("/dir.with.dots"));
    w.playlistPaths = {w.folder + QStringLiteral("/a.m3u"), w.folder + QStringLiteral("/mix.m3u"),
                       w.folder + QStringLiteral("/dir.with.dots/long name of a list.m3u"),
                       w.folder + QStringLiteral("/dir.with.dots/音楽 リスト.m3u"),
                       w.folder + QStringLiteral("/dir.with.dots/vlc.m3u8")};

    // A private home, runtime folder (the single-instance lock) and settings file.
    for (const char* name : {"home", "runtime"}) {
        const QString dir = w.folder + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    qputenv("HOME", QFile::encodeName(w.folder + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(w.folder + QStringLiteral("/home")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(w.folder + QStringLiteral("/runtime")));
    qputenv("QT_QPA_PLATFORM", "offscreen");

    w.app = std::make_unique<QApplication>(g_argc, g_argv);
    platform::setDesktop(&w.desktop);
    w.main = std::make_unique<Main>();
    w.main->Shared().settings.useFile(w.folder + QStringLiteral("/settings.ini"));
    w.main->Form_Load();
    check(w.desktop.ends == 0, "start-up ended the program");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_world = new World; // lives as long as the process: libFuzzer ends with exit()
    // Registered first, so it runs last, after the single-instance lock has let go of its file.
    std::atexit([] { QDir(g_world->folder).removeRecursively(); });
    setUp(*g_world);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = *g_world;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> text = checkDecoding(bytes);
    const QString& path = w.playlistPaths.at(int(size % size_t(w.playlistPaths.size())));
    if (!writeFile(path, bytes.constData(), bytes.size()))
        fail("cannot write the input file");
    checkReading(w.main->Shared().channel1, path, text);

    const bool m3uListed = (size % 3 == 2);
    w.main->Shared().settings.write(QStringLiteral("ExText"),
                                    m3uListed ? QStringLiteral("mp3 m3u m3u8 ") : QStringLiteral("mp3 wav "));
    const bool changes = (size % 5 == 4);
    if (!changes) {
        const std::optional<QStringList> lines = linesOf(text);
        checkDrop(w, path, lines, lines, m3uListed);
        checkSaveAndReimport(w);
        return 0;
    }
    // The first half is counted; the first pumped event of the counting pass, after the file
    // was read in whole, puts the second half in its place for the reading pass.
    const QByteArray first = bytes.left(bytes.size() / 2);
    const QByteArray second = bytes.mid(bytes.size() / 2);
    if (!writeFile(path, first.constData(), first.size()))
        fail("cannot write the input file");
    QTimer::singleShot(0, [path, second] {
        if (!writeFile(path, second.constData(), second.size()))
            fail("cannot write the input file");
    });
    checkDrop(w, path, linesOf(m3u::DecodeText(first)), linesOf(m3u::DecodeText(second)), m3uListed);
    checkSaveAndReimport(w);
    return 0;
}
