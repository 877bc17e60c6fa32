/*
 * Checks the way of a pupil's photo from a picture file to the database and on to a phone: finding
 * the pupil from the file name, turning, decoding and resizing the picture, and keeping the date
 * in ParamsScan.ini. The plain tests need only temporary files made by PhotosTestImage,
 * PhotosEncode and PhotosEcrit. Those on PhotosImportTest load a school in which two pupils have
 * the matricules 3456 and 1234567. PhotosTelephoneTemoin takes the place of the phone and records
 * what is sent or removed.
 */
#include "students/PhotosEleves.h"

#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/TelephoneScanner.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace {

// A picture whose four corners differ, so that a turn shows its direction.
QImage PhotosTestImage(int largeur, int hauteur)
{
    // Red at the top left and green at the top right on white: these two pixels are enough to tell
    // a left turn from a right turn.
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(largeur - 1, 0, qRgb(0, 255, 0));
    return image;
}

void PhotosEcrit(const QString &chemin, const QByteArray &octets)
{
    // ASSERT_TRUE leaves only this helper, not the calling test, and needs it to return void. The
    // file is flushed and closed when f goes out of scope.
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

QByteArray PhotosEncode(const QImage &image, const char *format)
{
    // The format is given apart from any file name, which lets a test store BMP bytes under a .jpg
    // name.
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return octets;
}

} // namespace

