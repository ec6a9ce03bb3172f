#include "core/store/store.h"

#include "platform/settings_backend.h"

#include <charconv>
#include <cmath>
#include <string>

namespace settings {

namespace {

platform::SettingsBackend& backend() {
    return platform::SettingsBackend::instance();
}

// A key's name or a default text as the backend takes it: the table's own characters, not a
// copy. A drop reads the extension list once per dropped path, which the backend answers from the
// file's texts in memory while its watcher reports no change; a copy of the name and of the
// default at every read made that read several times as long (benchmark, store_read).
QString textOf(QStringView text) {
    return QString::fromRawData(text.data(), text.size());
}

// Banker's rounding, as the original platform's integer conversion rounds.
bool roundToInt16(double value, int& out) {
    if (!std::isfinite(value))
        return false;
    const double rounded = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    if (rounded < -32768.0 || rounded > 32767.0)
        return false;
    out = int(rounded);
    return true;
}

} // namespace

QString ColourText(qint32 colour) {
    return QString::number(colour);
}

qint32 ColourFromText(const QString& text, qint32 fallback) {
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

QString SizeText(float size) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

float SizeFromText(const QString& text, float fallback) {
    const std::string bytes = text.toStdString();
    float value = 0.0f;
    const char* first = bytes.data();
    const char* last = bytes.data() + bytes.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last || bytes.empty())
        return fallback;
    if (!std::isfinite(value) || value <= 0.0f || value > 1638.0f)
        return fallback;
    return value;
}

QString TruthText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool NumberFromText(const QString& text, double& out) {
    const std::string bytes = text.toStdString();
    if (bytes.empty())
        return false;
    const char* first = bytes.data();
    const char* last = bytes.data() + bytes.size();
    if (*first == '+') // from_chars takes no plus sign; the original conversion did
        ++first;
    const auto result = std::from_chars(first, last, out);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(out);
}

bool TruthFromText(const QString& text, bool fallback) {
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double number = 0.0;
    if (NumberFromText(text, number))
        return number != 0.0;
    return fallback;
}

QString IntegerText(int value) {
    return QString::number(value);
}

qint32 Read(const ColourKey& k) {
    return ColourFromText(backend().read(textOf(k.name), ColourText(k.fallback)), k.fallback);
}
float Read(const SizeKey& k) {
    return SizeFromText(backend().read(textOf(k.name), SizeText(k.fallback)), k.fallback);
}
bool Read(const TruthKey& k) {
    return TruthFromText(backend().read(textOf(k.name), TruthText(k.fallback)), k.fallback);
}
QString Read(const TextKey& k) {
    return backend().read(textOf(k.name), textOf(k.fallback));
}

int Read(const IntegerKey& k) {
    double number = 0.0;
    int value = 0;
    if (NumberFromText(backend().read(textOf(k.name), IntegerText(k.fallback)), number) &&
        roundToInt16(number, value))
        return value;
    return k.fallback;
}

double ReadAsDouble(const IntegerKey& k) {
    double number = 0.0;
    if (NumberFromText(backend().read(textOf(k.name), IntegerText(k.fallback)), number))
        return number;
    return double(k.fallback);
}

void Write(const ColourKey& k, qint32 value) {
    backend().write(textOf(k.name), ColourText(value));
}
void Write(const SizeKey& k, float value) {
    backend().write(textOf(k.name), SizeText(value));
}
void Write(const TruthKey& k, bool value) {
    backend().write(textOf(k.name), TruthText(value));
}
void Write(const TextKey& k, const QString& value) {
    backend().write(textOf(k.name), value);
}
void Write(const IntegerKey& k, int value) {
    backend().write(textOf(k.name), IntegerText(value));
}

} // namespace settings
