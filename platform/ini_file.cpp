// The INI grammar of QSettings, read and written. Reading follows what QSettings' INI reader does
// with a file (its logical lines, sections, key and value escapes, lists and typed values), so
// that the store reads every file as QSettings would; tst_ini_file holds the two side by side.
#include "platform/ini_file.h"
#include "platform/text_ops.h"

#include <QList>
#include <QStringDecoder>
#include <QStringList>

namespace platform::ini {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One logical line of an INI text, found as QSettings' reader finds it: leading blanks and empty
// lines skipped, comment lines (";" first) skipped, a quoted text or a backslash may carry the
// line over a line end, and a ";" outside quotes ends it. equals: the first "=" outside quotes.
bool nextLine(const QByteArray& data, qsizetype& pos, qsizetype& start, qsizetype& length,
              qsizetype& equals) {
    const qsizetype size = data.size();
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < size && isSpace(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char ch = data.at(i++);
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == start + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && isSpace(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    return length > 0;
}

// A key or section name as QSettings reads it: UTF-8, "\" for "/", "%XX" and "%UXXXX" escapes.
void appendUnescapedKey(const QByteArray& key, QString& result) {
    const QString decoded = QString::fromUtf8(key);
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded.at(i);
        if (ch == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (ch != u'%' || i == size - 1) {
            result += ch;
            ++i;
            continue;
        }
        const qsizetype first = decoded.at(i + 1) == u'U' ? i + 2 : i + 1;
        const qsizetype digits = first == i + 2 ? 4 : 2;
        bool ok = false;
        const ushort code =
            first + digits <= size ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
}

// The section a "[…]" line starts, as QSettings names it: "Name/", or "" for [General].
QString sectionOf(const QByteArray& line) {
    qsizetype close = line.indexOf(']');
    if (close < 0)
        close = line.size();
    const QByteArray name = line.mid(1, close - 1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    QString section;
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        section = QString::fromLatin1(name.mid(1));
    else
        appendUnescapedKey(name, section);
    return section + u'/';
}

void chopTrailingBlanks(QString& text, qsizetype limit) {
    qsizetype n = text.size();
    while (n > limit && (text.at(n - 1) == u' ' || text.at(n - 1) == u'\t'))
        --n;
    text.truncate(n);
}

// A value's bytes as QSettings reads them: blanks before each item skipped, quotes, backslash
// escapes (C's, "\x" hex and octal ones, a line carried over), and commas outside quotes that
// make it a list. Returns whether it is a list (then `items`, else `text`).
bool unescapedValue(const QByteArray& value, QString& text, QStringList& items) {
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false; // the current item had quotes: its trailing blanks are its own
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    const qsizetype size = value.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < size && (value.at(i) == ' ' || value.at(i) == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;
    while (i < size) {
        const char ch = value.at(i);
        if (ch == '\\') {
            if (++i >= size) {
                chopLimit = text.size(); // as QSettings: a backslash at the end keeps the blanks
                break;
            }
            const char code = value.at(i++);
            static const char kSimple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                              {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                              {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool simple = false;
            for (const auto& escape : kSimple) {
                if (code == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    simple = true;
                    break;
                }
            }
            if (simple) {
                chopLimit = text.size();
                continue;
            }
            if (code == 'x' || (code >= '0' && code <= '7')) {
                // As QSettings reads them: every digit that follows belongs to the escape.
                const int base = code == 'x' ? 16 : 8;
                if (base == 16 && (i >= size || HexDigitValue(static_cast<unsigned char>(value.at(i))) < 0)) {
                    chopLimit = text.size();
                    continue; // "\x" without a digit stands for nothing
                }
                char16_t escaped = base == 16 ? 0 : char16_t(code - '0');
                while (i < size) {
                    const int digit =
                        base == 16 ? HexDigitValue(static_cast<unsigned char>(value.at(i)))
                                   : (value.at(i) >= '0' && value.at(i) <= '7' ? value.at(i) - '0' : -1);
                    if (digit < 0)
                        break;
                    escaped = char16_t(escaped * base + digit);
                    ++i;
                }
                text += QChar(escaped);
                chopLimit = text.size();
                continue;
            }
            if ((code == '\n' || code == '\r') && i < size) {
                const char next = value.at(i);
                if ((next == '\n' || next == '\r') && next != code)
                    ++i;
            }
            chopLimit = text.size(); // a line carried over, or an unknown escape: nothing
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            isList = true;
            items.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            qsizetype j = i + 1;
            while (j < size && value.at(j) != '\\' && value.at(j) != '"' && value.at(j) != ',')
                ++j;
            text += fromUtf8(QByteArrayView(value).sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        chopTrailingBlanks(text, chopLimit);
    if (isList)
        items.append(text);
    return isList;
}

// How many arguments QSettings finds in "@Rect(…)" and the like: each blank and ")" after the
// "(" ends one.
qsizetype argumentCount(const QString& typed) {
    const QStringView arguments = QStringView(typed).sliced(typed.indexOf(u'(') + 1);
    return arguments.count(u' ') + arguments.count(u')');
}

// The text QSettings hands back for `text` read from a file, or false where it hands back no text.
bool textOf(const QString& text, QString& out) {
    out = text;
    if (!text.startsWith(u'@'))
        return true;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray("))) {
            out = QString::fromUtf8(QStringView(text).sliced(11).chopped(1).toLatin1());
            return true;
        }
        if (text.startsWith(QLatin1String("@String("))) {
            out = text.sliced(8).chopped(1);
            return true;
        }
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime(")))
            return false;
        if ((text.startsWith(QLatin1String("@Rect(")) && argumentCount(text) == 4) ||
            (text.startsWith(QLatin1String("@Size(")) && argumentCount(text) == 2) ||
            (text.startsWith(QLatin1String("@Point(")) && argumentCount(text) == 2) ||
            text == QLatin1String("@Invalid()"))
            return false;
    }
    if (text.startsWith(QLatin1String("@@")))
        out = text.mid(1);
    return true;
}

// The text of a value's bytes, as the store reads it; false where it is no text.
bool valueText(const QByteArray& value, QString& out) {
    QString text;
    QStringList items;
    if (!unescapedValue(value, text, items))
        return textOf(text, out);
    for (QString& item : items) {
        if (!item.startsWith(u'@'))
            continue;
        if (!item.startsWith(QLatin1String("@@")))
            return false; // a list of typed values
        item.remove(0, 1);
    }
    out = items.join(QStringLiteral(", "));
    return true;
}

// A key's line in the text: where it is, and whether it is in the section itself (the others are
// [General]'s, "Section\Key").
struct KeyLine {
    QString key;
    qsizetype start = 0, length = 0, equals = 0;
    bool inSection = false;
};

// Every line of `ini` that gives a key of `section` its value, in the order QSettings takes them
// (the later one counts): [General]'s "Section\Key" lines, then the section's own, each in the
// order of the file. `sectionEnd`: the end of the last line of the section's last part.
QList<KeyLine> keyLinesOf(const QByteArray& ini, const QString& section, qsizetype* sectionEnd = nullptr) {
    const QString prefix = section + u'/';
    QList<KeyLine> general, own;
    QString current; // "" for [General], which the text starts in
    qsizetype pos = ini.startsWith("\xef\xbb\xbf") ? 3 : 0, start = 0, length = 0, equals = -1;
    while (nextLine(ini, pos, start, length, equals)) {
        if (ini.at(start) == '[') {
            current = sectionOf(ini.mid(start, length));
            if (current == prefix && sectionEnd)
                *sectionEnd = start + length;
            continue;
        }
        if (current == prefix && sectionEnd)
            *sectionEnd = start + length;
        if (equals < 0 || (current != prefix && !current.isEmpty()))
            continue;
        QString key = current;
        appendUnescapedKey(ini.mid(start, equals - start).trimmed(), key);
        // The section's own keys: "Sub\\Key" is a key of section "Propaty/Sub".
        if (!key.startsWith(prefix) || key.size() == prefix.size() || key.indexOf(u'/', prefix.size()) >= 0)
            continue;
        key.remove(0, prefix.size());
        (current.isEmpty() ? general : own).append(KeyLine{key, start, length, equals, !current.isEmpty()});
    }
    return general + own;
}

} // namespace

QHash<QString, QString> SectionTexts(const QByteArray& ini, const QString& section) {
    QHash<QString, QString> texts;
    for (const KeyLine& line : keyLinesOf(ini, section)) {
        const QByteArray value = ini.mid(line.equals + 1, line.start + line.length - line.equals - 1);
        QString text;
        if (valueText(value, text))
            texts.insert(line.key, text);
        else
            texts.remove(line.key);
    }
    return texts;
}

QByteArray EscapedValue(const QString& value) {
    // QSettings marks its own typed values with "@"; a text that begins with "@" gets another.
    const QString text = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QByteArray result;
    result.reserve(text.size() * 3 / 2 + 2);
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false; // after "\x.." or "\0" a hex digit would join the escape
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            needsQuotes = true;
        const bool hexDigit =
            (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        if (escapeNextIfHexDigit && hexDigit) {
            result += "\\x" + QByteArray::number(uint(ch), 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
        case u'\0':
            result += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            result += "\\a";
            break;
        case u'\b':
            result += "\\b";
            break;
        case u'\f':
            result += "\\f";
            break;
        case u'\n':
            result += "\\n";
            break;
        case u'\r':
            result += "\\r";
            break;
        case u'\t':
            result += "\\t";
            break;
        case u'\v':
            result += "\\v";
            break;
        case u'"':
        case u'\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1F) {
                result += "\\x" + QByteArray::number(uint(ch), 16);
                escapeNextIfHexDigit = true;
            } else if (ch < 0x80) {
                result += char(ch);
            } else {
                // A surrogate pair is one character of UTF-8.
                const qsizetype length =
                    (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                        ? 2
                        : 1;
                result += text.mid(i, length).toUtf8();
                i += length - 1;
            }
        }
    }
    if (needsQuotes || (!result.isEmpty() && (result.front() == ' ' || result.back() == ' '))) {
        result.prepend('"');
        result.append('"');
    }
    return result;
}

QByteArray WithValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key,
                     const QByteArray& escapedValue) {
    qsizetype sectionEnd = -1;
    const QString wanted = QString::fromUtf8(key);
    const QList<KeyLine> lines = keyLinesOf(ini, QString::fromUtf8(section), &sectionEnd);
    // Only a line of the section itself: QSettings' value() looks for a key in its own section
    // and never in [General]'s "Section\Key" lines (its allKeys() finds those, and lets the
    // section's own line count over them).
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->key != wanted || !line->inSection)
            continue;
        // The line's key stays as it is written (an escaped name too).
        const QByteArray written = ini.mid(line->start, line->equals - line->start).trimmed();
        return ini.left(line->start) + written + '=' + escapedValue + ini.mid(line->start + line->length);
    }
    const QByteArray line = key + '=' + escapedValue;
    if (sectionEnd >= 0)
        return ini.left(sectionEnd) + '\n' + line + ini.mid(sectionEnd);
    const qsizetype from = ini.startsWith("\xef\xbb\xbf") ? 3 : 0; // a UTF-8 mark is no text
    QByteArray result = ini;
    if (!result.isEmpty() && !result.endsWith('\n') && !result.endsWith('\r'))
        result += '\n';
    if (result.size() > from)
        result += '\n';
    return result + '[' + section + "]\n" + line + '\n';
}

} // namespace platform::ini
