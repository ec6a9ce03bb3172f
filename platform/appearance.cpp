#include "platform/appearance.h"

#include "resources/texts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {
// The classic Windows defaults for the system colour indexes 0 to 30, as RGB.
constexpr quint32 kSystemColours[31] = {
    0xD4D0C8, // 0 scroll bar
    0x3A6EA5, // 1 desktop
    0x0A246A, // 2 active caption
    0x808080, // 3 inactive caption
    0xD4D0C8, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xD4D0C8, // 10 active border
    0xD4D0C8, // 11 inactive border
    0x808080, // 12 application workspace
    0x0A246A, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xD4D0C8, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xD4D0C8, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x404040, // 21 3D dark shadow
    0xD4D0C8, // 22 3D light
    0x000000, // 23 tooltip text
    0xFFFFE1, // 24 tooltip background
    0xB5B5B5, // 25 unused
    0x000080, // 26 hot-tracked item
    0xA6CAF0, // 27 active caption gradient
    0xC0C0C0, // 28 inactive caption gradient
    0x316AC5, // 29 menu highlight
    0xD4D0C8, // 30 menu bar
};
} // namespace

bool IsSystemColour(qint32 value) {
    const quint32 v = static_cast<quint32>(value);
    return (v & 0xFFFFFF00u) == 0x80000000u && (v & 0xFFu) <= 30u;
}

QColor ResolveColour(qint32 value) {
    const quint32 v = static_cast<quint32>(value);
    if (IsSystemColour(value))
        return QColor::fromRgb(kSystemColours[v & 0xFFu]);
    return QColor(int(v & 0xFFu), int((v >> 8) & 0xFFu), int((v >> 16) & 0xFFu));
}

qint32 ColourReference(const QColor& colour) {
    const quint32 v = quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
    return static_cast<qint32>(v);
}

QFont Appearance::FontFrom(const QFont& base) const {
    QFont f = base;
    if (!fontName.isEmpty())
        f.setFamily(InstalledFontFamily(fontName));
    if (fontSize > 0.0f)
        f.setPointSizeF(double(fontSize));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void AppearanceProperties::SetFontName(const QString& name) {
    appearance_.fontName = name;
    appearanceChanged(Changed::Font);
}
void AppearanceProperties::SetFontSize(float size) {
    appearance_.fontSize = size;
    appearanceChanged(Changed::Font);
}
void AppearanceProperties::SetFontBold(bool bold) {
    appearance_.bold = bold;
    appearanceChanged(Changed::Font);
}
void AppearanceProperties::SetFontItalic(bool italic) {
    appearance_.italic = italic;
    appearanceChanged(Changed::Font);
}
void AppearanceProperties::SetForeColor(qint32 colour) {
    appearance_.foreColor = colour;
    appearanceChanged(Changed::ForeColor);
}
void AppearanceProperties::SetBackColor(qint32 colour) {
    appearance_.backColor = colour;
    appearanceChanged(Changed::BackColor);
}

void InstallFontSubstitutions() {
    QFont::insertSubstitutions(QString::fromUtf16(texts::kPGothicFont),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(QString::fromUtf16(texts::kMaruGothicFont),
                               {QStringLiteral("MotoyaLMaru"), QStringLiteral("IPAPGothic")});
}

QString InstalledFontFamily(const QString& name) {
    // Looked up once per name until the application's fonts change.
    static QHash<QString, QString> resolved;
    static bool watching = false;
    if (!watching && qGuiApp) {
        watching = true;
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { resolved.clear(); });
        QObject::connect(qGuiApp, &QObject::destroyed, [] {
            resolved.clear();
            watching = false;
        });
    }
    const auto known = resolved.constFind(name);
    if (known != resolved.cend())
        return *known;
    QString family = name;
    if (!name.isEmpty() && !QFontDatabase::hasFamily(name)) {
        const QStringList substitutes = QFont::substitutes(name);
        for (const QString& substitute : substitutes) {
            if (QFontDatabase::hasFamily(substitute)) {
                family = substitute;
                break;
            }
        }
    }
    if (qGuiApp)
        resolved.insert(name, family);
    return family;
}

void InstallQtJapaneseTranslation(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace platform
