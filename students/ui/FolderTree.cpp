#include "students/ui/FolderTree.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace {

// Texts shown in upper or lower case; paths are read from the source model
// and never pass through here, so they keep their case.
class FolderTreeCaseProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    TFolderTree::TDisplayMode mode = TFolderTree::dmAsis;
    // Mount point → volume name, for the tooltip of a mounted volume's folder.
    QHash<QString, QString> volumes;

    QVariant data(const QModelIndex &index, int role) const override
    {
        QVariant value = QIdentityProxyModel::data(index, role);
        if (role == Qt::DisplayRole && mode != TFolderTree::dmAsis) {
            const QString text = value.toString();
            return mode == TFolderTree::dmUppercase ? text.toUpper() : text.toLower();
        }
        if (role == Qt::ToolTipRole && !volumes.isEmpty()) {
            const auto *fs = static_cast<const QFileSystemModel *>(sourceModel());
            const auto it = volumes.constFind(fs->filePath(mapToSource(index)));
            if (it != volumes.constEnd())
                return it.value();
        }
        return value;
    }
};

FolderTreeCaseProxy *FolderTreeProxyOf(const QTreeView *view)
{
    return static_cast<FolderTreeCaseProxy *>(view->model());
}

// The pictures are decoded by their content, whatever their extension says.
class FolderTreePreviewLabel : public QLabel
{
public:
    explicit FolderTreePreviewLabel(QWidget *parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
        // The picture must not drive the dialog's size.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setMinimumSize(160, 160);
    }

    void ShowFile(const QString &file)
    {
        QImageReader reader(file);
        reader.setDecideFormatFromContent(true);
        m_image = reader.read();
        if (!m_image.isNull())
            m_image = m_image.convertToFormat(QImage::Format_RGB888);
        Rescale();
    }

