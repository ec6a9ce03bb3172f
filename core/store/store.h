// The settings store: every key the program uses, with its text form and each reader's default.
// Values are text in the store; one conversion per text form reads them back, and a text that
// does not convert gives the reader's default.
#pragma once

#include "resources/texts.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace platform {
class SettingsBackend;
}

namespace settings {

// Text forms.
QString ColourText(qint32 colour); // signed decimal: 0x80000009 -> "-2147483639"
qint32 ColourFromText(const QString& text, qint32 fallback);
QString SizeText(float size);                            // shortest single-precision form: "11", "11.25"
float SizeFromText(const QString& text, float fallback); // finite, above 0, at most 1638
QString TruthText(bool value);                           // "True" / "False"
bool TruthFromText(const QString& text, bool fallback);  // True/False in any case, or a number (0 false)
QString IntegerText(int value);
// A number as a double (the whole text), or nothing.
bool NumberFromText(const QString& text, double& out);

// The keys, each with the default its reader passes.
struct ColourKey {
    QStringView name;
    qint32 fallback;
};
struct SizeKey {
    QStringView name;
    float fallback;
};
struct TruthKey {
    QStringView name;
    bool fallback;
};
struct TextKey {
    QStringView name;
    QStringView fallback;
};
struct IntegerKey {
    QStringView name;
    int fallback;
};

namespace key {
inline constexpr ColourKey ListBGColor{u"ListBGColor", qint32(0x80000009u)};
inline constexpr TextKey ListFont{u"ListFont", texts::kPGothicFont};
inline constexpr SizeKey ListFontSize{u"ListFontSize", 11.0f};
inline constexpr ColourKey ListFontColor{u"ListFontColor", qint32(0x80000007u)};
inline constexpr TruthKey ListFontBold{u"ListFontBold", false};
inline constexpr TruthKey ListFontItalic{u"ListFontItalic", false};
inline constexpr SizeKey PicFontSize{u"PicFontSize", 16.0f};
inline constexpr ColourKey PicFontColor{u"PicFontColor", qint32(0x80000007u)};
inline constexpr ColourKey PicBGColor{u"PicBGColor", qint32(0x80000009u)};
inline constexpr TextKey PicFont{u"PicFont", texts::kPGothicFont};
inline constexpr TruthKey PicFontBold{u"PicFontBold", false};
inline constexpr TruthKey PicFontItalic{u"PicFontItalic", false};
inline constexpr IntegerKey DelDir{u"DelDir", 0};
inline constexpr TruthKey FullPath{u"FullPath", true};
inline constexpr TruthKey OptionCheck2{u"OptionCheck2", false};
// The two readers of ExText pass different defaults: drops with the final space, the settings
// window without it (its OK adds the space before storing).
inline constexpr TextKey ExTextForDrop{u"ExText", u"mp3 wav wma mid midi avi mpg mpeg "};
inline constexpr TextKey ExTextForSettings{u"ExText", u"mp3 wav wma mid midi avi mpg mpeg"};
inline constexpr IntegerKey ShowFront{u"ShowFront", 0};
} // namespace key

// Each key read from and written to `store`, the shared state's settings store.
qint32 Read(platform::SettingsBackend& store, const ColourKey& k);
float Read(platform::SettingsBackend& store, const SizeKey& k);
bool Read(platform::SettingsBackend& store, const TruthKey& k);
QString Read(platform::SettingsBackend& store, const TextKey& k);
// An integer key read as a 16-bit integer (rounded as the original conversion did).
int Read(platform::SettingsBackend& store, const IntegerKey& k);
// ShowFront as ApplyShowFront reads it: a double.
double ReadAsDouble(platform::SettingsBackend& store, const IntegerKey& k);

void Write(platform::SettingsBackend& store, const ColourKey& k, qint32 value);
void Write(platform::SettingsBackend& store, const SizeKey& k, float value);
void Write(platform::SettingsBackend& store, const TruthKey& k, bool value);
void Write(platform::SettingsBackend& store, const TextKey& k, const QString& value);
void Write(platform::SettingsBackend& store, const IntegerKey& k, int value);

} // namespace settings
