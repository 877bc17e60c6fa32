/*
 * Checks a folder tree widget, a picture listing function and a folder dialog against real folders
 * on disk. Each test gets a fresh temporary directory holding Photos/Classe 1A and Autres, adds
 * the files it needs, then drives the widgets directly and reads back paths, texts and signals.
 * Selections and file lists are asserted right after the call that sets them. Where a test depends
 * on folders changing on disk, or on a window settling after it is shown, it runs the event loop
 * through FtAttendre.
 */
#include "students/ui/FolderTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace foldertreetest {

namespace {

// Waits for the file-system model's worker and watcher to deliver.
bool FtAttendre(const std::function<bool()> &condition, int ms = 8000)
{
    // The deadline is looked at only after the condition has failed, so a condition that already
    // holds succeeds even with ms at 0.
    QDeadlineTimer fin(ms);
    while (!condition()) {
        if (fin.hasExpired())
            return false;
        // The events must be processed here, since results queued by another thread reach the
        // widgets only through this thread's event loop. The short sleep keeps the wait from
        // spinning when nothing is pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// A failed ASSERT leaves only this helper: the test is marked failed, but its caller goes on. The
// file is closed, and so flushed, when f goes out of scope.
void FtFichier(const QString &path, const QByteArray &contenu = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(contenu);
}

// The texts shown under the node of `folder`, as the view reads them.
QStringList FtEnfants(TFolderTree &tree, const QString &folder)
{
    QStringList names;
    // Reading the children moves the tree's selection to `folder`. A folder that can't be selected
    // gives the same empty list as one without subfolders.
    if (!tree.SelectPath(folder))
        return names;
    const QModelIndex node = tree.currentIndex();
    QAbstractItemModel *m = tree.model();
    // The rows are loaded on demand and may arrive later, so a first call can return too few
    // names. Callers that need the full list repeat the call inside FtAttendre.
    if (m->canFetchMore(node))
        m->fetchMore(node);
    for (int row = 0; row < m->rowCount(node); ++row)
        names << m->index(row, 0, node).data().toString();
    return names;
}

class FolderTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body, so the tests can rely
        // on these folders existing.
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Photos/Classe 1A")));
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Autres")));
    }

    // filePath joins without cleaning, so a trailing slash or a ".." in `relative` reaches the
    // tested code as written.
    QString P(const QString &relative) const { return QDir(root).filePath(relative); }

    QTemporaryDir dir;
    QString root;
};

TEST_F(FolderTreeTest, SelectsByPathAndReadsItBack)
{
    struct Cas
    {
        const char *nom;
        QString demande;   // relative to the temporary folder
        bool trouve;
        QString lu;        // relative; empty for no selection
    };
    const QList<Cas> cas = {
        {"dossier", QStringLiteral("Photos"), true, QStringLiteral("Photos")},
        {"barre finale", QStringLiteral("Photos/Classe 1A/"), true, QStringLiteral("Photos/Classe 1A")},
        {"détour", QStringLiteral("Autres/../Photos"), true, QStringLiteral("Photos")},
        {"absent", QStringLiteral("Photos/Manquant"), false, QString()},
        {"un fichier", QStringLiteral("Photos/a.jpg"), false, QString()},
    };
    // The file must exist before the cases run, so that "un fichier" is refused for being a file
    // and not for being absent.
    FtFichier(P(QStringLiteral("Photos/a.jpg")));

    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TFolderTree tree;
        // A previous selection must not survive a failed one.
        ASSERT_TRUE(tree.SelectPath(P(QStringLiteral("Autres"))));
        // The spy starts after the first selection, so the count of one belongs to the tested call
        // alone. A failed selection must also announce itself once, with an empty path.
        QSignalSpy spy(&tree, &TFolderTree::SelectionChanged);
        EXPECT_EQ(tree.SelectPath(P(c.demande)), c.trouve);
        // P of an empty string is not empty, so the "no selection" cases need their own branch.
        const QString attendu = c.lu.isEmpty() ? QString() : P(c.lu);
        EXPECT_EQ(tree.GetSelectedPath(), attendu);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.first().first().toString(), attendu);
        if (c.trouve) {
            // Selecting a deep path must also open the parent node, otherwise the selected row
            // would stay hidden.
            EXPECT_TRUE(tree.isExpanded(tree.currentIndex().parent()));
            EXPECT_EQ(tree.currentIndex().data().toString(), QFileInfo(attendu).fileName());
        }
    }
}

