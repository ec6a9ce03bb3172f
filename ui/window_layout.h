// The layout tables of the windows: each control's place in twips, relative to its container,
// turned into pixels once by the platform's twips conversion; the font the windows draw in; and
// the dress of the fixed dialogs.
#pragma once

#include "platform/appearance.h"
#include "platform/program_facts.h"
#include "platform/widgets/window_rules.h"
#include "resources/texts.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QString>

namespace windowlayout {

struct Place {
    int left, top, width, height; // twips, relative to the container (a window's client area)
};

// Puts the control at its place and gives it back, so that it is made and placed in one line.
template <class Control> Control* place(Control* control, const Place& at) {
    control->setGeometry(platform::TwipsToPixelsX(at.left), platform::TwipsToPixelsY(at.top),
                         platform::TwipsToPixelsX(at.width), platform::TwipsToPixelsY(at.height));
    return control;
}

// `base` in the windows' Japanese font (the installed font that stands for it), at `points`.
inline QFont japaneseFont(QFont base, double points) {
    base.setFamily(platform::InstalledFontFamily(QString::fromUtf16(texts::kPGothicFont)));
    base.setPointSizeF(points);
    return base;
}

// A secondary window with a fixed dialog border (a close button, no minimise or maximise
// button), the program icon and the windows' font, a dialog of the main window that keeps
// itself in front of it and out of the taskbar.
inline void dressAsFixedDialog(QDialog& window, QWidget& mainWindow) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window.setWindowIcon(QApplication::windowIcon());
    window.setFont(japaneseFont(window.font(), 9.0));
    platform::KeepInFrontOf(&window, &mainWindow);
    platform::KeepOutOfTaskbar(&window);
}

} // namespace windowlayout
