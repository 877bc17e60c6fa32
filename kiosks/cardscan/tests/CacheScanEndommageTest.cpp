// The card-scan kiosk's four files fed damaged, random and hostile input:
// the offline start stops with the damaged file's French message, files and
// folder left as they were, or every person of the tables is found by the
// code a scan gives, without a crash or a stray exception.

#include "kiosks/cardscan/tests/ScanFixture.h"

#include "platform/TFileTable.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Saving, restoring and comparing all walk this list, and the random test picks its target with
// round % 4, so adding a name means changing that modulus too.
const char *const kCacheScanEndFichiers[] = {TCacheScan::FichierEleves, TCacheScan::FichierPersonnels,
                                             TCacheScan::FichierClasses, TCacheScan::FichierTypesRepas};

// Nothing for what is no plain file (opening a named pipe would wait).
QByteArray CacheScanEndOctets(const QString &chemin)
{
    if (!QFileInfo(chemin).isFile())
        return QByteArray();
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here leaves only this helper; the calling test is marked failed but goes on.
void CacheScanEndEcrit(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(octets), octets.size());
}

QStringList CacheScanEndEntrees(const QString &dossier)
{
    // Hidden and System entries are listed so that a leftover dot file or a named pipe shows up as
    // well, and sorting by name lets two listings be compared directly.
    return QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// Changes values through SQLite itself, so the file stays a well-formed database and only its
// contents are wrong, unlike the cases that overwrite bytes.
void CacheScanEndSql(const QString &chemin, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(chemin).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

QByteArray CacheScanEndPng(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(30, 140, 200));
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is saved.
    QPainter(&image).drawLine(0, 0, w - 1, h - 1);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return png;
}

// The PNG chunks' checksum.
quint32 CacheScanEndCrc32(const QByteArray &octets)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : octets) {
        crc ^= quint8(c);
        // One bit per turn: 0 - (crc & 1) is all ones when the low bit is set and zero otherwise,
        // so the polynomial is applied only for a set bit.
        for (int b = 0; b < 8; ++b)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Keeps the bytes of four good files in memory, so that each case can damage the folder and the
// next one start from the same state without another online start.
class CacheScanEndommage : public ScanFixture
{
protected:
    CacheScanEndommage()
    {
        // The photo has to be in the database before Borne() runs, since the staff file is written
        // from there; the random test relies on it to have pictures to show.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET PHOTO = :p WHERE PERSONNEL_ID = :i"));
        q.ParamByName(QStringLiteral("p")).SetAsBytes(CacheScanEndPng(20, 24));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(personnelId);
        q.ExecSQL();
        Borne(); // the online start writes the four files
        for (const char *f : kCacheScanEndFichiers)
            bons.insert(QLatin1String(f), CacheScanEndOctets(Chemin(f)));
        entrees = CacheScanEndEntrees(folder);
    }

    QString Chemin(const char *fichier) const { return folder + QLatin1Char('/') + QLatin1String(fichier); }

    // Puts the four files back but removes nothing else, so a stray entry left by a read stays
    // visible in the folder listing.
    void Remet()
    {
        for (const char *f : kCacheScanEndFichiers) {
            const QString c = Chemin(f);
            // A case may have put a folder or a named pipe where the file was. Both must go first:
            // a folder cannot be opened for writing, and opening a pipe would wait for a reader.
            if (QFileInfo(c).isDir())
                QDir(c).removeRecursively();
            else
                QFile::remove(c);
            CacheScanEndEcrit(c, bons.value(QLatin1String(f)));
        }
    }

    QHash<QString, QByteArray> bons;
    QStringList entrees; // the kiosk folder after the online start
};

TEST_F(CacheScanEndommage, HostileFilesStopTheOfflineReadNamingTheFileAndAreLeftAsTheyAre)
{
    // Adding 2^32 to an identifier leaves its low 32 bits unchanged, so a reader that merely
    // narrowed to int would take it for the valid one. The NIVEAU and TYPE_PERSONNEL cases use
    // 2^40 and -2^33, which would narrow to 0.
    const qint64 auDela = qint64(1) << 32;
    const struct
    {
        const char *fichier;
        std::function<void(const QString &)> prepare;
        const char *attendu;
    } cas[] = {
        {TCacheScan::FichierEleves,
         [](const QString &c) {
             // The start of the file, its header included, is still genuine; only the second half
             // is gone.
             const QByteArray o = CacheScanEndOctets(c);
             CacheScanEndEcrit(c, o.left(o.size() / 2));
         },
         "n'a pas pu être lu"},
        {TCacheScan::FichierPersonnels,
         [](const QString &c) { CacheScanEndEcrit(c, QByteArray(16384, '\0')); }, "n'a pas pu être lu"},
        {TCacheScan::FichierClasses,
         [](const QString &c) {
             // Readable text in another format: a CSV file with a UTF-8 byte order mark.
             CacheScanEndEcrit(c, "\xEF\xBB\xBF"
                                  "NOM;NIVEAU;ID\r\n1A;1;1A\r\n");
         },
         "n'a pas pu être lu"},
        {TCacheScan::FichierTypesRepas,
         [](const QString &c) {
             const QString t = QStringLiteral("ID;LIBELLE\r\n1;Repas chaud\r\n");
             // The same kind of text in UTF-16, hence two bytes for each unit of t.size(). The
             // mark's length is given explicitly.
             CacheScanEndEcrit(c, QByteArray("\xFF\xFE", 2) +
                                      QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2));
         },
         "n'a pas pu être lu"},
        {TCacheScan::FichierEleves, [](const QString &c) { CacheScanEndEcrit(c, "ID\rNOM\r1\rDUPONT\r"); },
         "n'a pas pu être lu"},
        {TCacheScan::FichierEleves,
         [](const QString &c) {
             QFile::remove(c);
             // A folder with something inside takes the file's name, so the name exists but is no
             // plain file.
             ASSERT_TRUE(QDir().mkpath(c + QStringLiteral("/dedans")));
         },
         "est introuvable"},
        {TCacheScan::FichierClasses,
         [](const QString &c) {
             QFile::remove(c);
             // A plain open for reading would block here until someone writes, so the read has to
             // look at the kind of entry first.
             ASSERT_EQ(::mkfifo(QFile::encodeName(c).constData(), 0600), 0);
         },
         "est introuvable"},
        {TCacheScan::FichierEleves,
         [](const QString &c) {
             // hex() writes two characters a byte, so the value is 600 characters long.
             CacheScanEndSql(c, QStringLiteral("UPDATE ROWS SET C6 = hex(zeroblob(300))"));
         },
         "valeur plus longue que son champ"},
        {TCacheScan::FichierPersonnels,
         [](const QString &c) { CacheScanEndSql(c, QStringLiteral("UPDATE ROWS SET C3 = X'0041FF00'")); },
         "valeur d'un autre type que son champ"},
        // Numbers the file holds but the kiosk cannot use.
        {TCacheScan::FichierEleves,
         [&](const QString &c) {
             // Only the fixture's pupil is changed. The expected text stops at 4294967 because the
             // remaining digits depend on the identifier: 2^32 is 4294967296, and the prefix holds
             // for identifiers up to 703.
             CacheScanEndSql(
                 c,
                 QStringLiteral("UPDATE ROWS SET C0 = %1 WHERE C0 = %2").arg(auDela + eleveId).arg(eleveId));
         },
         "champ ID : la valeur 4294967"},
        {TCacheScan::FichierEleves,
         [](const QString &c) { CacheScanEndSql(c, QStringLiteral("UPDATE ROWS SET C8 = 1e300")); },
         "enregistrement 1, champ BALANCE : la valeur 1e+300 est hors limites."},
        {TCacheScan::FichierPersonnels,
         [](const QString &c) { CacheScanEndSql(c, QStringLiteral("UPDATE ROWS SET C6 = -1e18")); },
         "champ BALANCE : la valeur -1e+18 est hors limites."},
        {TCacheScan::FichierTypesRepas,
         [](const QString &c) { CacheScanEndSql(c, QStringLiteral("UPDATE ROWS SET C3 = 1e20")); },
         "champ MONTANT : la valeur 1e+20 est hors limites."},
        {TCacheScan::FichierClasses,
         [](const QString &c) { CacheScanEndSql(c, QStringLiteral("UPDATE ROWS SET C1 = 1099511627776")); },
         "champ NIVEAU : la valeur 1099511627776 est hors limites."},
        {TCacheScan::FichierPersonnels,
         [](const QString &c) { CacheScanEndSql(c, QStringLiteral("UPDATE ROWS SET C5 = -8589934592")); },
         "champ TYPE_PERSONNEL : la valeur -8589934592 est hors limites."},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.fichier << " " << c.attendu);
        Remet();
        c.prepare(Chemin(c.fichier));
        // Recorded after the damage, so the damaged state is the reference: the read may neither
        // repair, replace nor delete what it found.
        const QStringList avantEntrees = CacheScanEndEntrees(folder);
        QHash<QString, QByteArray> avant;
        for (const char *f : kCacheScanEndFichiers)
            avant.insert(QLatin1String(f), CacheScanEndOctets(Chemin(f)));
        TCacheScan cache(nullptr, true, QString(), folder);
        // Only EKioskCache is caught; an exception of another type ends the test as a failure.
        try {
            cache.LoadDataSets();
            ADD_FAILURE() << "read";
        } catch (const EKioskCache &e) {
            // The message must open with the damaged file's own name, which shows that the three
            // good files were not blamed.
            EXPECT_TRUE(
                e.Message().startsWith(QStringLiteral("Le fichier « %1 »").arg(QLatin1String(c.fichier))))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.attendu))) << e.Message().toStdString();
        }
        // The listing matters for the folder and pipe cases, where CacheScanEndOctets answers
        // empty before and after and could not tell that the entry had gone.
        EXPECT_EQ(CacheScanEndEntrees(folder), avantEntrees);
        for (const char *f : kCacheScanEndFichiers)
            EXPECT_EQ(CacheScanEndOctets(Chemin(f)), avant.value(QLatin1String(f))) << f;
    }
}