// The folder and the last extension go first, then at most two prefixes ending in an underscore.
// So "IMG_2019_1234567.jpg" gives 1234567, while "3456.photo.jpg" loses only ".jpg".
TEST(PhotosEleves, FileNameGivesTheMatricule)
{
    const struct
    {
        const char *fichier;
        const char *matricule;
    } cas[] = {
        {"1_2_3456.jpg", "3456"},
        {"3456.JPEG", "3456"},
        {"photo_3456.jpg", "3456"},
        {"IMG_2019_1234567.jpg", "1234567"},
        {"1234567-48.jpg", "1234567-48"},
        // only two prefixes go
        {"a_b_c_3456.jpg", "c_3456"},
        // the folder's underscores do not count
        {"/tmp/un_dossier/IMG_3456.bmp", "3456"},
        {"3456", "3456"},
        {"3456.photo.jpg", "3456.photo"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(MatriculeDepuisNomFichier(QString::fromUtf8(c.fichier)), QString::fromUtf8(c.matricule))
            << c.fichier;
}

// At 90° a pixel (x, y) of the 640 by 480 source goes to (y, 639 - x): red moves from (0, 0) to
// (0, 639) and green from (639, 0) to (0, 0). Quarter turns copy pixels exactly, so single pixels
// can be compared.
TEST(PhotosEleves, RotationTurnsCounterClockwiseByQuarters)
{
    const struct
    {
        int angle;
        QSize taille;
        QPoint rouge; // where the top-left corner went
        // The angle that follows in the cycle 0, 90, 180, 270, which then starts again at 0.
        int suivant;
        const char *libelle;
    } cas[] = {
        {0, {640, 480}, {0, 0}, 90, "Aucune rotation"},
        {90, {480, 640}, {0, 639}, 180, "Rotation de 90°"},
        {180, {640, 480}, {639, 479}, 270, "Rotation de 180°"},
        {270, {480, 640}, {479, 0}, 0, "Rotation de 270°"},
    };
    const QImage source = PhotosTestImage(640, 480);
    for (const auto &c : cas) {
        const QImage tournee = TournePhoto(source, c.angle);
        EXPECT_EQ(tournee.size(), c.taille) << c.angle;
        EXPECT_EQ(tournee.pixel(c.rouge), qRgb(255, 0, 0)) << c.angle;
        EXPECT_EQ(AngleRotationSuivant(c.angle), c.suivant);
        EXPECT_EQ(LibelleRotation(c.angle), QString::fromUtf8(c.libelle));
    }
    // counter-clockwise: the top-right corner comes to the top-left
    EXPECT_EQ(TournePhoto(source, 90).pixel(0, 0), qRgb(0, 255, 0));
}

// Two files carry the extension of the other format and must still be read at their full size, so
// the extension cannot decide the decoder.
TEST(PhotosEleves, PictureIsDecodedByItsContent)
{
    QTemporaryDir dossier;
    const QImage image = PhotosTestImage(40, 30);
    PhotosEcrit(dossier.filePath(QStringLiteral("bmp.jpg")), PhotosEncode(image, "BMP"));
    PhotosEcrit(dossier.filePath(QStringLiteral("jpeg.bmp")), PhotosEncode(image, "JPG"));
    // Not a complete picture: it must give a null image and a non-empty error text. The space
    // after the second escape also ends it, as a hex escape takes in every hex digit that follows.
    PhotosEcrit(dossier.filePath(QStringLiteral("casse.jpg")), QByteArray("\xFF\xD8 pas une photo"));
    EXPECT_EQ(LitPhotoFichier(dossier.filePath(QStringLiteral("bmp.jpg"))).size(), QSize(40, 30));
    EXPECT_EQ(LitPhotoFichier(dossier.filePath(QStringLiteral("jpeg.bmp"))).size(), QSize(40, 30));
    QString erreur;
    EXPECT_TRUE(LitPhotoFichier(dossier.filePath(QStringLiteral("casse.jpg")), &erreur).isNull());
    EXPECT_FALSE(erreur.isEmpty());
}

TEST(PhotosEleves, PreparedPhotoIsAJpegOf108By144)
{
    // A larger landscape picture, a smaller portrait one and one already at the right size:
    // shrinking, enlarging and leaving alone must all end at 108 by 144.
    for (const QSize taille : {QSize(640, 480), QSize(50, 60), QSize(108, 144)}) {
        const QByteArray jpeg =
            EncodePhotoJpeg(PreparePhotoEleve(PhotosTestImage(taille.width(), taille.height())));
        QBuffer b;
        b.setData(jpeg);
        QImageReader lecteur(&b);
        // The reader gets neither a file name nor a format, so this answer comes from the bytes
        // alone.
        EXPECT_EQ(lecteur.format(), QByteArray("jpeg"));
        EXPECT_EQ(lecteur.read().size(), QSize(108, 144)) << taille.width();
    }
}

// A missing file, a missing key and an unreadable value all read as 1 January 2010. Writing
// replaces the key on its own line or adds it at the end, and the file comes out with CRLF line
// ends even where it had bare LF.
TEST(PhotosEleves, ParamsScanKeepsItsOtherLines)
{
    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("ParamsScan.ini"));
    const struct
    {
        const char *nom;
        const char *avant; // nullptr: no file
        TDateTime lue;
        const char *apres;
    } cas[] = {
        {"no file", nullptr, TDateTime::EncodeDate(2010, 1, 1), "DatePhotos=20250102030405\r\n"},
        {"no key", "Ecole=Test\r\nMode=2\r\n", TDateTime::EncodeDate(2010, 1, 1),
         "Ecole=Test\r\nMode=2\r\nDatePhotos=20250102030405\r\n"},
        {"key in the middle", "Ecole=Test\nDatePhotos=20240915133000\nMode=2\n",
         TDateTime::EncodeDateTime(2024, 9, 15, 13, 30, 0, 0),
         "Ecole=Test\r\nDatePhotos=20250102030405\r\nMode=2\r\n"},
        {"unreadable value", "DatePhotos=hier\r\n", TDateTime::EncodeDate(2010, 1, 1),
         "DatePhotos=20250102030405\r\n"},
    };
    for (const auto &c : cas) {
        // The file left by the preceding case must go, since the case with a null avant needs it
        // absent.
        QFile::remove(fichier);
        if (c.avant)
            PhotosEcrit(fichier, QByteArray(c.avant));
        EXPECT_EQ(LitDatePhotos(fichier).Value(), c.lue.Value()) << c.nom;
        ASSERT_TRUE(EcritDatePhotos(fichier, TDateTime::EncodeDateTime(2025, 1, 2, 3, 4, 5, 0)));
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(c.apres)) << c.nom;
    }
}

