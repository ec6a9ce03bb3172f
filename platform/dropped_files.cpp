// A drop's URLs as local files, with the bytes of their names looked at on POSIX.
#include "platform/dropped_files.h"
#include "platform/text_ops.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>
#include <QVariant>

#ifdef Q_OS_WIN
#include <QDir>
#endif

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// What QUrl makes of a drop's URL as a local file; false when it names none. A drop names files
// by absolute paths: a relative file URL ("file:m/a.mp3") names none.
bool localFileOfUrl(const QUrl& url, DroppedFile& file) {
    if (!url.isLocalFile())
        return false;
#ifdef Q_OS_WIN
    file = DroppedFile(url.toLocalFile());
    if (QDir::isRelativePath(file.path))
        return false;
#else
    QUrl local = url;
    if (!url.host().isEmpty()) {
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return false; // a file on another machine is no local file
        local.setHost(QString());
    }
    file = DroppedFile(local.toLocalFile());
    if (!file.path.startsWith(QLatin1Char('/')))
        return false;
    // The URL keeps the name's bytes percent-encoded where they are no UTF-8; the path as
    // text has U+FFFD in their place.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    file.bytesNotUtf8 = !bytes.isValidUtf8();
#endif
    return true;
}

#ifndef Q_OS_WIN
// The characters that stand for themselves in the path of a file URL: letters, digits and the
// path's own punctuation. A line with any other character ('?', '#', '%' without two hex
// digits, a space, a byte above 127...) is left to QUrl.
constexpr bool plainPathCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' ||
           c == ')' || c == '*' || c == '+' || c == ',' || c == ';' || c == '=' || c == ':' || c == '@' ||
           c == '/';
}

// Each byte's class, looked up once a byte: the comparisons above, made for every byte of a
// large drop, were a third of its decoding.
constexpr signed char kOtherByte = -2;
constexpr signed char kPlainByte = -1; // a hex digit's class is its value
struct ByteClasses {
    signed char plain[256];
    signed char hex[256];
    constexpr ByteClasses() : plain(), hex() {
        for (int c = 0; c < 256; ++c) {
            plain[c] = plainPathCharacter(static_cast<unsigned char>(c)) ? kPlainByte : kOtherByte;
            hex[c] = static_cast<signed char>(HexDigitValue(static_cast<unsigned char>(c)));
        }
    }
};
constexpr ByteClasses kByteClasses;

// The number of LF bytes, found a line at a time.
qsizetype lineFeeds(QByteArrayView text) {
    qsizetype count = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end) {
        const void* found = std::memchr(at, '\n', size_t(end - at));
        if (!found)
            break;
        ++count;
        at = static_cast<const char*>(found) + 1;
    }
    return count;
}

// The local file of a line "file:///..." whose path holds only plain characters and percent
// escapes whose bytes are UTF-8, decoded as QUrl decodes it; false for every other line, which
// is left to QUrl. Such lines are what file managers send, and QUrl's parsing and decoding of
// tens of thousands of them was most of the time of a large drop.
bool plainLocalFileOfLine(QByteArrayView line, QByteArray& buffer, DroppedFile& file) {
    constexpr QByteArrayView scheme("file://");
    if (!line.startsWith(scheme) || line.size() == scheme.size() || line[scheme.size()] != '/')
        return false;
    const char* in = line.data() + scheme.size();
    const char* const end = line.data() + line.size();
    buffer.resize(end - in);
    char* out = buffer.data();
    for (; in != end; ++in) {
        const char c = *in;
        if (kByteClasses.plain[static_cast<unsigned char>(c)] == kPlainByte) {
            *out++ = c;
        } else if (c == '%') {
            int high, low;
            if (end - in < 3 || (high = kByteClasses.hex[static_cast<unsigned char>(in[1])]) < 0 ||
                (low = kByteClasses.hex[static_cast<unsigned char>(in[2])]) < 0)
                return false;
            *out++ = char(high * 16 + low);
            in += 2;
        } else {
            return false;
        }
    }
    const QByteArrayView bytes(buffer.constData(), out - buffer.constData());
    if (!bytes.isValidUtf8())
        return false; // what QUrl shows for bytes that are no UTF-8 is its own
    file = DroppedFile(QString::fromUtf8(bytes));
    return true;
}

// The local files of a uri-list's text, its lines taken as QMimeData takes them: split at LF,
// each trimmed of white space, empty ones left out, a NUL at the very end ignored.
DroppedFiles localFilesOfUriList(const QByteArray& text) {
    QByteArrayView rest(text);
    if (rest.endsWith('\0'))
        rest.chop(1);
    DroppedFiles files;
    files.reserve(lineFeeds(rest) + 1);
    QByteArray buffer;
    DroppedFile file;
    while (!rest.isEmpty()) {
        qsizetype lineEnd = rest.indexOf('\n');
        if (lineEnd < 0)
            lineEnd = rest.size();
        const QByteArrayView line = rest.first(lineEnd).trimmed();
        rest = rest.sliced(lineEnd < rest.size() ? lineEnd + 1 : lineEnd);
        if (line.isEmpty())
            continue;
        if (plainLocalFileOfLine(line, buffer, file)) {
            files.append(std::move(file));
        } else if (localFileOfUrl(QUrl::fromEncoded(line.toByteArray()), file)) {
            // Bytes of the name that stand raw in the line, not percent-encoded, and are no
            // UTF-8: QUrl has put U+FFFD in their place, even in its encoded form.
            if (!line.isValidUtf8())
                file.bytesNotUtf8 = true;
            files.append(std::move(file));
        }
    }
    return files;
}

#endif

} // namespace

DroppedFiles LocalFilesOfDrop(const QMimeData* mime) {
    if (!mime)
        return {};
#ifndef Q_OS_WIN
    // A drop hands its uri-list as text, which QMimeData::urls() would split and parse into
    // URLs: asked for the text (URLs set as a list are given as their encoded text), it is
    // decoded here instead. A drag without one gives no text, and no URLs either, so
    // hasFormat() is not asked first: under X it cost a drop 0.16 ms before the transfer began
    // (e2e drop_timing, median of 12 drops of one playlist: 0.64 -> 0.48 ms to the paths).
    return localFilesOfUriList(mime->data(QStringLiteral("text/uri-list")));
#else
    DroppedFiles files;
    DroppedFile file;
    for (const QUrl& url : mime->urls()) {
        if (localFileOfUrl(url, file))
            files.append(file);
    }
    return files;
#endif
}

} // namespace platform