TEST_F(FolderTreeTest, DisplayModeChangesTextsNotPaths)
{
    struct Cas
    {
        TFolderTree::TDisplayMode mode;
        QString texte;
    };
    // The list ends on dmAsis, so the switch to dmUppercase after the loop is a real change.
    const QList<Cas> cas = {
        {TFolderTree::dmUppercase, QStringLiteral("PHOTOS")},
        {TFolderTree::dmLowercase, QStringLiteral("photos")},
        {TFolderTree::dmAsis, QStringLiteral("Photos")},
    };
    TFolderTree tree;
    ASSERT_TRUE(tree.SelectPath(P(QStringLiteral("Photos"))));
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        tree.SetDisplayMode(c.mode);
        EXPECT_EQ(tree.DisplayMode(), c.mode);
        EXPECT_EQ(tree.currentIndex().data().toString(), c.texte);
        EXPECT_EQ(tree.GetSelectedPath(), P(QStringLiteral("Photos")));
        // Paths keep the spelling on disk whatever the mode shows: under dmUppercase the node
        // reads PHOTOS, yet "Photos/Classe 1A" is still found. Going back to Photos prepares the
        // next round.
        EXPECT_TRUE(tree.SelectPath(P(QStringLiteral("Photos/Classe 1A"))));
        EXPECT_TRUE(tree.SelectPath(P(QStringLiteral("Photos"))));
    }

    // The mode outlives a switch off and on; nothing is selected while off.
    tree.SetDisplayMode(TFolderTree::dmUppercase);
    tree.SetActive(false);
    EXPECT_FALSE(tree.Active());
    EXPECT_EQ(tree.GetSelectedPath(), QString());
    EXPECT_FALSE(tree.SelectPath(P(QStringLiteral("Photos"))));
    tree.SetActive(true);
    ASSERT_TRUE(tree.SelectPath(P(QStringLiteral("Photos"))));
    EXPECT_EQ(tree.currentIndex().data().toString(), QStringLiteral("PHOTOS"));
}

TEST_F(FolderTreeTest, ListsPictureFilesOnly)
{
    // The names probe the suffix test: mixed case must match, while "e.jpg.txt" ends in another
    // suffix and "jpg" has none.
    for (const char *nom : {"d.jpg", "b.JPG", "C.Bmp", "a.jpeg", "notes.txt", "photo.png",
                            "e.jpg.txt", "jpg"})
        FtFichier(P(QStringLiteral("Photos/") + QLatin1String(nom)));
    // A folder with a picture's name is no picture.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Photos/vieux.jpg")));

    struct Cas
    {
        const char *nom;
        QString dossier;
        QStringList photos;
    };
    // The expected order ignores case. A plain character comparison would put "C.Bmp" before
    // "a.jpeg".
    const QList<Cas> cas = {
        {"mélange", P(QStringLiteral("Photos")),
         {QStringLiteral("a.jpeg"), QStringLiteral("b.JPG"), QStringLiteral("C.Bmp"),
          QStringLiteral("d.jpg")}},
        {"sans photo", P(QStringLiteral("Autres")), {}},
        {"absent", P(QStringLiteral("Manquant")), {}},
        {"aucun dossier", QString(), {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ListePhotosDossier(c.dossier), c.photos);
    }
}

TEST_F(FolderTreeTest, DialogListsFilesWithoutBeingShown)
{
    FtFichier(P(QStringLiteral("Photos/b.jpg")));
    FtFichier(P(QStringLiteral("Photos/A.BMP")));
    FtFichier(P(QStringLiteral("Photos/liste.txt")));
    // This picture lies one level down, so it must appear for Classe 1A and not for Photos.
    FtFichier(P(QStringLiteral("Photos/Classe 1A/x.jpeg")));

    TDlgSelectDirectory dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Selection d'un répertoire"));
    struct Cas
    {
        const char *nom;
        QString dossier;
        QString lu;
        QStringList fichiers;
    };
    const QList<Cas> cas = {
        {"photos", P(QStringLiteral("Photos")), P(QStringLiteral("Photos")),
         {QStringLiteral("A.BMP"), QStringLiteral("b.jpg")}},
        // The same folder twice gives the same list, not an empty one.
        {"encore", P(QStringLiteral("Photos/")), P(QStringLiteral("Photos")),
         {QStringLiteral("A.BMP"), QStringLiteral("b.jpg")}},
        {"sous-dossier", P(QStringLiteral("Photos/Classe 1A")), P(QStringLiteral("Photos/Classe 1A")),
         {QStringLiteral("x.jpeg")}},
        {"absent", P(QStringLiteral("Rien")), QString(), {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The directory, the tree's selection and the file list are all compared right after this
        // call, with no event loop run in between.
        dlg.SetDirectory(c.dossier);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.Directory(), c.lu);
        EXPECT_EQ(dlg.DirectoryListBox1->GetSelectedPath(), c.lu);
        EXPECT_EQ(dlg.Files(), c.fichiers);
    }

    // The list follows a selection made in the tree itself.
    ASSERT_TRUE(dlg.DirectoryListBox1->SelectPath(P(QStringLiteral("Photos/Classe 1A"))));
    EXPECT_EQ(dlg.Directory(), P(QStringLiteral("Photos/Classe 1A")));
    EXPECT_EQ(dlg.Files(), QStringList{QStringLiteral("x.jpeg")});

    // Once shown, the model settling (rows read and sorted) leaves the chosen
    // file chosen.
    QSignalSpy annonces(dlg.DirectoryListBox1, &TFolderTree::SelectionChanged);
    dlg.show();
    dlg.FileListBox1->setCurrentRow(0);
    // The condition never holds, so this simply runs the event loop for 500 ms. Its false result
    // is expected and ignored.
    FtAttendre([] { return false; }, 500);
    EXPECT_EQ(dlg.FileListBox1->currentRow(), 0);
    EXPECT_EQ(annonces.count(), 0);
}

TEST_F(FolderTreeTest, PreviewKeepsTheAspectAndReadsTheContent)
{
    // Pictures decoded by what they hold, whatever their extension says.
    const auto image = [&](const char *nom, int w, int h, const char *format) {
        QImage i(w, h, QImage::Format_RGB32);
        i.fill(Qt::red);
        // The explicit format overrides the one QImage would derive from the suffix, which is how
        // "large.jpg" comes to hold BMP data.
        ASSERT_TRUE(i.save(P(QStringLiteral("Photos/") + QLatin1String(nom)), format));
    };
    image("large.jpg", 400, 200, "BMP");
    image("haute.bmp", 100, 400, "JPEG");
    image("petite.jpeg", 40, 60, "JPEG");
    FtFichier(P(QStringLiteral("Photos/abime.jpg")), "pas une image");

    TDlgSelectDirectory dlg;
    dlg.Preview->resize(202, 202);
    // A frame takes part of the 202 pixels, so the expected sizes come from the contents
    // rectangle. It must be square because the cases use a single side for both directions.
    const int cote = dlg.Preview->contentsRect().width();
    ASSERT_EQ(cote, dlg.Preview->contentsRect().height());
    dlg.SetDirectory(P(QStringLiteral("Photos")));
    // The cases address files by row, so this order has to hold first: row 0 is abime.jpg and row
    // 3 petite.jpeg.
    ASSERT_EQ(dlg.Files(), (QStringList{QStringLiteral("abime.jpg"), QStringLiteral("haute.bmp"),
                                        QStringLiteral("large.jpg"), QStringLiteral("petite.jpeg")}));
    struct Cas
    {
        int ligne;
        QSize taille; // empty for no picture
    };
    // With a side of 200, the 400x200 picture shrinks to 200x100 and the 100x400 one to 50x200.
    const QList<Cas> cas = {
        {2, QSize(cote, cote / 2)},
        {1, QSize(cote / 4, cote)},
        {3, QSize(40, 60)}, // a small picture is not blown up
        {0, QSize()},       // an unreadable file clears the preview
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.ligne);
        dlg.FileListBox1->setCurrentRow(c.ligne);
        const QPixmap shown = dlg.Preview->pixmap();
        // Row 0 comes last, after a picture has been shown, so a null pixmap here proves that the
        // old one was removed.
        if (c.taille.isEmpty()) {
            EXPECT_TRUE(shown.isNull());
            continue;
        }
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), c.taille);
    }
}

