// The settings file's grammar: the INI form that QSettings(QSettings::IniFormat) reads and writes,
// read and written here in one place, so that either program reads the other's file. Values are
// texts: the store keeps nothing else.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform::ini {

// The texts of the keys of `section` in `ini`, by key, as QSettings reads them: the same logical
// lines, escapes and quotes, duplicate sections and keys (the last one counts), "[General]", the
// UTF-8 mark. A value that QSettings reads as a list (a hand-edited text with commas) is its
// items joined by ", ". A value that QSettings reads as another type than a text (its
// "@Variant(…)", "@Rect(…)", "@Invalid()" and the like) is no text of ours: the key is left out,
// so that its reader takes its default.
QHash<QString, QString> SectionTexts(const QByteArray& ini, const QString& section);

// A text as QSettings writes it as an INI value (its escapes and quotes, UTF-8).
QByteArray EscapedValue(const QString& text);

// `ini` with key `key` of section `section` set to `escapedValue`: the section's line that
// QSettings takes the key's value from is replaced where the file has one, else a line is added
// to the last of the section's parts, else the section is added at the end. Everything else keeps
// its bytes.
QByteArray WithValue(const QByteArray& ini, const QByteArray& section, const QByteArray& key,
                     const QByteArray& escapedValue);

} // namespace platform::ini
