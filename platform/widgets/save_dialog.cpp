// The real desktop's save dialog: Qt's file dialog as the program asks for it.
#include "platform/widgets/qt_desktop.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStringList>

namespace platform {
namespace {

// Tells a file's type by its name only. Qt's own provider asks the MIME database, which reads a
// regular file's first bytes: in a folder holding a file whose read blocks (/proc/kmsg for root,
// a file on a stalled network or FUSE mount) the dialog froze as soon as it listed that folder.
class TypeByNameProvider final : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::type(info); // folders, links and special files: never read
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }
};

} // namespace

std::optional<QString> QtDesktop::saveFileName(QWidget* owner, const QString& filter,
                                               const QString& proposedName) {
    // No folder and no title of our own: the dialog opens where the platform's dialog opens and
    // names itself. It never changes the process's current directory, so the send file stays
    // where it was.
    TypeByNameProvider types; // outlives the dialog, whose folder model asks it
    QFileDialog dialog(owner);
    dialog.setIconProvider(&types);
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
