// The school's logo and signature taken from a file: PNG and JPEG by their
// content, whole and within the size limit; anything else leaves the stored
// picture as it was. Only a user with the school settings right writes them.

#include "core/ImagesEcole.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>

namespace {

// The format has an alpha channel, which lets a test make some pixels transparent afterwards.
QImage Plain(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Keeps the three picture values of GlobalParams and puts them back after each case, since the
// code under test changes them. The copies are declared after env, so they are taken once the test
// data module exists, and they are restored before it is destroyed.
class ImagesEcole : public ::testing::Test
{
protected:
    ImagesEcole()
        : m_logo(GlobalParams.Logo), m_signature(GlobalParams.Signature), m_jpeg(GlobalParams.SignatureJpeg)
    {
    }
    ~ImagesEcole() override
    {
        GlobalParams.Logo = m_logo;
        GlobalParams.Signature = m_signature;
        GlobalParams.SignatureJpeg = m_jpeg;
    }

    // The file's bytes: the picture saved in that format.
    QByteArray Encode(const QImage &image, const char *format)
    {
        // The same file is overwritten by each call. Its name has no suffix, so the format
        // argument alone decides how the picture is saved.
        const QString path = dir.filePath(QStringLiteral("encode"));
        EXPECT_TRUE(image.save(path, format));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // The file is closed when f goes out of scope, so all bytes are written by the time the caller
    // uses the path.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    TestDataModule env;

private:
    QImage m_logo, m_signature;
    QByteArray m_jpeg;
};

// Half a PNG, a text named .png and an oversized file are refused, naming
// why; a PNG (its transparent half white) and a JPEG are stored and reach
// GlobalParams at once.
TEST_F(ImagesEcole, OnlyWholePngAndJpegWithinTheLimitAreStored)
{
    QImage halfClear = Plain(QSize(40, 20), Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            halfClear.setPixelColor(x, y, Qt::transparent);
    const QByteArray png = Encode(halfClear, "PNG");
    QByteArray big = Encode(Plain(QSize(8, 8), Qt::green), "PNG");
    // Still starts as a whole PNG, but the padding alone is as long as the limit, so the size is
    // the only ground for refusal.
    big.append(QByteArray(kImageEcoleTailleMax, '\0'));

    const struct
    {
        const char *name;
        int id;
        QString file;
        QString refusal; // empty: stored
    } cases[] = {
        {"PNG", kImageEcoleLogo, Write("logo.png", png), {}},
        {"JPEG",
         kImageEcoleSignature,
         Write("signature.jpg", Encode(Plain(QSize(30, 10), Qt::red), "JPG")),
         {}},
        {"texte renommé", kImageEcoleLogo, Write("texte.png", "Ceci n'est pas une image.\n"),
         "n'est pas une image PNG ou JPEG"},
        {"PNG tronqué", kImageEcoleLogo, Write("tronque.png", png.left(png.size() / 2)),
         "n'est pas une image lisible"},
        {"trop grand", kImageEcoleSignature, Write("grand.png", big), "dépasse la taille maximale de 1 Mo"},
        {"absent", kImageEcoleLogo, dir.filePath("absent.png"), "n'est pas une image lisible"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A known 5 x 5 picture is stored and loaded into GlobalParams before each file, so that a
        // refusal can be seen to leave both the database and the loaded picture alone.
        DataModule1->SaveSchoolImage(c.id, Plain(QSize(5, 5), Qt::yellow));
        DataModule1->LoadSchoolPictures();
        const QByteArray before = DataModule1->LoadSchoolImageGraphic(c.id);
        QString why;
        const bool stored = EnregistreImageEcole(c.id, c.file, why);
        // A reference, so the checks below see the picture as it is after the call.
        const QImage &shown = c.id == kImageEcoleLogo ? GlobalParams.Logo : GlobalParams.Signature;
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(stored);
            EXPECT_EQ(why, QStringLiteral("Le fichier « %1 » %2 : l'image enregistrée est conservée.")
                               .arg(c.file, c.refusal));
            EXPECT_EQ(DataModule1->LoadSchoolImageGraphic(c.id), before);
            EXPECT_EQ(shown.size(), QSize(5, 5));
            continue;
        }
        // Stops the test here, as the pixel checks below make no sense on the old 5 x 5 picture.
        ASSERT_TRUE(stored) << why.toStdString();
        EXPECT_TRUE(why.isEmpty());
        EXPECT_NE(DataModule1->LoadSchoolImageGraphic(c.id), before);
        ASSERT_EQ(shown.size(), c.id == kImageEcoleLogo ? QSize(40, 20) : QSize(30, 10));
        if (c.id == kImageEcoleLogo) {
            // x = 5 lies in the blue half and x = 35 in the transparent one, which must come out
            // nearly white. Thresholds are used rather than exact colours, which a JPEG doesn't
            // keep.
            EXPECT_GT(qBlue(shown.pixel(5, 10)), 200);
            EXPECT_LT(qRed(shown.pixel(5, 10)), 60);
            EXPECT_GT(qGray(shown.pixel(35, 10)), 230);
        } else {
            EXPECT_GT(qRed(shown.pixel(15, 5)), 200);
            // The signature is also held as JPEG bytes, which must be the very bytes stored.
            EXPECT_EQ(GlobalParams.SignatureJpeg, DataModule1->LoadSchoolImageGraphic(kImageEcoleSignature));
        }
    }

    // The loop's last signature file was refused, so the yellow picture is still there to remove.
    // The logo must survive this.
    SupprimeImageEcole(kImageEcoleSignature);
    EXPECT_TRUE(DataModule1->LoadSchoolImageGraphic(kImageEcoleSignature).isEmpty());
    EXPECT_TRUE(GlobalParams.Signature.isNull());
    EXPECT_TRUE(GlobalParams.SignatureJpeg.isEmpty());
    EXPECT_FALSE(GlobalParams.Logo.isNull());
}

// Without the change right or the Etablissement module, neither a store nor
// a removal writes anything; the other users store.
TEST_F(ImagesEcole, WritesNeedTheSchoolSettingsRight)
{
    const QString file = Write("logo.png", Encode(Plain(QSize(12, 6), Qt::blue), "PNG"));
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        // Stored before the session starts, and the session ends with each pass, so this setup
        // never runs as the user under test.
        DataModule1->SaveSchoolImage(kImageEcoleLogo, Plain(QSize(5, 5), Qt::yellow));
        const QByteArray before = DataModule1->LoadSchoolImageGraphic(kImageEcoleLogo);
        SessionDroits session(u.user);
        QString why;
        // Only the module is named, so money and past year stay false: two of the six users are
        // refused and the other four store.
        if (RefuseAttendu(u.manque, {.module = true})) {
            EXPECT_THROW(EnregistreImageEcole(kImageEcoleLogo, file, why), EDroitRefuse);
            EXPECT_THROW(SupprimeImageEcole(kImageEcoleLogo), EDroitRefuse);
            EXPECT_EQ(DataModule1->LoadSchoolImageGraphic(kImageEcoleLogo), before);
        } else {
            EXPECT_TRUE(EnregistreImageEcole(kImageEcoleLogo, file, why)) << why.toStdString();
            EXPECT_NE(DataModule1->LoadSchoolImageGraphic(kImageEcoleLogo), before);
        }
    }
}

// Damaged pictures, seeded so a failure replays: each is read or refused
// with its reason, never both, never a crash.
TEST_F(ImagesEcole, DamagedPicturesAreReadOrRefusedWithAReason)
{
    // Even turns damage the PNG and odd ones the JPEG, 200 times each.
    const QByteArray sains[] = {Encode(Plain(QSize(30, 20), Qt::red), "PNG"),
                                Encode(Plain(QSize(30, 20), Qt::darkGreen), "JPEG")};
    // Each draw depends on those before it, so adding or moving one changes all the pictures that
    // follow.
    QRandomGenerator r(20261218);
    int lues = 0, refusees = 0;
    for (int tour = 0; tour < 400; ++tour) {
        SCOPED_TRACE(tour);
        QByteArray octets = sains[tour % 2];
        // One to four changes, the upper bound being excluded. A cut at position 0 empties the
        // data and ends the loop, since no position is left to draw.
        for (int n = r.bounded(1, 5); n > 0 && !octets.isEmpty(); --n) {
            const qsizetype ou = r.bounded(int(octets.size()));
            // Overwrites a byte, cuts the rest off, or inserts 1 to 63 copies of one byte.
            switch (r.bounded(3)) {
            case 0:
                octets[ou] = char(r.bounded(256));
                break;
            case 1:
                octets.truncate(ou);
                break;
            default:
                octets.insert(ou, QByteArray(r.bounded(1, 64), char(r.bounded(256))));
            }
        }
        QString erreur;
        // Named .png on JPEG turns too, so the suffix doesn't tell the format.
        const QImage image = LitImageEcole(Write(QStringLiteral("abime.png"), octets), erreur);
        // Exactly one must hold: a null image with a reason, or an image without one.
        EXPECT_NE(image.isNull(), erreur.isEmpty());
        (image.isNull() ? refusees : lues)++;
    }
    // Both outcomes must occur, or the loop would also pass with a reader that refuses everything
    // or accepts everything.
    EXPECT_GT(lues, 0);
    EXPECT_GT(refusees, 0);
}

} // namespace
