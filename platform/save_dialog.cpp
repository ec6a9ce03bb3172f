// The save dialog.
#include "platform/qt_desktop.h"

namespace platform {

std::optional<QString> QtDesktop::saveFileName(QWidget*, const QString&, const QString&) {
    return std::nullopt; // filled in with the saving work
}

} // namespace platform