// An amount past the money limits once went through the start and stopped
// the first scan of the pupil with a conversion error.
TEST_F(CacheScanEndommage, AnAmountPastTheLimitsStopsTheOfflineStartNotTheScan)
{
    CacheScanEndSql(Chemin(TCacheScan::FichierEleves), QStringLiteral("UPDATE ROWS SET C8 = 1e300"));
    {
        // The refused kiosk lives in its own block, so it is destroyed before the checks that it
        // recorded nothing.
        TControleurScan borne(folder);
        EXPECT_FALSE(borne.Start(true));
        EXPECT_TRUE(
            borne.StartMessage().startsWith(QStringLiteral("Le fichier « DataSetEleve » n'a pas pu être lu")))
            << borne.StartMessage().toStdString();
    }
    EXPECT_TRUE(Lignes().isEmpty());
    EXPECT_EQ(CountRows(), 0);

    // With the good file back, the same pupil's scan is recorded, so the refusal came from the
    // amount and not from the fixture.
    Remet();
    auto remise = Borne(true);
    EXPECT_EQ(remise->HandleScan(matricule), TIssueScan::Enregistre);
}

// Photos the kiosk kept are shown when they decode, else said absent.
TEST_F(CacheScanEndommage, HostilePhotosAreSaidAbsent)
{
    QByteArray geant = CacheScanEndPng(4, 4);
    // The header's width and height (bytes 16 to 23) made 100000 each, its
    // checksum made again: a picture whose pixels would need 40 GB.
    for (int i : {16, 20}) {
        // 100000 is 0x000186A0, stored high byte first as 00 01 86 A0.
        geant[i] = 0;
        geant[i + 1] = 1;
        geant[i + 2] = char(0x86);
        geant[i + 3] = char(0xA0);
    }
    // The checksum covers the chunk's type and data, 4 + 13 bytes from offset 12, and is stored at
    // 29 to 32, high byte first. Left stale, it would let a decoder refuse the picture for its
    // checksum and never reach the size.
    const quint32 crc = CacheScanEndCrc32(geant.mid(12, 17));
    for (int k = 0; k < 4; ++k)
        geant[29 + k] = char(crc >> (24 - 8 * k));
    const struct
    {
        const char *nom;
        QByteArray photo;
        bool vue;
    } cas[] = {
        {"bonne", CacheScanEndPng(20, 24), true},
        {"vide", QByteArray(), false},
        {"coupée", CacheScanEndPng(20, 24).left(40), false},
        {"signature seule", QByteArray("\x89PNG\r\n\x1a\n", 8), false},
        {"octets nuls", QByteArray(500, '\0'), false},
        {"cent mille pixels de côté", geant, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        Remet();
        // Hexadecimal lets arbitrary bytes into the SQL text; the empty photo becomes X'', a blob
        // of length zero.
        CacheScanEndSql(Chemin(TCacheScan::FichierPersonnels),
                        QStringLiteral("UPDATE ROWS SET C4 = X'%1' WHERE C0 = %2")
                            .arg(QString::fromLatin1(c.photo.toHex()))
                            .arg(personnelId));
        TCacheScan cache(nullptr, true, QString(), folder);
        // Must not throw in any case: a bad photo costs only the picture, never the start of the
        // kiosk.
        cache.LoadDataSets();
        QImage photo;
        // The answer and the image have to agree, so a refused photo may not leave a half-decoded
        // picture behind.
        EXPECT_EQ(cache.LoadPhotoPersonnel(personnelId, photo), c.vue);
        EXPECT_EQ(photo.isNull(), !c.vue);
    }
}

// Random damage to one of the four files in turn (bytes changed, cut, or
// trailing bytes): the offline read either stops with that file's message,
// or every person is found by code and by id, every type and level is
// listed, and a photo is shown or said absent.
TEST_F(CacheScanEndommage, FichiersAbimesAuHasard)
{
    // A fixed seed makes every run draw the same damage, so the round number in the trace is
    // enough to find a failing case again.
    QRandomGenerator random(1433);
    int lus = 0, refuses = 0, photos = 0;
    for (int round = 0; round < 320; ++round) {
        SCOPED_TRACE(round);
        Remet();
        // 320 rounds over four files give each file 80.
        const char *cible = kCacheScanEndFichiers[round % 4];
        QByteArray octets = bons.value(QLatin1String(cible));
        // Of six equally likely draws, one cuts the file, one lengthens it and the other four
        // change one to three bytes.
        switch (random.bounded(6)) {
        case 0:
            // The bound is exclusive, so at least one byte is lost and the file may end up empty.
            octets.truncate(random.bounded(int(octets.size())));
            break;
        case 1:
            // The upper bound is exclusive: 1 to 63 bytes are added.
            for (int k = random.bounded(1, 64); k > 0; --k)
                octets.append(char(random.bounded(256)));
            break;
        default:
            for (int m = 1 + random.bounded(3); m > 0; --m) {
                int at = random.bounded(int(octets.size()));
                // Redraws until a byte in use is hit; it ends because the file holds bytes other
                // than zero.
                while (octets.at(at) == 0) // the free space's zeros mean nothing
                    at = random.bounded(int(octets.size()));
                // Either a random value, which may happen to equal the old one, or one flipped
                // bit, which always differs.
                octets[at] = random.bounded(2) ? char(random.bounded(256))
                                               : char(octets.at(at) ^ (1 << random.bounded(8)));
            }
        }
        CacheScanEndEcrit(Chemin(cible), octets);
        TCacheScan cache(nullptr, true, QString(), folder);
        try {
            cache.LoadDataSets();
            ++lus;
            const TFileTable &eleves = cache.Eleves();
            for (int r = 0; r < eleves.RecordCount(); ++r) {
                const int id = eleves.Value(r, QStringLiteral("ID")).toInt();
                const QString code = eleves.AsString(r, QStringLiteral("MATRICULE"));
                // A row without a code cannot be scanned, so it is looked up by identifier only.
                if (!code.isEmpty()) {
                    const std::optional<TEleveCds> e = cache.FindEleveCds(code);
                    ASSERT_TRUE(e) << code.toStdString();
                    // Case is ignored because damage can change the case of a letter in the stored
                    // code.
                    EXPECT_EQ(e->Matricule.compare(code, Qt::CaseInsensitive), 0);
                }
                EXPECT_TRUE(cache.EleveById(id));
                QImage photo;
                const bool vue = cache.LoadPhotoEleve(id, photo);
                EXPECT_EQ(vue, !photo.isNull());
            }
            const TFileTable &personnels = cache.Personnels();
            for (int r = 0; r < personnels.RecordCount(); ++r) {
                const int id = personnels.Value(r, QStringLiteral("ID")).toInt();
                const QString code = personnels.AsString(r, QStringLiteral("MATRICULE"));
                // The scanned code loses its blanks.
                if (!code.isEmpty() && !code.contains(QLatin1Char(' ')))
                    EXPECT_TRUE(cache.FindPersonnelCds(code)) << code.toStdString();
                // Stops the test when nothing is found, since p is dereferenced just below.
                const std::optional<TPersonnelCds> p = cache.PersonnelById(id);
                ASSERT_TRUE(p);
                // The list for this person's own type holds at least that person, even when the
                // damage changed the type.
                EXPECT_EQ(cache.PersonnelsType(p->TypePersonnel).isEmpty(), false);
                QImage photo;
                const bool vue = cache.LoadPhotoPersonnel(id, photo);
                EXPECT_EQ(vue, !photo.isNull());
                // Adds one for each staff photo shown; pupils' photos are checked above but not
                // counted.
                photos += vue;
            }
            for (const TTypeRepasScan &t : cache.TypesRepasCds())
                EXPECT_TRUE(cache.TypeRepas(t.Id));
            // Each class is looked for under its own level, so none of these lists may be empty.
            const TFileTable &classes = cache.Classes();
            for (int r = 0; r < classes.RecordCount(); ++r)
                EXPECT_FALSE(
                    cache.ClassesNiveau(classes.Value(r, QStringLiteral("NIVEAU")).toInt(), 1000).isEmpty());
        } catch (const EKioskCache &e) {
            // Being refused is a valid outcome, provided the message names the file damaged in
            // this round. Even a file cut to nothing must be called unreadable here, not missing.
            ++refuses;
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Le fichier « %1 » n'a pas pu être lu : ").arg(QLatin1String(cible))))
                << e.Message().toStdString();
        } catch (const Exception &e) {
            // Caught inside the loop so that the remaining rounds still run.
            ADD_FAILURE() << "not the file's message: " << e.Message().toStdString();
        }
        // Holds whether the read succeeded or stopped. The listing can be compared with the one
        // from the online start because this test rewrites files under their own names.
        EXPECT_EQ(CacheScanEndOctets(Chemin(cible)), octets);
        EXPECT_EQ(CacheScanEndEntrees(folder), entrees);
    }
    // Both sides were met often, and photos were shown.
    EXPECT_GT(lus, 50);
    // These floors keep the test meaningful: if nearly every round went the same way, the checks
    // of the other branch would hardly run and still pass.
    EXPECT_GT(refuses, 50);
    EXPECT_GT(photos, 50);
}

} // namespace