    void Clear()
    {
        m_image = QImage();
        Rescale();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        Rescale();
    }

private:
    void Rescale()
    {
        if (m_image.isNull()) {
            clear();
            return;
        }
        const QSize room = contentsRect().size().boundedTo(m_image.size()).expandedTo(QSize(1, 1));
        // Smaller pictures keep their size; larger ones shrink, aspect kept.
        setPixmap(QPixmap::fromImage(
            m_image.size().width() <= room.width() && m_image.size().height() <= room.height()
                ? m_image
                : m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

    QImage m_image;
};

} // namespace

TFolderTree::TFolderTree(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Callers select a path right after creating the tree.
    SetActive(true);
}

bool TFolderTree::Active() const
{
    return model() != nullptr;
}

void TFolderTree::SetActive(bool active)
{
    if (active == Active())
        return;
    if (!active) {
        QAbstractItemModel *proxy = model();
        QAbstractItemModel *source = static_cast<QIdentityProxyModel *>(proxy)->sourceModel();
        const bool hadSelection = !m_selectedPath.isEmpty();
        m_selectedPath.clear();
        QItemSelectionModel *selection = selectionModel();
        setModel(nullptr);
        delete selection;
        delete proxy;
        delete source;
        if (hadSelection)
            Q_EMIT SelectionChanged(QString());
        return;
    }

    auto *fs = new QFileSystemModel(this);
    fs->setReadOnly(true);
    // Folders only; hidden ones are shown like any other.
    fs->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
    // The empty root is the computer: its children are the drives ("/" here).
    // Only what is expanded is read, and read folders are watched.
    fs->setRootPath(QString());

    auto *proxy = new FolderTreeCaseProxy(this);
    proxy->mode = m_displayMode;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && !volume.isRoot() && !volume.name().isEmpty())
            proxy->volumes.insert(volume.rootPath(), volume.name());
    }
    proxy->setSourceModel(fs);
    QItemSelectionModel *empty = selectionModel();
    setModel(proxy);
    delete empty; // the view never frees the selection model it replaces
    for (int column = 1; column < fs->columnCount(); ++column)
        setColumnHidden(column, true);
    // Folders read above the selection push it out of sight: bring it back.
    connect(fs, &QFileSystemModel::directoryLoaded, this, [this](const QString &folder) {
        const QString selected = GetSelectedPath();
        if (!selected.isEmpty() && selected != folder &&
            selected.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')))
            scrollTo(currentIndex());
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                // The model's re-sorting re-selects the same row: announce changes only.
                const QString selected = GetSelectedPath();
                if (selected != m_selectedPath) {
                    m_selectedPath = selected;
                    Q_EMIT SelectionChanged(selected);
                }
            });
}

void TFolderTree::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    // A selection made before showing could not be scrolled to.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

TFolderTree::TDisplayMode TFolderTree::DisplayMode() const
{
    return m_displayMode;
}

void TFolderTree::SetDisplayMode(TDisplayMode mode)
{
    m_displayMode = mode;
    if (!Active())
        return;
    FolderTreeProxyOf(this)->mode = mode;
    // Texts change width: lay the items out again and repaint them.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

QString TFolderTree::GetSelectedPath() const
{
    if (!Active())
        return QString();
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return QString();
    const auto *proxy = FolderTreeProxyOf(this);
    const auto *fs = static_cast<const QFileSystemModel *>(proxy->sourceModel());
    return fs->filePath(proxy->mapToSource(rows.first()));
}

bool TFolderTree::SelectPath(const QString &path)
{
    if (!Active())
        return false;
    // The model resolves relative parts and a trailing separator itself.
    const QString clean = QDir::fromNativeSeparators(path);
    const auto *proxy = FolderTreeProxyOf(this);
    auto *fs = static_cast<QFileSystemModel *>(proxy->sourceModel());
    // A vanished folder may still have its node until the watcher reports it.
    const QModelIndex source = !clean.isEmpty() && QFileInfo(clean).isDir() ? fs->index(clean) : QModelIndex();
    const QModelIndex target = proxy->mapFromSource(source);
    if (!target.isValid()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return false;
    }
    for (QModelIndex parent = target.parent(); parent.isValid(); parent = parent.parent())
        expand(parent);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    scrollTo(target);
    return true;
}

QStringList ListePhotosDossier(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    // Name filters ignore case unless asked otherwise.
    return QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                   QStringLiteral("*.bmp")},
                                  QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
}

TDlgSelectDirectory::TDlgSelectDirectory(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSelectDirectory"));
    setWindowTitle(QStringLiteral("Selection d'un répertoire"));

    DirectoryListBox1 = new TFolderTree(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setIndentation(19);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    Preview = new FolderTreePreviewLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFrameShape(QFrame::StyledPanel);
    btnSelectionner = new QPushButton(QStringLiteral("Selectionner"), this);
    btnSelectionner->setObjectName(QStringLiteral("btnSelectionner"));
    btnSelectionner->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Sélection d'un répertoire de photos :"), this));
    gauche->addWidget(DirectoryListBox1, 1);
    auto *milieu = new QVBoxLayout;
    milieu->addWidget(new QLabel(QStringLiteral("Contenu du répertoire (*.JPG;*.JPEG;*.BMP) :"), this));
    milieu->addWidget(FileListBox1, 1);
    auto *droite = new QVBoxLayout;
    droite->addWidget(new QLabel(QStringLiteral("Aperçu de la photo:"), this));
    droite->addWidget(Preview, 1);
    auto *panneaux = new QHBoxLayout;
    panneaux->addLayout(gauche, 3);
    panneaux->addLayout(milieu, 2);
    panneaux->addLayout(droite, 2);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(btnSelectionner);
    boutons->addWidget(btnAnnuler);
    auto *page = new QVBoxLayout(this);
    page->addLayout(panneaux, 1);
    page->addLayout(boutons);
    resize(820, 480);

    connect(btnSelectionner, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(DirectoryListBox1, &TFolderTree::SelectionChanged, this,
            [this](const QString &folder) {
                // The model re-sorting its rows re-announces the same folder.
                if (folder != m_directory)
                    ShowFolder(folder);
            });
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        auto *preview = static_cast<FolderTreePreviewLabel *>(Preview);
        if (row < 0 || m_directory.isEmpty())
            preview->Clear();
        else
            preview->ShowFile(QDir(m_directory).filePath(FileListBox1->item(row)->text()));
    });
}

QString TDlgSelectDirectory::Directory() const
{
    return m_directory;
}

void TDlgSelectDirectory::SetDirectory(const QString &folder)
{
    DirectoryListBox1->SelectPath(folder);
    // The tree only signals a change; the same folder again must refill too.
    ShowFolder(DirectoryListBox1->GetSelectedPath());
}

QStringList TDlgSelectDirectory::Files() const
{
    QStringList files;
    for (int row = 0; row < FileListBox1->count(); ++row)
        files << FileListBox1->item(row)->text();
    return files;
}

void TDlgSelectDirectory::ShowFolder(const QString &folder)
{
    m_directory = folder;
    FileListBox1->clear();
    FileListBox1->addItems(ListePhotosDossier(folder));
}
