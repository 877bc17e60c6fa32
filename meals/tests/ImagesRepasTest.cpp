/*
 * Feeds meal pictures into the store by archive, folder and HTTPS download, and checks that a
 * faulty source leaves nothing behind. One local HTTPS server, shared by the whole suite, offers a
 * sound archive and several faulty ones; application settings point the download at one of its
 * folders, so they must be set before DownloadIcons. Results are read back by direct queries on
 * REPAS_IMAGE, independently of the distributor's own list. Pictures are told apart by their side
 * length, since the same side and colour give the same bytes again.
 */
#include "core/tests/http/LocalServers.h"
#include "meals/ImagesRepas.h"
#include "meals/tests/MealsCatalogueFixture.h"
#include "platform/office/DocxPackage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace imagesrepastest {

// A PNG of the given side, filled with one colour.
QByteArray Png(int side, QRgb couleur = qRgb(200, 40, 40))
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Entry names go into the archive exactly as given, including "../" and absolute paths, which the
// refusal cases rely on.
QByteArray Zip(const std::vector<std::pair<const char *, QByteArray>> &entries)
{
    TZipPackage package;
    for (const auto &[name, bytes] : entries)
        package.Parts.emplace_back(QString::fromUtf8(name), bytes);
    return WriteZipPackage(package);
}

class ImagesRepasDb : public MealsCatalogueDb
{
protected:
    static void SetUpTestSuite()
    {
        // The certificates must exist before the server that is built on them; TearDownTestSuite
        // deletes the two in the opposite order.
        s_pki = new localservers::TestPki;
        // Made once the application runs, as every picture the tests compare.
        const QByteArray valide = Zip({{"Repas1.png", Png(8)},
                                       {"Repas12.png", Png(12)},
                                       {"repas3.PNG", Png(3)},
                                       {"Repas0.png", Png(4)},
                                       {"Lisezmoi.txt", "des icônes"},
                                       {"sous/Repas7.png", Png(7)}});
        const QByteArray page = "<html><body>Erreur interne</body></html>";
        // Each faulty folder has one defect. Where a sound Repas1.png comes first, it would be
        // stored by an import that wrote pictures as it met them, so an empty table afterwards
        // proves the whole archive was checked first. The folder "absent" is deliberately not
        // served.
        s_serveur = new localservers::HttpsServer(
            *s_pki, {{"/valide/update/iconerepas.zip", {200, valide}},
                     {"/remonte/update/iconerepas.zip", {200, Zip({{"Repas1.png", Png(8)}, {"../Repas5.png", Png(5)}})}},
                     {"/absolu/update/iconerepas.zip", {200, Zip({{"/tmp/Repas5.png", Png(5)}})}},
                     {"/pasimage/update/iconerepas.zip",
                      {200, Zip({{"Repas1.png", Png(8)}, {"Repas4.png", "GIF89a pas une image"}})}},
                     {"/enorme/update/iconerepas.zip",
                      {200, Zip({{"Repas1.png", Png(8)}, {"Repas9.png", QByteArray(5 * 1024 * 1024, '\0')}})}},
                     {"/pagehtml/update/iconerepas.zip", {200, page}},
                     {"/erreur/update/iconerepas.zip", {500, page}}});
    }
    static void TearDownTestSuite()
    {
        delete s_serveur;
        delete s_pki;
    }

    ImagesRepasDb()
    {
        // The download has to accept the test server's certificate, so its authority is configured
        // here. The destructor removes both settings so that they do not reach other tests.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
    }
    ~ImagesRepasDb() override
    {
        QSettings().remove(QStringLiteral("Deploiement/FichierCA"));
        QSettings().remove(QStringLiteral("Deploiement/ServeurMiseAJour"));
    }

    // Sets just the base address with the folder; the code under test adds the rest of the path.
    // The setting stays until the next call or the end of the test.
    static void Serveur(const char *dossier)
    {
        QSettings().setValue(QStringLiteral("Deploiement/ServeurMiseAJour"),
                             QString(s_serveur->Url("") + QLatin1Char('/') + QLatin1String(dossier)));
    }

