#pragma once

#include <QDialog>
#include <QTreeView>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;

// A read-only tree of the computer's folders: the mounted volumes at the
// top, folders below, read lazily and kept up to date by the model's
// watcher. Paths are those of the file system ("/home/..."); a node that is
// no folder (none on this platform) gives an empty path.
class TFolderTree : public QTreeView
{
    Q_OBJECT

public:
    enum TDisplayMode { dmAsis, dmUppercase, dmLowercase };

    explicit TFolderTree(QWidget *parent = nullptr);

    bool Active() const;
    void SetActive(bool active);
    TDisplayMode DisplayMode() const;
    void SetDisplayMode(TDisplayMode mode);

    // The selected folder's path; empty when nothing is selected.
    QString GetSelectedPath() const;
    // Selects the folder of `path` (expanding its parents); false, the
    // selection cleared, when it does not exist.
    bool SelectPath(const QString &path);

Q_SIGNALS:
    void SelectionChanged(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDisplayMode m_displayMode = dmAsis;
    QString m_selectedPath; // last announced
};

// The picture files of a folder, sorted by name: *.jpg, *.jpeg, *.bmp in
// any case, plain readable files only; empty for no folder.
QStringList ListePhotosDossier(const QString &folder);

// "Selection d'un répertoire": the folder tree, the picture files of the
// selected folder and a preview of the clicked one. Callers may use it
// without showing it, only to list a folder's pictures.
class TDlgSelectDirectory : public QDialog
{
    Q_OBJECT

public:
    explicit TDlgSelectDirectory(QWidget *parent = nullptr);

    TFolderTree *DirectoryListBox1;
    QListWidget *FileListBox1; // file names only, in the folder's order
    QLabel *Preview;
    QPushButton *btnSelectionner;
    QPushButton *btnAnnuler;

    // The folder the file list shows (the tree's selection).
    QString Directory() const;
    // Points the tree and the file list at `folder`.
    void SetDirectory(const QString &folder);
    QStringList Files() const;

private:
    void ShowFolder(const QString &folder);

    QString m_directory;
};
