// Drawing the stored appearance: colour values, Japanese font substitutions, Qt's translation.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QtGlobal>
#include <utility>

class QCoreApplication;

namespace platform {

// A stored colour value: 0x800000nn with nn <= 30 is system colour nn; any other value is a
// Windows colour reference with red in the low byte.
bool IsSystemColour(qint32 value);
QColor ResolveColour(qint32 value);
// The reverse, for a colour picked in a dialog: a plain colour reference.
qint32 ColourReference(const QColor& colour);

// How a control looks, as stored: the font as requested by name, size, bold and italic, and the
// text and background colours as stored colour values.
struct Appearance {
    QString fontName;
    float fontSize = 0.0f; // points
    bool bold = false;
    bool italic = false;
    qint32 foreColor = 0;
    qint32 backColor = 0;

    // `base` with the requested font: the installed family for the name (kept from `base` when
    // the name is empty), the size (kept when not above 0), bold and italic.
    QFont FontFrom(const QFont& base) const;
};

// A control's appearance properties under the names the windows and the settings use; the
// control is told which part changed and applies it.
class AppearanceProperties {
  public:
    virtual ~AppearanceProperties() = default;

    QString FontName() const { return appearance_.fontName; }
    float FontSize() const { return appearance_.fontSize; }
    bool FontBold() const { return appearance_.bold; }
    bool FontItalic() const { return appearance_.italic; }
    qint32 ForeColor() const { return appearance_.foreColor; }
    qint32 BackColor() const { return appearance_.backColor; }
    void SetFontName(const QString& name);
    void SetFontSize(float size);
    void SetFontBold(bool bold);
    void SetFontItalic(bool italic);
    void SetForeColor(qint32 colour);
    void SetBackColor(qint32 colour);

  protected:
    enum class Changed { Font, ForeColor, BackColor };
    explicit AppearanceProperties(Appearance initial) : appearance_(std::move(initial)) {}
    const Appearance& appearance() const { return appearance_; }
    virtual void appearanceChanged(Changed part) = 0;

  private:
    Appearance appearance_;
};

// Maps the Windows font names the settings hold to fonts that Debian ships.
void InstallFontSubstitutions();
// The family to give a font that is asked for by `name`: the name itself when such a font is
// installed, else the first installed of its substitutions, else the name (left to the font
// matching). Qt would find the same font from the name, but only after missing it and looking up
// fallbacks for every script it draws, which costs milliseconds per font at start-up.
QString InstalledFontFamily(const QString& name);

// Loads Qt's own Japanese translation, so standard buttons and Qt's dialogs speak Japanese.
void InstallQtJapaneseTranslation(QCoreApplication& app);

} // namespace platform
