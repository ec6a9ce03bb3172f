// Whole-file reads and writes and folder listings for the tests.
#include "test_files.h"

#include <QStringEncoder>

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace testfiles {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

QByteArray NumberedLines(int count, const QString& pattern, const char* end) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += pattern.arg(i).toUtf8() + end;
    return bytes;
}

QStringList InFolder(const QStringList& names, const QString& folder) {
    QStringList paths;
    for (const QString& name : names)
        paths << QString(name).replace(QStringLiteral("%D/"), folder + QLatin1Char('/'));
    return paths;
}

QStringList NamesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

bool RunningAsRoot() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

QByteArray Utf16WithMark(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

} // namespace testfiles
