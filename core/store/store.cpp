#include "core/store/store.h"

#include "platform/settings_backend.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace settings {

namespace {

platform::SettingsBackend& backend() {
    return platform::SettingsBackend::instance();
}

// A key's name and its reader's default as the backend takes them, made once per key: a drop
// reads the extension list once per dropped path. The keys are the table's constants, so an
// entry is found by the addresses of their texts (and checked against the texts themselves).
struct KeyTexts {
    const char* name = nullptr;
    const void* fallbackId = nullptr;
    qint64 fallbackBits = 0;
    QString nameText;
    QString fallbackText;
};

template <class MakeFallback>
const KeyTexts& textsOf(const char* name, const void* fallbackId, qint64 fallbackBits,
                        MakeFallback makeFallback) {
    static std::vector<std::unique_ptr<KeyTexts>> known; // one per key of the table
    for (const auto& texts : known)
        if (texts->name == name && texts->fallbackId == fallbackId && texts->fallbackBits == fallbackBits &&
            texts->nameText == QLatin1StringView(name))
            return *texts;
    auto texts = std::make_unique<KeyTexts>();
    texts->name = name;
    texts->fallbackId = fallbackId;
    texts->fallbackBits = fallbackBits;
    texts->nameText = QString::fromLatin1(name);
    texts->fallbackText = makeFallback();
    known.push_back(std::move(texts));
    return *known.back();
}

const QString& keyName(const char* name) {
    return textsOf(name, nullptr, 0, [] { return QString(); }).nameText;
}

// Reads a key's text, its default's text made once.
template <class Key, class MakeFallback>
QString readText(const Key& k, qint64 fallbackBits, MakeFallback makeFallback) {
    const KeyTexts& texts = textsOf(k.name, &k, fallbackBits, makeFallback);
    return backend().read(texts.nameText, texts.fallbackText);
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
    return ColourFromText(readText(k, k.fallback, [&] { return ColourText(k.fallback); }), k.fallback);
}
float Read(const SizeKey& k) {
    qint32 bits = 0;
    std::memcpy(&bits, &k.fallback, sizeof bits);
    return SizeFromText(readText(k, bits, [&] { return SizeText(k.fallback); }), k.fallback);
}
bool Read(const TruthKey& k) {
    return TruthFromText(readText(k, k.fallback, [&] { return TruthText(k.fallback); }), k.fallback);
}
QString Read(const TextKey& k) {
    // A drop reads the extension list once per dropped path. While the backend says that no
    // read can have changed since the last one, the last read of this very key answers. The
    // keys are the table's constants, so a key is known by its address and its texts'.
    struct LastRead {
        const TextKey* key = nullptr;
        const char* name = nullptr;
        const char16_t* fallback = nullptr;
        quint64 stamp = 0;
        QString text;
    };
    static LastRead last;
    if (last.stamp != 0 && last.stamp == backend().steadyStamp() && last.key == &k && last.name == k.name &&
        last.fallback == k.fallback)
        return last.text;
    // The default's text is checked against the key's own: an entry is never another key's.
    const KeyTexts& texts = textsOf(k.name, &k, 0, [&] { return QString::fromUtf16(k.fallback); });
    if (texts.fallbackText != QStringView(k.fallback))
        return backend().read(texts.nameText, QString::fromUtf16(k.fallback));
    QString text = backend().read(texts.nameText, texts.fallbackText);
    last = LastRead{&k, k.name, k.fallback, backend().steadyStamp(), text};
    return text;
}

int Read(const IntegerKey& k) {
    double number = 0.0;
    int value = 0;
    if (NumberFromText(readText(k, k.fallback, [&] { return IntegerText(k.fallback); }), number) &&
        roundToInt16(number, value))
        return value;
    return k.fallback;
}

double ReadAsDouble(const IntegerKey& k) {
    double number = 0.0;
    if (NumberFromText(readText(k, k.fallback, [&] { return IntegerText(k.fallback); }), number))
        return number;
    return double(k.fallback);
}

void Write(const ColourKey& k, qint32 value) {
    backend().write(keyName(k.name), ColourText(value));
}
void Write(const SizeKey& k, float value) {
    backend().write(keyName(k.name), SizeText(value));
}
void Write(const TruthKey& k, bool value) {
    backend().write(keyName(k.name), TruthText(value));
}
void Write(const TextKey& k, const QString& value) {
    backend().write(keyName(k.name), value);
}
void Write(const IntegerKey& k, int value) {
    backend().write(keyName(k.name), IntegerText(value));
}

} // namespace settings
