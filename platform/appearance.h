// Drawing the stored appearance: colour values, Japanese font substitutions, Qt's translation.
#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

class QCoreApplication;

namespace platform {

// A stored colour value: 0x800000nn with nn <= 30 is system colour nn; any other value is a
// Windows colour reference with red in the low byte.
bool IsSystemColour(qint32 value);
QColor ResolveColour(qint32 value);
// The reverse, for a colour picked in a dialog: a plain colour reference.
qint32 ColourReference(const QColor& colour);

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