TEST_F(FolderTreeTest, FollowsFoldersMadeAndRemovedElsewhere)
{
    TFolderTree tree;
    const QString photos = P(QStringLiteral("Photos"));
    FtFichier(QDir(photos).filePath(QStringLiteral("a.jpg"))); // files are not shown
    ASSERT_TRUE(tree.SelectPath(photos));
    tree.expand(tree.currentIndex());
    // Exact equality also proves that a.jpg gets no node. Waiting for this state first ensures
    // that the changes below are seen as changes and not as part of the first load.
    ASSERT_TRUE(FtAttendre([&] { return FtEnfants(tree, photos) == QStringList{QStringLiteral("Classe 1A")}; }));

    // Another program makes a folder, then removes one.
    ASSERT_TRUE(QDir(photos).mkdir(QStringLiteral("Classe 2B")));
    EXPECT_TRUE(FtAttendre([&] { return FtEnfants(tree, photos).contains(QStringLiteral("Classe 2B")); }))
        << FtEnfants(tree, photos).join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(QDir(photos).rmdir(QStringLiteral("Classe 1A")));
    EXPECT_TRUE(FtAttendre([&] { return FtEnfants(tree, photos) == QStringList{QStringLiteral("Classe 2B")}; }))
        << FtEnfants(tree, photos).join(QLatin1Char(',')).toStdString();
    // The last FtEnfants call left Photos selected, so the empty path below shows that the failed
    // selection cleared it.
    EXPECT_FALSE(tree.SelectPath(QDir(photos).filePath(QStringLiteral("Classe 1A"))));
    EXPECT_EQ(tree.GetSelectedPath(), QString());
}

} // namespace

} // namespace foldertreetest