// Of the four names given, only a.jpg is moved. b.jpg is not in the list and stays, the absent
// name is passed over, and the names climbing out of the folder leave dehors.jpg where it is.
TEST(PhotosEleves, ProcessedFilesMoveToPhotoScanTraiter)
{
    QTemporaryDir appData;
    // APPDATA belongs to the whole process and the photo folders depend on it. Until it is
    // restored the test body uses only EXPECT, because a failing ASSERT would return with the
    // temporary path still set.
    const QByteArray ancien = qgetenv("APPDATA");
    qputenv("APPDATA", appData.path().toUtf8());
    QDir().mkpath(DossierPhotoScan());
    PhotosEcrit(DossierPhotoScan() + QStringLiteral("/a.jpg"), "a");
    PhotosEcrit(DossierPhotoScan() + QStringLiteral("/b.jpg"), "b");
    PhotosEcrit(appData.filePath(QStringLiteral("dehors.jpg")), "dehors");
    DeplacePhotosTraitees({QStringLiteral("a.jpg"), QStringLiteral("absent.jpg"), QStringLiteral("../dehors.jpg"),
                           QStringLiteral("../../dehors.jpg")});
    EXPECT_TRUE(QFile::exists(appData.filePath(QStringLiteral("dehors.jpg"))));
    // Both folders are listed while APPDATA still points to the temporary path; after the restore
    // the same calls would name other folders.
    const QStringList restes = QDir(DossierPhotoScan()).entryList(QDir::Files);
    const QStringList deplaces = QDir(DossierPhotoScanTraiter()).entryList(QDir::Files);
    EXPECT_TRUE(DossierPhotoScanTraiter().startsWith(appData.path()));
    qputenv("APPDATA", ancien);
    EXPECT_EQ(restes, QStringList{QStringLiteral("b.jpg")});
    EXPECT_EQ(deplaces, QStringList{QStringLiteral("a.jpg")});
}

namespace {

// The small school, two pupils given the matricules of the file names.
class PhotosImportTest : public ::testing::Test
{
protected:
    // The matricules are written by SQL before the TEcole is built, so that the loaded pupils
    // carry them.
    PhotosImportTest()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        saved = GlobalParams;
        GlobalParams.ANNEE = school.year;
        // value() gives 0 instead of failing when the fixture has too few pupils.
        premier = school.studentIds.value(0);
        second = school.studentIds.value(1);
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = '3456' WHERE ELEVE_ID = %1").arg(premier));
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = '1234567' WHERE ELEVE_ID = %1").arg(second));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~PhotosImportTest() override
    {
        // The school goes before the globals are restored and before env, which is destroyed after
        // this body.
        ecole.reset();
        GlobalParams = saved;
    }

    // Counts the rows in the database itself, so a replaced photo can be told from one added
    // beside the old.
    int Photos(int eleveId) const
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM PHOTO_ELEVE WHERE ELEVE_ID = %1").arg(eleveId))
            .toInt();
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    int premier = 0;
    int second = 0;
    std::unique_ptr<TEcole> ecole;
};

} // namespace

// Besides the bare matricule, the form with a hyphen and two digits is accepted when the digits
// fit: 1234567-48 finds the second pupil, 1234567-47 nobody. An unknown number and a name with
// nothing left in it find nobody either.
TEST_F(PhotosImportTest, FileNamesFindPupilsByMatriculeOrCheckedForm)
{
    const struct
    {
        const char *fichier;
        // A position and not an id, because the ids are known only once the fixture is built.
        int qui; // 1 first, 2 second, 0 nobody
    } cas[] = {
        {"1_2_3456.jpg", 1},   {"3456.JPEG", 1},      {"photo_3456.jpg", 1}, {"IMG_2019_1234567.jpg", 2},
        {"1234567-48.jpg", 2}, {"1234567-47.jpg", 0}, {"99999999.jpg", 0},   {"_.jpg", 0},
    };
    for (const auto &c : cas) {
        TEleve *eleve = EleveDepuisNomFichier(*ecole, QString::fromUtf8(c.fichier));
        const int attendu = c.qui == 1 ? premier : c.qui == 2 ? second : 0;
        EXPECT_EQ(eleve ? eleve->ELEVE_ID : 0, attendu) << c.fichier;
    }
}