    // NUMERO -> (REPAS_IMAGE_ID, VERSION, the bytes), from the table.
    static std::map<int, std::tuple<int, int, QByteArray>> Rows()
    {
        // The map is keyed by NUMERO, so two rows with the same number would show as one. Where
        // duplicates matter, the tests also count the rows in SQL.
        std::map<int, std::tuple<int, int, QByteArray>> rows;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT REPAS_IMAGE_ID, NUMERO, VERSION, IMAGE_PNG FROM REPAS_IMAGE"));
        q.Open();
        for (; !q.Eof(); q.Next())
            rows[q.FieldByName(QStringLiteral("NUMERO")).AsInteger()] = {
                q.FieldByName(QStringLiteral("REPAS_IMAGE_ID")).AsInteger(),
                q.FieldByName(QStringLiteral("VERSION")).AsInteger(),
                q.FieldByName(QStringLiteral("IMAGE_PNG")).AsBytes()};
        return rows;
    }

    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_serveur;
};

localservers::TestPki *ImagesRepasDb::s_pki = nullptr;
localservers::HttpsServer *ImagesRepasDb::s_serveur = nullptr;

// A name that does not fit gives -1, but "Repas-3.png" gives -3, so a caller has to test for a
// number above 0 and not just for a value other than -1. Prefix and extension match in any case,
// and whatever stands between them must be a whole number.
TEST(NumeroImageRepas, NumberBetweenPrefixAndExtension)
{
    const struct
    {
        const char *name;
        int numero;
    } cases[] = {{"Repas12.png", 12}, {"repas7.PNG", 7}, {"Repas0.png", 0},  {"Repas-3.png", -3},
                 {"RepasAB.png", -1}, {"Repas.png", -1}, {"Menu12.png", -1}, {"Repas12.gif", -1},
                 {"Repas1 2.png", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(NumeroImageRepas(QString::fromUtf8(c.name)), c.numero) << c.name;
}

// Every byte of a PNG counts: one changed byte, or the file cut short,
// makes it no PNG any more; and what a PNG reader takes is taken.
TEST(IsPngRepasValide, AnyChangedByteRefused)
{
    const QByteArray png = Png(9);
    ASSERT_TRUE(IsPngRepasValide(png));
    // A fixed seed repeats the same changes on every run, so a failure can be reproduced.
    QRandomGenerator alea(20250115);
    for (int i = 0; i < png.size(); ++i) {
        QByteArray change = png;
        // bounded(255) yields 0 to 254, so the mask is 1 to 255. XOR with a non-zero mask always
        // alters the byte; a mask of 0 would leave a valid PNG and fail the test wrongly.
        change[i] = char(change[i] ^ char(1 + alea.bounded(255)));
        EXPECT_FALSE(IsPngRepasValide(change)) << "byte " << i;
    }
    // The lengths cover an empty file, a cut signature, the 8-byte signature alone, a cut inside
    // the first chunk, and a file lacking just its last byte.
    for (int n : {0, 7, 8, 20, int(png.size()) - 1})
        EXPECT_FALSE(IsPngRepasValide(png.left(n))) << n;
    EXPECT_FALSE(IsPngRepasValide(png + "x"));
    // A greyscale picture that is not square shows that the check does not depend on the format
    // and shape Png produces.
    QImage gris(5, 3, QImage::Format_Grayscale8);
    gris.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    gris.save(&buffer, "PNG");
    EXPECT_TRUE(IsPngRepasValide(bytes));
}

// Archives damaged at random: refused with a message or stored whole, never
// half; what is stored is each picture's bytes.
TEST_F(ImagesRepasDb, DamagedArchivesRefusedOrWhole)
{
    const QByteArray zip = Zip({{"Repas1.png", Png(8)}, {"Repas2.png", Png(6)}, {"Lisezmoi.txt", "texte"}});
    QRandomGenerator alea(4242);
    int refusees = 0;
    for (int essai = 0; essai < 300; ++essai) {
        QByteArray abime = zip;
        // One to four bytes are overwritten. The new value may equal the old one or fall where it
        // does no harm, so some archives remain acceptable and both outcomes are allowed.
        const int changes = 1 + alea.bounded(4);
        for (int c = 0; c < changes; ++c)
            abime[alea.bounded(abime.size())] = char(alea.bounded(256));
        // Every tenth attempt is also cut short. The new length is below the old one and may be 0,
        // so empty input is possible too.
        if (essai % 10 == 0)
            abime.truncate(alea.bounded(abime.size()));
        // The table is emptied before the distributor is created, so its list starts empty and the
        // counts below concern this attempt alone.
        Exec(QStringLiteral("DELETE FROM REPAS_IMAGE"));
        TRepasImageDistributor images;
        try {
            const int stockees = images.ImportArchive(abime);
            const auto rows = Rows();
            EXPECT_EQ(int(rows.size()), stockees);
            for (const auto &[numero, row] : rows)
                EXPECT_TRUE(IsPngRepasValide(std::get<2>(row))) << numero;
        } catch (const ERepasImageExtractFail &e) {
            // This is the one exception type caught: damage that surfaced as any other would
            // escape the loop and fail the test.
            ++refusees;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erreur lors de la décompression des icônes : ")));
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_IMAGE")), 0);
        }
    }
    // Guards against a test that passes without testing: at least 101 of the 300 archives must
    // really have been refused.
    EXPECT_GT(refusees, 100);
}

// A folder imported twice: the second import replaces the bytes of the same
// rows; names without a number above 0 are left out.
TEST_F(ImagesRepasDb, FolderImportedTwiceReplacesTheBytes)
{
    QTemporaryDir dossier;
    // ASSERT_TRUE leaves the lambda, not the test: a file that cannot be opened is reported as a
    // failure, but the test goes on without it.
    auto ecrit = [&](const char *name, const QByteArray &bytes) {
        QFile f(dossier.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    ecrit("Repas1.png", Png(8));
    ecrit("Repas12.png", Png(12));
    ecrit("Repas0.png", Png(4));
    ecrit("Repas-2.png", Png(4));
    ecrit("Repasx.png", Png(4));
    ecrit("Autre5.png", Png(4));

    TRepasImageDistributor images;
    images.ImportFolder(dossier.path());
    auto avant = Rows();
    // Of six files two count: 0 and -2 are not above 0, "x" is no number, and "Autre5.png" has the
    // wrong prefix.
    ASSERT_EQ(avant.size(), 2u);
    EXPECT_EQ(std::get<2>(avant[1]), Png(8));
    EXPECT_EQ(std::get<2>(avant[12]), Png(12));

    // A picture of version 3 goes back to 1 with its new bytes.
    Exec(QStringLiteral("UPDATE REPAS_IMAGE SET VERSION = 3 WHERE NUMERO = 12"));
    ecrit("Repas12.png", Png(20, qRgb(0, 0, 255)));
    TRepasImageDistributor encore;
    encore.ImportFolder(dossier.path());
    const auto apres = Rows();
    ASSERT_EQ(apres.size(), 2u);
    // The row id is unchanged, so the second import updated the row and did not delete and insert
    // it again.
    EXPECT_EQ(std::get<0>(apres.at(12)), std::get<0>(avant[12]));
    EXPECT_EQ(std::get<1>(apres.at(12)), 1);
    EXPECT_EQ(std::get<2>(apres.at(12)), Png(20, qRgb(0, 0, 255)));
    EXPECT_EQ(std::get<2>(apres.at(1)), Png(8));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_IMAGE")), 2);

    // The list reads numbers and versions, in number order.
    TRepasImageDistributor relue;
    ASSERT_EQ(relue.Count(), 2);
    EXPECT_EQ(relue.GetItem(0)->NUMERO, 1);
    EXPECT_EQ(relue.GetItem(1)->NUMERO, 12);
    EXPECT_EQ(relue.FindByNumero(12)->Id, std::get<0>(avant[12]));
    EXPECT_EQ(relue.FindByNumero(5), nullptr);

    // A missing folder names it; an empty path does nothing.
    try {
        relue.ImportFolder(dossier.filePath(QStringLiteral("absent")));
        FAIL() << "a missing folder was imported";
    } catch (const ERepasImageInjectionFail &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Erreur lors de l'injection des images. Répertoire introuvable : ") +
                                   dossier.filePath(QStringLiteral("absent/")));
    }
    relue.ImportFolder(QString());
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_IMAGE")), 2);
}

// More pictures than one statement writes, then an archive of stored and new
// numbers: each row holds its own picture, the stored ones keep their rows.
TEST_F(ImagesRepasDb, ManyPicturesStoredEachUnderItsNumber)
{
    std::vector<std::pair<const char *, QByteArray>> entrees;
    // The entries hold bare pointers into these byte arrays, so the names must stay alive and
    // unchanged until the archive has been written.
    std::vector<QByteArray> noms;
    // Numbers go up in threes while sides go up in ones: number 30 holds the picture of side 10. A
    // picture stored under its position or under its neighbour's number would be noticed.
    for (int n = 1; n <= 27; ++n)
        noms.push_back(QStringLiteral("Repas%1.png").arg(n * 3).toUtf8());
    for (int n = 1; n <= 27; ++n)
        entrees.emplace_back(noms[std::size_t(n - 1)].constData(), Png(n));
    TRepasImageDistributor images;
    EXPECT_EQ(images.ImportArchive(Zip(entrees)), 27);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 27u);
    for (int n = 1; n <= 27; ++n)
        EXPECT_EQ(std::get<2>(rows.at(n * 3)), Png(n)) << n;
    const int id30 = std::get<0>(rows.at(30));

    TRepasImageDistributor encore;
    // The result counts replaced and new pictures alike: 30 is replaced and 31 is added, which
    // gives 2 here but only one more row, 27 + 1 = 28.
    EXPECT_EQ(encore.ImportArchive(Zip({{"Repas30.png", Png(40)}, {"Repas31.png", Png(31)}})), 2);
    rows = Rows();
    ASSERT_EQ(rows.size(), 28u);
    EXPECT_EQ(std::get<0>(rows.at(30)), id30);
    EXPECT_EQ(std::get<2>(rows.at(30)), Png(40));
    EXPECT_EQ(std::get<2>(rows.at(31)), Png(31));
    EXPECT_EQ(std::get<2>(rows.at(33)), Png(11));
    ASSERT_EQ(encore.Count(), 28);
    // Number 31 is new and has to take its place between 30 and 33; the list must stay in number
    // order without being reloaded.
    for (int i = 1; i < encore.Count(); ++i)
        EXPECT_LT(encore.GetItem(i - 1)->NUMERO, encore.GetItem(i)->NUMERO);
}

TEST_F(ImagesRepasDb, SecondPictureOfOneNumberRefused)
{
    TRepasImageDistributor images;
    auto *a = new TRepasImage;
    a->NUMERO = 4;
    images.Add(a);
    // The second picture stays with a unique_ptr because a refused Add does not take the object
    // over: the caller still has to free it.
    auto b = std::make_unique<TRepasImage>();
    b->NUMERO = 4;
    try {
        images.Add(b.get());
        FAIL() << "two pictures numbered 4";
    } catch (const ERepasImageExist &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Une image avec un numéro identique existe déjà dans le système"));
    }
    EXPECT_EQ(images.Count(), 1);
    images.Add(a); // the item itself is no double
    EXPECT_EQ(images.Count(), 1);
}

// The icon set fetched over HTTPS: a sound archive stores its "Repas<n>.png"
// of the archive's own folder; every faulty one is refused whole.
TEST_F(ImagesRepasDb, DownloadedArchivesStoredOrRefusedWhole)
{
    Serveur("valide");
    TRepasImageDistributor images;
    images.DownloadIcons();
    const auto rows = Rows();
    // Three of the six entries are stored. Number 0, the text file and the picture in the
    // subfolder are skipped without making the archive faulty.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<2>(rows.at(1)), Png(8));
    EXPECT_EQ(std::get<2>(rows.at(3)), Png(3));
    EXPECT_EQ(std::get<2>(rows.at(12)), Png(12));
    EXPECT_EQ(images.Count(), 3);
    // The cases below expect an empty table. The list in images still holds its three pictures, so
    // each case creates a distributor of its own.
    Exec(QStringLiteral("DELETE FROM REPAS_IMAGE"));

    const QString extraction = QStringLiteral("Erreur lors de la décompression des icônes : ");
    const struct
    {
        const char *dossier;
        QString message;
    } cases[] = {
        {"remonte", extraction + QStringLiteral("le nom \"../Repas5.png\" sort du dossier de l'archive.")},
        {"absolu", extraction + QStringLiteral("le nom \"/tmp/Repas5.png\" sort du dossier de l'archive.")},
        {"pasimage", extraction + QStringLiteral("le fichier \"Repas4.png\" n'est pas une image PNG.")},
        {"enorme", extraction + QStringLiteral("le fichier \"Repas9.png\" est trop volumineux.")},
        {"pagehtml", extraction + QStringLiteral("l'archive n'est pas un fichier ZIP lisible.")},
        {"erreur", QStringLiteral("Erreur lors du téléchargement des icônes")},
        {"absent", QStringLiteral("Erreur lors du téléchargement des icônes")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dossier);
        Serveur(c.dossier);
        TRepasImageDistributor refus;
        try {
            // Catching the base class lets the message and the exact exception type both be
            // checked for every case.
            refus.DownloadIcons();
            ADD_FAILURE() << "archive accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
            // A failed request, by status 500 or an unknown path, is a download failure. The HTML
            // page sent with status 200 did arrive, so it counts as an extraction failure.
            const bool classe = std::string(c.dossier) == "erreur" || std::string(c.dossier) == "absent"
                                    ? dynamic_cast<const ERepasImageDownloadFail *>(&e) != nullptr
                                    : dynamic_cast<const ERepasImageExtractFail *>(&e) != nullptr;
            EXPECT_TRUE(classe);
        }
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_IMAGE")), 0);
        EXPECT_EQ(refus.Count(), 0);
    }

    // No address configured: nothing asked of anyone.
    QSettings().remove(QStringLiteral("Deploiement/ServeurMiseAJour"));
    EXPECT_THROW(images.DownloadIcons(), ERepasImageDownloadFail);
}

// A picture is read from the database once, then kept by its item.
TEST_F(ImagesRepasDb, PictureReadOnceAndKept)
{
    TRepasImageDistributor images;
    EXPECT_EQ(images.ImportArchive(Zip({{"Repas2.png", Png(16)}, {"Repas5.png", Png(5)}})), 2);
    TRepasImage *deux = images.FindByNumero(2);
    ASSERT_NE(deux, nullptr);
    const QImage *premiere = deux->GetPng();
    ASSERT_NE(premiere, nullptr);
    EXPECT_EQ(premiere->width(), 16);

    // Another workstation stores other bytes: the item keeps what it read.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE REPAS_IMAGE SET IMAGE_PNG = :bImage, VERSION = 2 WHERE NUMERO = 2"));
    q.ParamByName(QStringLiteral("bImage")).SetAsBytes(Png(30));
    q.ExecSQL();
    // Comparing the pointers shows that the picture was neither read nor built a second time. The
    // pointer belongs to the item and must not be deleted by the caller.
    EXPECT_EQ(deux->GetPng(), premiere);
    EXPECT_EQ(deux->GetPng()->width(), 16);
    EXPECT_EQ(deux->VERSION, 1);

    // A new list reads the new picture and its version.
    TRepasImageDistributor relue;
    EXPECT_EQ(relue.FindByNumero(2)->GetPng()->width(), 30);
    EXPECT_EQ(relue.FindByNumero(2)->VERSION, 2);

    // A row without bytes has no picture; an item never stored none either.
    Exec(QStringLiteral("UPDATE REPAS_IMAGE SET IMAGE_PNG = NULL WHERE NUMERO = 5"));
    // Item 5 of this list has not been asked for its picture before, so it reads the row now and
    // finds NULL. Had it been read earlier, it would still show the old picture.
    EXPECT_EQ(relue.FindByNumero(5)->GetPng(), nullptr);
    TRepasImage seule;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        LoadPngIntoStream(&seule, &buffer);
        FAIL() << "an item never stored was read";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("LoadPngIntoStream: ID invalide"));
    }
    // A positive id passes the check for an invalid one, so the failure now comes from the row not
    // being found, when reading as well as when writing.
    seule.Id = 999;
    EXPECT_THROW(LoadPngIntoStream(&seule, &buffer), Exception);
    // The buffer changes from target to source: LoadPngIntoStream writes into it and
    // InsertPngFromStream reads from it, so it is reopened in the other mode.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    try {
        InsertPngFromStream(&seule, &buffer, 1);
        FAIL() << "a missing row was written";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("UpdatePngFromStream: record introuvable (ID=999)"));
    }

    // The routine replaces the bytes and the version of a stored row.
    QByteArray nouvelle = Png(6);
    QBuffer source(&nouvelle);
    source.open(QIODevice::ReadOnly);
    TRepasImage *cinq = relue.FindByNumero(5);
    // Despite its name the routine writes into an existing row. The version comes from the caller
    // and is set on the item as well as in the table, so the two stay in step.
    InsertPngFromStream(cinq, &source, 4);
    EXPECT_EQ(cinq->VERSION, 4);
    EXPECT_EQ(std::get<2>(Rows().at(5)), Png(6));
    EXPECT_EQ(std::get<1>(Rows().at(5)), 4);
}

} // namespace imagesrepastest
