// The font and colour pickers of the real desktop.
#include "platform/widgets/qt_desktop.h"

#include "platform/appearance.h"
#include "platform/widgets/font_picker_dialog.h"

#include <QColorDialog>

namespace platform {

bool QtDesktop::pickFont(QWidget* owner, FontChoice& choice) {
    FontPickerDialog dialog(choice, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    return true;
}

bool QtDesktop::pickColour(QWidget* owner, qint32& colour) {
    const QColor preset = ResolveColour(colour);
    QColorDialog dialog(preset, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor picked = dialog.selectedColor();
    if (!picked.isValid())
        return false;
    // Confirmed unchanged, a system colour stays the system colour it was.
    if (picked.rgb() != preset.rgb())
        colour = ColourReference(picked);
    return true;
}

} // namespace platform