// The same three files are imported three times: all readable, then with the first one broken,
// then stopped by the callback. Each run builds on the photos stored by the one before.
TEST_F(PhotosImportTest, ImportStoresEachMatchedPictureAndListsUnreadableOnes)
{
    QTemporaryDir dossier;
    PhotosEcrit(dossier.filePath(QStringLiteral("IMG_3456.jpg")),
                PhotosEncode(PhotosTestImage(640, 480), "JPG"));
    // BMP content under a JPEG name, found through the checked form
    PhotosEcrit(dossier.filePath(QStringLiteral("1234567-48.jpg")),
                PhotosEncode(PhotosTestImage(300, 400), "BMP"));
    PhotosEcrit(dossier.filePath(QStringLiteral("inconnu.jpg")),
                PhotosEncode(PhotosTestImage(10, 10), "JPG"));
    const QStringList fichiers = {QStringLiteral("IMG_3456.jpg"), QStringLiteral("inconnu.jpg"),
                                  QStringLiteral("1234567-48.jpg")};

    // The callback sees each name in the order of the list, even inconnu.jpg, which matches no
    // pupil. Returning true lets the import go on.
    QStringList vus;
    TResultatImportPhotos r =
        ImportePhotosDossier(*ecole, dossier.path(), fichiers, 90, [&](int, const QString &n) {
            vus << n;
            return true;
        });
    EXPECT_EQ(vus, fichiers);
    // inconnu.jpg is readable but has no pupil, so it is neither counted nor listed as unreadable.
    EXPECT_EQ(r.Introduites, 2);
    EXPECT_TRUE(r.Illisibles.isEmpty());
    EXPECT_TRUE(r.Termine);
    EXPECT_EQ(MessageFinImportPhotos(r), QStringLiteral("2 photos ont été introduites."));
    QImage photo;
    ASSERT_TRUE(ecole->GetEleveById(premier)->GetPhoto(photo));
    EXPECT_EQ(photo.size(), QSize(108, 144));

    // Again, with the first file now broken: the second pupil's photo is
    // replaced (still one row), the broken file listed.
    PhotosEcrit(dossier.filePath(QStringLiteral("IMG_3456.jpg")), QByteArray("abimé"));
    // Called without a callback: nothing can stop the import, which runs to its end.
    r = ImportePhotosDossier(*ecole, dossier.path(), fichiers, 0);
    EXPECT_EQ(r.Introduites, 1);
    EXPECT_EQ(r.Illisibles, QStringList{QStringLiteral("IMG_3456.jpg")});
    EXPECT_EQ(MessageFinImportPhotos(r),
              QStringLiteral("1 photo a été introduite.\n\nFichiers illisibles ignorés :\nIMG_3456.jpg"));
    // The unreadable file did not cost the first pupil the photo stored by the first run.
    EXPECT_EQ(Photos(premier), 1);
    EXPECT_EQ(Photos(second), 1);
    EXPECT_TRUE(ecole->GetEleveById(premier)->GetPhoto(photo));

    // Stopped by the caller after the first file: not ended, nothing stored.
    r = ImportePhotosDossier(*ecole, dossier.path(), fichiers, 0,
                             [](int i, const QString &) { return i < 1; });
    // The callback accepts index 0 and refuses index 1. Only the broken first file was handled,
    // hence one unreadable name and no photo stored.
    EXPECT_FALSE(r.Termine);
    EXPECT_EQ(r.Introduites, 0);
    EXPECT_EQ(r.Illisibles, QStringList{QStringLiteral("IMG_3456.jpg")});
}

// The date is a lower limit: from 2000 both photos are listed. An empty TDateTime does not mean
// everything, as it still leaves out the photo put back to May 2009.
TEST_F(PhotosImportTest, ChangedPhotosAreThoseOfPresentPupilsSinceTheDate)
{
    ASSERT_TRUE(ecole->GetEleveById(premier)->SavePhoto(PhotosTestImage(108, 144), true));
    // Without a WHERE clause this dates back every photo stored so far, so it has to run before
    // the second pupil's photo is saved.
    ExecSql(QStringLiteral("UPDATE PHOTO_ELEVE SET DATE_MODIF = '2009-05-01 10:00:00'"));
    ASSERT_TRUE(ecole->GetEleveById(second)->SavePhoto(PhotosTestImage(108, 144), true));
    const auto ids = [this](TDateTime depuis) {
        QList<TEleve *> l;
        ecole->GetElevesPhotoModifiee(l, depuis);
        QList<int> r;
        for (TEleve *e : l)
            r << e->ELEVE_ID;
        return r;
    };
    EXPECT_EQ(ids(TDateTime()), QList<int>{second});
    EXPECT_EQ(ids(TDateTime::EncodeDate(2000, 1, 1)), (QList<int>{premier, second}));
}

