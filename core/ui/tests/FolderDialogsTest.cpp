/*
 * Drives BrowseForFolder without a user: a scoped modal handler receives the dialog, notes its
 * title, start folder and mode, then answers it as the current case asks. The path passed in must
 * change only when an existing folder was confirmed.
 */
#include "core/base/ui/ModalRunner.h"
#include "core/ui/FolderDialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

namespace {

TEST(BrowseForFolderTest, ConfirmedFolderReplacesThePath)
{
    QTemporaryDir dir;
    const QString start = dir.filePath(QStringLiteral("depart"));
    const QString other = dir.filePath(QStringLiteral("autre"));
    QDir().mkpath(start);
    QDir().mkpath(other);

    enum class Answer { ChooseOther, KeepStart, Cancel, ChooseVanished };
    const struct {
        Answer answer;
        bool result;
        QString path;
    } cases[] = {
        {Answer::ChooseOther, true, other},
        {Answer::KeepStart, true, start},
        {Answer::Cancel, false, start},
        {Answer::ChooseVanished, false, start},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        QString seenTitle, seenDirectory;
        bool foldersOnly = false;
        ScopedModalHandler user([&](QDialog &live) {
            auto *dialog = qobject_cast<QFileDialog *>(&live);
            if (!dialog)
                return int(QDialog::Rejected);
            seenTitle = dialog->windowTitle();
            seenDirectory = dialog->directory().absolutePath();
            foldersOnly = dialog->fileMode() == QFileDialog::Directory;
            switch (c.answer) {
            case Answer::ChooseOther:
                dialog->setDirectory(other);
                // QFileDialog makes accept protected, so it is called by name through the
                // meta-object; reject can be called directly.
                QMetaObject::invokeMethod(dialog, "accept");
                break;
            case Answer::KeepStart:
                QMetaObject::invokeMethod(dialog, "accept");
                break;
            case Answer::Cancel:
                dialog->reject();
                break;
            case Answer::ChooseVanished: {
                const QString gone = dir.filePath(QStringLiteral("disparu"));
                QDir().mkpath(gone);
                dialog->setDirectory(gone);
                QMetaObject::invokeMethod(dialog, "accept");
                // The folder exists while the dialog accepts it and is gone before BrowseForFolder
                // gets the answer. An accepted dialog is therefore not enough: the call must
                // return false and keep the path.
                QDir().rmdir(gone);
                break;
            }
            }
            return dialog->result();
        });
        // Reset for each case, because the call may overwrite it.
        QString path = start;
        EXPECT_EQ(BrowseForFolder(nullptr, QStringLiteral("Dossier des photos"), path), c.result);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(seenTitle, QStringLiteral("Dossier des photos"));
        EXPECT_EQ(seenDirectory, start);
        EXPECT_TRUE(foldersOnly);
    }
}

} // namespace
