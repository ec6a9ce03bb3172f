#include "core/store/store.h"

#include "platform/settings_backend.h"

#include <charconv>
#include <cmath>
#include <string>

namespace settings {

namespace {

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

qint32 Read(platform::SettingsBackend& store, const ColourKey& k) {
    return ColourFromText(store.read(textOf(k.name), ColourText(k.fallback)), k.fallback);
}
float Read(platform::SettingsBackend& store, const SizeKey& k) {
    return SizeFromText(store.read(textOf(k.name), SizeText(k.fallback)), k.fallback);
}
bool Read(platform::SettingsBackend& store, const TruthKey& k) {
    return TruthFromText(store.read(textOf(k.name), TruthText(k.fallback)), k.fallback);
}
QString Read(platform::SettingsBackend& store, const TextKey& k) {
    return store.read(textOf(k.name), textOf(k.fallback));
}

int Read(platform::SettingsBackend& store, const IntegerKey& k) {
    double number = 0.0;
    int value = 0;
    if (NumberFromText(store.read(textOf(k.name), IntegerText(k.fallback)), number) &&
        roundToInt16(number, value))
        return value;
    return k.fallback;
}

double ReadAsDouble(platform::SettingsBackend& store, const IntegerKey& k) {
    double number = 0.0;
    if (NumberFromText(store.read(textOf(k.name), IntegerText(k.fallback)), number))
        return number;
    return double(k.fallback);
}

void Write(platform::SettingsBackend& store, const ColourKey& k, qint32 value) {
    store.write(textOf(k.name), ColourText(value));
}
void Write(platform::SettingsBackend& store, const SizeKey& k, float value) {
    store.write(textOf(k.name), SizeText(value));
}
void Write(platform::SettingsBackend& store, const TruthKey& k, bool value) {
    store.write(textOf(k.name), TruthText(value));
}
void Write(platform::SettingsBackend& store, const TextKey& k, const QString& value) {
    store.write(textOf(k.name), value);
}
void Write(platform::SettingsBackend& store, const IntegerKey& k, int value) {
    store.write(textOf(k.name), IntegerText(value));
}

} // namespace settings