namespace {
// Records what would reach the phone; the files sent are copied aside.
class PhotosTelephoneTemoin : public TTelephoneScanner
{
public:
    explicit PhotosTelephoneTemoin(QString recus) : m_recus(std::move(recus)) {}
    bool Disponible() override { return true; }
    bool EstConnecte() override { return true; }
    void CopieNouvellesImages(const QString &) override {}
    // No file is ever reported as present on the phone, so nothing is held back for being there
    // already.
    bool FichierExiste(const QString &) override { return false; }
    void CopieVersPC(const QString &, const QString &) override {}
    void CopieVersTelephone(const QString &fichierLocal, const QString &) override
    {
        // The name is kept for comparison and the file copied at once, in case the sender removes
        // its own afterwards. QFile::copy does not overwrite, so a file received earlier under the
        // same name stays.
        Envoyes << QFileInfo(fichierLocal).fileName();
        QFile::copy(fichierLocal, QDir(m_recus).filePath(QFileInfo(fichierLocal).fileName()));
    }
    void Supprime(const QString &chemin) override { Supprimes << chemin; }
    void SupprimeDepuisDossier(const QString &, const QString &) override {}

    QStringList Envoyes;
    QStringList Supprimes;

private:
    QString m_recus;
};
} // namespace

// A matricule is a value anybody typed: one that climbs out of the folder
// or names a device neither writes nor removes anything, nor reaches the
// phone; the others still go.
TEST_F(PhotosImportTest, HostileMatriculesNeverLeaveTheirFolder)
{
    // annee is the working folder and dehors.jpg lies one level above it, exactly where
    // "../dehors" with .jpg added would lead.
    QTemporaryDir racine;
    const QString annee = racine.filePath(QStringLiteral("annee"));
    const QString recus = racine.filePath(QStringLiteral("recus"));
    QDir().mkpath(annee);
    QDir().mkpath(recus);
    const QString victime = racine.filePath(QStringLiteral("dehors.jpg"));
    PhotosEcrit(victime, "garder");
    // Must be absent at the start, or its absence after each round would say nothing about the
    // passage through the temporary folder.
    const QString tmpVictime = QDir::tempPath() + QStringLiteral("/dehors.jpg");
    ASSERT_FALSE(QFile::exists(tmpVictime));

    // Relative climbs, an absolute path, a backslash that Windows takes as a separator, a Windows
    // device name and a line break.
    for (const QString &matricule :
         {QStringLiteral("../dehors"), QStringLiteral("../../dehors"), QStringLiteral("/tmp/dehors"),
          QStringLiteral("..\\dehors"), QStringLiteral("CON"), QStringLiteral("a\nb")}) {
        SCOPED_TRACE(matricule.toStdString());
        ExecSql(QStringLiteral("UPDATE ELEVES SET MATRICULE = '%1' WHERE ELEVE_ID = %2")
                    .arg(QString(matricule).replace(QLatin1Char('\''), QStringLiteral("''")))
                    .arg(premier));
        // Loaded again so that the pupil object carries the matricule just written by SQL.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // Both photos are saved anew in each round, so both pupils have a recent one and the first
        // is left out for its matricule alone.
        ASSERT_TRUE(ecole->GetEleveById(premier)->SavePhoto(PhotosTestImage(108, 144), true));
        ASSERT_TRUE(ecole->GetEleveById(second)->SavePhoto(PhotosTestImage(108, 144), true));
        PhotosTelephoneTemoin telephone(recus);
        // The count covers photos only: the second pupil's is the one sent, and ParamsScan.ini
        // follows it without being counted.
        EXPECT_EQ(EnvoiePhotosTelephone(*ecole, telephone, annee, {}), 1);
        EXPECT_EQ(telephone.Envoyes, (QStringList{QStringLiteral("1234567.jpg"), QStringLiteral("ParamsScan.ini")}));
        for (const QString &chemin : telephone.Supprimes)
            EXPECT_FALSE(chemin.contains(matricule)) << chemin.toStdString();
        QFile f(victime);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Comparing the content catches an overwrite as well as a removal.
        EXPECT_EQ(f.readAll(), QByteArray("garder"));
        EXPECT_FALSE(QFile::exists(tmpVictime));
        // Checked apart from tmpVictime because QDir::tempPath() need not be /tmp, while the
        // absolute matricule always names /tmp.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/dehors.jpg")));
    }
}
