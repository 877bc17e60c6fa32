#include "core/ui/FolderDialogs.h"

#include "core/base/ui/ModalRunner.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

bool BrowseForFolder(QWidget *owner, const QString &title, QString &path)
{
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Qt's own dialog: the sidebar's "Computer" entry lists the drives, and a
    // test can answer it like every other dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!path.isEmpty()) {
        const QFileInfo start(path);
        dialog.setDirectory(start.isDir() ? start.absoluteFilePath() : start.absolutePath());
    }
    if (ShowModal(dialog) != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.constFirst()).isDir())
        return false;
    path = chosen.constFirst();
    return true;
}
