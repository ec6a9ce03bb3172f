// The font and colour pickers.
#include "platform/qt_desktop.h"

namespace platform {

bool QtDesktop::pickFont(QWidget*, FontChoice&) { return false; }
bool QtDesktop::pickColour(QWidget*, qint32&) { return false; }

} // namespace platform
