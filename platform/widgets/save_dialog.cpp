// The save dialog: Qt's file dialog in save mode, owned by the main window.
#include "platform/widgets/qt_desktop.h"

#include <QFileDialog>
#include <QStringList>

namespace platform {

std::optional<QString> QtDesktop::saveFileName(QWidget* owner, const QString& filter,
                                               const QString& proposedName) {
    // No folder and no title of our own: the dialog opens where the platform's dialog opens and
    // names itself. It never changes the process's current directory, so the send file stays
    // where it was.
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // No default suffix: a name typed without an extension comes back as typed, and the caller
    // applies its own extension rule.
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace platform
