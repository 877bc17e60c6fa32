// The device exchange files: writers against golden files (CR LF and
// Windows-1252 kept byte for byte), readers as tables, the name listings and
// local names, the quarantine, and the photo date of each device family.

#include "kiosks/devicesync/FichiersAppareils.h"

#include "absences/TerminalScanner.h"
#include "core/Database.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// The source root is a compile-time string literal pasted to the folder name, so the golden files
// are found in the source tree whatever directory the tests run from.
QString FichiersTestGoldenChemin(const char *nom)
{
    return QStringLiteral(QUIO_ROOT_DIR "/kiosks/devicesync/tests") + QStringLiteral("/golden/") +
           QString::fromUtf8(nom);
}

// Compares with the golden file; QUIO_DUMP_GOLDEN writes what was produced
// beside it (".actuel") to look at, never over it.
void FichiersTestGolden(const QByteArray &octets, const char *nom)
{
    // One test often compares several files in a row; the trace puts the file's name on each
    // failure below.
    SCOPED_TRACE(nom);
    QFile f(FichiersTestGoldenChemin(nom));
    const bool lu = f.open(QIODevice::ReadOnly);
    // A missing golden file counts as empty here, so with QUIO_DUMP_GOLDEN set the output of a
    // brand-new form is still written out before the assertion below fails.
    const QByteArray attendu = lu ? f.readAll() : QByteArray();
    if (qEnvironmentVariableIsSet("QUIO_DUMP_GOLDEN") && attendu != octets) {
        QFile d(FichiersTestGoldenChemin(nom) + QStringLiteral(".actuel"));
        if (d.open(QIODevice::WriteOnly))
            d.write(octets);
    }
    // The assertion comes after the dump on purpose. It leaves only this helper, not the calling
    // test, which goes on to its next golden file.
    ASSERT_TRUE(lu) << "golden file missing";
    EXPECT_EQ(octets, attendu) << "got:\n" << octets.toStdString();
}

} // namespace

// ---- encoding

TEST(OctetsAppareil, WindowsCodePageAndCrLf)
{
    // In Windows-1252 "é" is the byte E9 and "€" is 80; "ł" has no place there and becomes "?".
    // Each line gets its CR LF, the last one too.
    EXPECT_EQ(OctetsAppareil({QStringLiteral("é;€;ł;"), QStringLiteral("a")}),
              QByteArray("\xE9;\x80;?;\r\na\r\n"));
    // A field may hold neither the separator nor a line end, or the device would see extra columns
    // or lines. Each such character becomes one blank, so CR LF gives two, and a ";" follows every
    // field: the empty third one shows as the second of the two closing ";".
    EXPECT_EQ(LigneAppareil({QStringLiteral("A;B"), QStringLiteral("x\r\ny"), QString()}),
              QStringLiteral("A B;x  y;;"));
}

TEST(OctetsAppareil, WrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("Eleves.txt"));
    QString erreur;
    // The second write goes over an existing file: the old content must be gone entirely, not just
    // overwritten at its start.
    ASSERT_TRUE(EcritFichierAppareil(chemin, "ancien\r\n", erreur));
    ASSERT_TRUE(EcritFichierAppareil(chemin, "nouveau\r\n", erreur));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("nouveau\r\n"));
    // Nothing else may stay in the folder, such as a working copy: a device or a later listing
    // would take it for a file to exchange.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Eleves.txt")});

    // The parent folder does not exist and is not created: the write fails, and the message names
    // the file alone, without its path.
    EXPECT_FALSE(EcritFichierAppareil(dir.filePath(QStringLiteral("absent/Eleves.txt")), "x", erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Le fichier « Eleves.txt » n'a pas pu être écrit")))
        << erreur.toStdString();
}

// ---- meal types and balance settings (no database)

class FichiersTypes : public ::testing::Test
{
protected:
    FichiersTypes()
    {
        // A hot meal, a plain supplement with ";" in its label, a priced
        // supplement of kind 4, an obsolete type.
        Ajoute(11, "Repas chaud", 1, 0, 350, false);
        Ajoute(12, "Potage; maison", 2, 0, 120, false);
        Ajoute(13, "Crudités", 2, 4, 45, false);
        Ajoute(14, "Ancien menu", 1, 0, 500, true);
    }
    // The list holds raw pointers made by Ajoute, and the fixture owns them. GoogleTest builds a
    // new fixture for each test, so no type is shared between tests.
    ~FichiersTypes() override { qDeleteAll(types); }

    // Builds one meal type from an amount in cents. The six tariffs are spread ten cents apart
    // above it, so no two prices of a type are equal and a column taken from the wrong tariff
    // shows: 350 gives 3.50 as amount, then 3.60 for tariff 1 up to 4.10 for tariff 6.
    void Ajoute(int id, const char *libelle, int typeRepas, int typeSupplement, int centimes, bool obsolete)
    {
        auto *t = new TTypeRepas;
        t->Id = id;
        t->LIBELLE = QString::fromUtf8(libelle);
        t->TYPE_REPAS = std::uint8_t(typeRepas);
        t->TYPE_SUPPLEMENT = std::uint8_t(typeSupplement);
        t->MONTANT = Prix(centimes);
        // The tariffs are six separate members, not an array; their addresses in order let the
        // loop reach them by number.
        Currency *tarifs[] = {&t->TARIF_1, &t->TARIF_2, &t->TARIF_3, &t->TARIF_4, &t->TARIF_5, &t->TARIF_6};
        for (int n = 1; n <= 6; ++n)
            *tarifs[n - 1] = Prix(centimes + n * 10);
        t->FLG_OBSOLETE = obsolete;
        types << t;
    }
    // Goes through a text with two decimals, 45 becoming "0.45", so that Currency is not handed a
    // binary fraction.
    static Currency Prix(int c) { return Currency::FromString(QString::number(c / 100.0, 'f', 2)); }

    QList<TTypeRepas *> types;
};

TEST_F(FichiersTypes, TabletForm)
{
    FichiersTestGolden(OctetsAppareil(LignesTypeRepasTablette(types)), "TypeRepas_tablette.txt");
}

TEST_F(FichiersTypes, PhoneFormByTariffOrAmount)
{
    // The flag chooses between the tariffs and the single amount, and each choice has its own
    // golden file over the same four types.
    FichiersTestGolden(OctetsAppareil(LignesTypeRepasTelephone(types, true)),
                       "TypeRepas_telephone_tarifs.txt");
    FichiersTestGolden(OctetsAppareil(LignesTypeRepasTelephone(types, false)),
                       "TypeRepas_telephone_montant.txt");
}

// Only a threshold below zero turns the rule on: GestionSolde is then 2 and the threshold is
// written with a decimal comma and no useless zeros, -2.5 as "-2,5" and -10 as "-10". Zero and
// above give 0 on both lines, so 7.25 is not written at all.
TEST(ParamsRepas, ThresholdSignDecidesTheBalanceRule)
{
    const struct
    {
        double seuil;
        const char *octets;
    } cas[] = {{-2.5, "GestionSolde=2\r\nSeuilNegatifRepas=-2,5\r\n"},
               {-10, "GestionSolde=2\r\nSeuilNegatifRepas=-10\r\n"},
               {0, "GestionSolde=0\r\nSeuilNegatifRepas=0\r\n"},
               {7.25, "GestionSolde=0\r\nSeuilNegatifRepas=0\r\n"}};
    for (const auto &c : cas)
        EXPECT_EQ(OctetsAppareil(LignesParamsRepas(c.seuil)), QByteArray(c.octets)) << c.seuil;
    FichiersTestGolden(OctetsAppareil(LignesParamsRepas(-2.5)), "ParamsRepas_negatif.txt");
}

// ---- pupil and staff lines over the small demo school

struct FichiersKiosquesDabord
{
    // Base classes are built in the order they are listed, so this one registers the kiosk tables
    // before the constructor of RepasAnneeDb runs. Listing it second in FichiersEcole, or
    // registering in that class's own constructor body, would come too late for it.
    FichiersKiosquesDabord() { RegisterKiosksSchema(); }
};

class FichiersEcole : private FichiersKiosquesDabord, public RepasAnneeDb
{
protected:
    // Prepares the rows that the forms must cope with. The constructor runs before each test, so a
    // test only has to load the year to see them.
    FichiersEcole()
    {
        // This copy of the school serves only to choose the two pupils. The rows change after it
        // is loaded, which is why each test that needs the school calls LoadYear again.
        auto ecole = LoadYear();
        accents = PupilOfClass(*ecole, 'P')->ELEVE_ID;
        photo = PupilOfClass(*ecole, 'M')->ELEVE_ID;
        // The name and the card number both hold a ";", which the writers must not let through as
        // a separator; the accents and the hyphen check the encoding and the name itself.
        Sql(QStringLiteral("UPDATE ELEVES SET NOM = :s1, PRENOM = :s2, CODE_CARTE = :s3 WHERE ELEVE_ID = :i"),
            {QStringLiteral("Lefèvre;Dupont"), QStringLiteral("Zoé-Anaïs"), QStringLiteral("C;42")}, accents);
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) VALUES "
                           "(:i, :b, 0, :d)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(photo);
        // Only the opening marker of a JPEG followed by plain text: enough for a photo to exist,
        // but not an image that could be decoded.
        q.ParamByName(QStringLiteral("b")).SetAsBytes(QByteArray("\xFF\xD8\xFF\xE0jpeg"));
        // The day, minute and second have a single digit, so a stamp written without leading
        // zeros, or with two parts swapped, differs from the golden file.
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDateTime(2024, 10, 3, 14, 5, 9));
        q.ExecSQL();
        // A balance with a decimal, and the two exit types that change the phone fields.
        TQuery p(DataModule1->DBItm);
        p.SQL().Add(
            QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                           "DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (90001, :i, :m, 1, :d, :a)"));
        p.ParamByName(QStringLiteral("i")).SetAsInteger(accents);
        p.ParamByName(QStringLiteral("m")).SetAsCurrency(Cents(1250));
        p.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(2024, 9, 10));
        p.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        p.ExecSQL();
        // The renamed pupil gets exit type 2 and the pupil with the photo type 1, so both cases
        // appear among the chosen lines.
        for (const auto &[id, type] : {std::pair{accents, 2}, std::pair{photo, 1}}) {
            // The demo school may or may not have this row already. Inserting it when absent and
            // then updating works in both cases, where an UPDATE alone would silently change
            // nothing for a pupil without a row.
            Sql(QStringLiteral(
                    "INSERT INTO INFO_ELEVE (ELEVE_ID) VALUES (:i) ON CONFLICT (ELEVE_ID) DO NOTHING"),
                {}, id);
            // The type is written into the statement because Sql binds only texts and the one id.
            Sql(QStringLiteral("UPDATE INFO_ELEVE SET TYPE_SORTIE_AUTO = %1 WHERE ELEVE_ID = :i").arg(type),
                {}, id);
        }
        // Staff lines: the first four members get a matricule, the second a
        // hyphenated name, the third the staff tariff and billing, the fourth
        // a card and free meals; the retired record, with one too, stays out.
        const struct
        {
            int id;
            // A piece of SQL pasted as it stands into the UPDATE below, so its quotes are part of
            // it; only constants of this table belong here.
            const char *sql;
        } membres[] = {
            {school.staffIds.value(0), "MATRICULE = 'P-001'"},
            {school.staffIds.value(1), "MATRICULE = 'P-002', NOM = 'Lemaire-Roux'"},
            {school.staffIds.value(2), "MATRICULE = 'P-003', TYPE_TARIF = 2, FLG_FACTURER = 1"},
            {school.staffIds.value(3), "MATRICULE = ' P-004 ', CODE_CARTE = 'B77', FLG_REPAS_GRATUIT = 1"},
            {school.archivedStaffId, "MATRICULE = 'P-999'"},
            {school.directPurchaseStaffId, "MATRICULE = '   '"},
        };
        // Two entries are there for their blanks: ' P-004 ' has one on each side of the matricule,
        // and the direct-purchase member has a matricule made of blanks only.
        for (const auto &m : membres)
            Sql(QStringLiteral("UPDATE PERSONNEL SET %1 WHERE PERSONNEL_ID = :i").arg(QLatin1String(m.sql)),
                {}, m.id);
    }

    // Runs one statement with its texts bound to :s1, :s2 and so on in list order, and the id to
    // :i. The numbering starts at 1 while the list starts at 0, and each statement must contain :i
    // even when it has no text.
    static void Sql(const QString &sql, const QStringList &textes, int id)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (int i = 0; i < textes.size(); ++i)
            q.ParamByName(QStringLiteral("s%1").arg(i + 1)).SetAsString(textes[i]);
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ExecSQL();
    }

    // The lines of the chosen pupils only, in the order written.
    QStringList Choisies(const QStringList &lignes, TEcole &ecole) const
    {
        // Lines are recognised by their first field, which holds the pupil's matricule in the
        // forms compared here. Keeping a few known pupils makes the golden files short and
        // independent of the rest of the demo school.
        QStringList ids;
        // A pupil that the loaded year does not know is passed over here without a failure; the
        // missing line then shows up in the comparison with the golden file.
        for (int id : {accents, photo, school.adultId, school.boarderId})
            if (TEleve *e = ecole.GetEleveById(id))
                ids << e->GetMatricule();
        // Walks the written lines rather than the ids, so the writer's own order is part of what
        // the golden file checks.
        QStringList retenues;
        for (const QString &l : lignes)
            if (ids.contains(l.section(QLatin1Char(';'), 0, 0)))
                retenues << l;
        return retenues;
    }

    // Pupil ids chosen by the constructor: the one with the difficult name, and the one with the
    // photo.
    int accents = 0, photo = 0;
};

// Accents and ";" in a name, a card with ";", a photo's stamp, a balance,
// the boarder, the pupil of age and the exit types, in each pupil form.
TEST_F(FichiersEcole, PupilFormsAgainstGoldenFiles)
{
    auto ecole = LoadYear();
    FichiersTestGolden(
        OctetsAppareil(Choisies(LignesElevesTablette(ecole.get(), kAppareilsDossierUnique), *ecole)),
        "Eleves_tablette.txt");
    FichiersTestGolden(
        OctetsAppareil(Choisies(LignesElevesCourtes(ecole.get(), kAppareilsDossierUnique), *ecole)),
        "Eleves_courte.txt");
    // This writer gets an empty site where the others get the single-folder constant; both mean
    // every site, as SitesAndTheSingleFolder checks.
    FichiersTestGolden(OctetsAppareil(Choisies(LignesElevesScanApp(ecole.get(), QString()), *ecole)),
                       "Eleves_scanapp.txt");
    FichiersTestGolden(OctetsAppareil(Choisies(LignesElevesBorneRepas(ecole.get()), *ecole)),
                       "Eleves_borne.txt");
}

TEST_F(FichiersEcole, StaffLinesAgainstGoldenFile)
{
    auto ecole = LoadYear();
    // The whole list is compared, without Choisies, so a line for the archived member with
    // matricule P-999 would make it fail.
    FichiersTestGolden(OctetsAppareil(LignesPersonnelAppareils(ecole.get())), "Personnel.txt");
    // The kiosk's file ends with the same staff lines, the attendance form too.
    const QStringList personnel = LignesPersonnelAppareils(ecole.get());
    // Only the last line of each form is compared, which is enough to see that the staff come
    // after the pupils and are written the same way.
    EXPECT_EQ(LignesElevesBorneRepas(ecole.get()).last(), personnel.last());
    EXPECT_EQ(LignesElevesTelephone(ecole.get(), TSuiviScan{}).last(), personnel.last());
}

TEST_F(FichiersEcole, SitesAndTheSingleFolder)
{
    auto ecole = LoadYear();
    const QString fond = school.fundamentalSite, sec = school.secondarySite;
    // The reference for the whole test: the single folder must hold exactly what the site folders
    // hold together.
    const QStringList tousTablette = LignesElevesTablette(ecole.get(), kAppareilsDossierUnique);
    const QStringList f = LignesElevesTablette(ecole.get(), fond), s = LignesElevesTablette(ecole.get(), sec);
    // Without these two assertions an empty site would let the comparisons below succeed without
    // checking anything.
    ASSERT_FALSE(f.isEmpty());
    ASSERT_FALSE(s.isEmpty());
    // The sum proves that no pupil is lost and none is counted in two sites; the loop after it
    // checks that the lines themselves do not depend on the site asked for.
    EXPECT_EQ(tousTablette.size(), f.size() + s.size());
    for (const QString &l : f)
        EXPECT_TRUE(tousTablette.contains(l));

    // The phone app: one site's classes, or every present pupil.
    const QStringList scanFond = LignesElevesScanApp(ecole.get(), fond);
    const QStringList scanTous = LignesElevesScanApp(ecole.get(), kAppareilsDossierUnique);
    EXPECT_EQ(scanTous, LignesElevesScanApp(ecole.get(), QString()));
    // Two different forms, but the same choice of pupils for a site, hence the same number of
    // lines.
    EXPECT_EQ(scanFond.size(), f.size());
    EXPECT_GT(scanTous.size(), scanFond.size());
    // Devices read fields by position, so the count must be the same on every line. The ";" in the
    // renamed pupil's name or card would push that line past 27 if it were copied as it is.
    for (const QString &l : scanTous)
        EXPECT_EQ(l.count(QLatin1Char(';')), 27) << l.toStdString();
    for (const QString &l : LignesElevesCourtes(ecole.get(), fond))
        EXPECT_EQ(l.count(QLatin1Char(';')), 10) << l.toStdString();
}

TEST_F(FichiersEcole, BalanceThresholdOfTheSiteFirstPupil)
{
    // Two different thresholds, so the answers below show which parameter was used for which site.
    GlobalParams.REPA_LIMIF = -3;
    GlobalParams.REPA_LIMIT = -7.5;
    auto ecole = LoadYear();
    EXPECT_EQ(SeuilParamsRepasSite(ecole.get(), school.fundamentalSite), -3);
    EXPECT_EQ(SeuilParamsRepasSite(ecole.get(), school.secondarySite), -7.5);
    // A site that matches no pupil gets the value of REPA_LIMIT, the same as the secondary site,
    // rather than zero.
    EXPECT_EQ(SeuilParamsRepasSite(ecole.get(), QStringLiteral("NULLE-PART")), -7.5);
}

// ---- readers

namespace {

// "file:line" of each error, in order.
template <typename T> QStringList FichiersTestErreurs(const TLectureAppareil<T> &l)
{
    QStringList e;
    for (const TErreurLigneAppareil &x : l.erreurs)
        e << QStringLiteral("%1:%2").arg(x.fichier).arg(x.ligne);
    return e;
}

} // namespace

// Each case is a whole file. A first field of -1 drops the line without an error; any other line
// that cannot be read is reported under its own number and the reading goes on with the next. The
// byte 81 has no character in Windows-1252, hence the undecodable case, and periods stop at 10, so
// 11 is refused.
TEST(LitPresencesTablette, RowsAndTheLinesThatCannotBeRead)
{
    const struct
    {
        // Some literals are cut in two after a hexadecimal escape: the escape takes every
        // hexadecimal digit that follows, so "\xBF" and "50" written together would be read as one
        // oversized value.
        const char *nom;
        QByteArray octets;
        int lignes;          // rows given
        const char *erreurs; // "line,line"
        // Code of the first row given. In the case with the negative code, losing the sign would
        // give two rows with 1 first, instead of one row with 0. Where no row is expected the
        // value is only a filler.
        int premierCode;
    } cas[] = {
        {"plain", "0;20250115;100001;3;x\r\n20;20250115;100002;0;\r\n", 2, "", 0},
        {"real mark dropped",
         "\xEF\xBB\xBF"
         "50;20250115;100001;2;\r\n",
         1, "", 50},
        {"negative first code keeps its sign", "-1;20250115;100001;2;\r\n0;20250115;100002;1;\r\n", 1, "", 0},
        {"not a mark: a letter is a bad code", "x0;20250115;100001;2;\r\n", 0, "1", 0},
        {"short and torn lines", "0;20250115;100001;1;\r\n0;20250115\r\n0;20250115;100003;", 1, "2,3", 0},
        {"bad date, bad period", "0;20251315;100001;1;\r\n0;20250115;100002;x;\r\n0;20250115;100003;11;\r\n",
         0, "1,2,3", 0},
        {"undecodable byte",
         "0;20250115;10\x81"
         "001;1;\r\n0;20250115;100002;1;\r\n",
         1, "1", 0},
        {"blank lines skipped, LF alone accepted", "\r\n0;20250115;100001;4;\n\n", 1, "", 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const auto l = LitPresencesTablette(c.octets, QStringLiteral("Presences1.txt"));
        EXPECT_EQ(l.lignes.size(), c.lignes);
        // Turns "2,3" into "Presences1.txt:2" and "Presences1.txt:3", the form that
        // FichiersTestErreurs gives. An empty text gives an empty list, so a case without errors
        // is checked as well.
        QStringList attendues;
        for (const QString &n : QString::fromLatin1(c.erreurs).split(QLatin1Char(','), Qt::SkipEmptyParts))
            attendues << QStringLiteral("Presences1.txt:") + n;
        EXPECT_EQ(FichiersTestErreurs(l), attendues);
        // first() may not be called on an empty list, and some cases give no row.
        if (!l.lignes.isEmpty())
            EXPECT_EQ(l.lignes.first().code, c.premierCode);
    }
    // Blanks around a field are not part of it: " 100002 " is read as "100002". Line numbers start
    // at 1.
    const auto l = LitPresencesTablette("20;20250115; 100002 ;7;\r\n", QStringLiteral("P.txt"));
    ASSERT_EQ(l.lignes.size(), 1);
    EXPECT_EQ(l.lignes[0].date, TDateTime::EncodeDate(2025, 1, 15));
    EXPECT_EQ(l.lignes[0].identifiant, QStringLiteral("100002"));
    EXPECT_EQ(l.lignes[0].periode, 7);
    EXPECT_EQ(l.lignes[0].ligne, 1);
}

TEST(LitPresencesTablette, ErrorsNameTheFileAndTheLineInFrench)
{
    // A date with dashes would be clear to a person, but only eight digits are accepted. The
    // message quotes the text as found, so that the user can look for it in the file.
    const auto l =
        LitPresencesTablette("0;20250115;1;1;\r\n0;2025-01-15;2;1;\r\n", QStringLiteral("Presences7.txt"));
    ASSERT_EQ(l.erreurs.size(), 1);
    EXPECT_EQ(l.erreurs[0].message,
              QStringLiteral(
                  "Fichier « Presences7.txt », ligne 2 : date illisible « 2025-01-15 » (aaaammjj attendu)"));
    // A file of blanks and line ends is empty, which is not an error; one line of content is
    // enough for it not to be, even without a final line end.
    EXPECT_TRUE(LitPresencesTablette(" \r\n\r\n", QStringLiteral("x")).vide);
    EXPECT_FALSE(LitPresencesTablette("0;20250115;1;1;", QStringLiteral("x")).vide);
}

TEST(LitRepasTablette, SupplementsUpToTenAndShortLines)
{
    // The ten supplement fields of the first line are 7, empty, 8, 0, then 9 to 14. An empty or
    // zero field uses up its place but gives no supplement, so eight remain. Three fields are
    // enough for a meal without supplements; two are not, and a supplement that is not a number
    // rejects its whole line. The -1 line gives neither row nor error.
    const auto l = LitRepasTablette("5;20250115;100001;x;7;;8;0;9;10;11;12;13;14;15;16;\r\n"
                                    "6;20250115;P-001\r\n"
                                    "-1;garbage\r\n"
                                    "7;20250115\r\n"
                                    "8;20250115;100002;x;abc;\r\n",
                                    QStringLiteral("Repas1.txt"));
    ASSERT_EQ(l.lignes.size(), 2);
    // Fields 5 to 14 only: 15 and 16 are beyond the ten.
    EXPECT_EQ(l.lignes[0].supplements, (QList<int>{7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(l.lignes[0].typeRepas, 5);
    EXPECT_TRUE(l.lignes[1].supplements.isEmpty());
    EXPECT_EQ(l.lignes[1].personne, QStringLiteral("P-001"));
    EXPECT_EQ(FichiersTestErreurs(l),
              (QStringList{QStringLiteral("Repas1.txt:4"), QStringLiteral("Repas1.txt:5")}));
}

TEST(LitScansGarderie, OnlyChildcareCodesAndFullTimes)
{
    const auto l = LitScansGarderie("\xEF\xBB\xBF"
                                    "80;20250115;100001;07:45:10;\r\n"
                                    "80;20250115;C42;16:05:00\r\n"
                                    "20;20250115;100001;08:00:00;\r\n"
                                    "80;20250115;100001;7:45:10;\r\n"
                                    "80;20250115;100001;24:00:00;\r\n"
                                    "80;20250115;100001;\r\n",
                                    QStringLiteral("ListGarderie.txt"));
    ASSERT_EQ(l.lignes.size(), 2);
    EXPECT_EQ(l.lignes[0].heure, TDateTime::EncodeTime(7, 45, 10));
    EXPECT_EQ(l.lignes[1].identifiant, QStringLiteral("C42"));
    EXPECT_EQ(FichiersTestErreurs(l).size(), 4);
    EXPECT_TRUE(l.erreurs[0].message.contains(QStringLiteral("seul le code 80")));
    EXPECT_EQ(l.erreurs[0].ligne, 3);
}

TEST(LitRepasScanner, FourNumbers)
{
    // The second line lacks its fourth field and the third has letters for the pupil; each is an
    // error and gives no partial row. These lines do not end with a ";".
    const auto l = LitRepasScanner("100001;20250115;5;2\r\n100002;20250115;5\r\nabc;20250115;5;2\r\n",
                                   QStringLiteral("Repas.txt"));
    ASSERT_EQ(l.lignes.size(), 1);
    EXPECT_EQ(l.lignes[0].eleveId, 100001);
    EXPECT_EQ(l.lignes[0].restaurantId, 2);
    EXPECT_EQ(l.erreurs.size(), 2);
}

TEST(LitPresencesTelephone, EmptyFieldsDroppedAndOtherCountsLeftOut)
{
    const auto l = LitPresencesTelephone("20;20250115;100001;08:12;\r\n"
                                         "20;20250115;100001;08:12\r\n"
                                         "50;;20250115;100002;08:30:15;\r\n"
                                         "1;20250115;;08:30\r\n"
                                         "abc;20250115;100003;09:00\r\n"
                                         "0;20250115;100004;9h00\r\n"
                                         "0;20250115;100004;09:00;extra\r\n",
                                         QStringLiteral("ListPresences-20250115-101500.txt"));
    ASSERT_EQ(l.lignes.size(), 4);
    EXPECT_EQ(l.lignes[0].heure, TDateTime::EncodeTime(8, 12, 0));
    EXPECT_EQ(l.lignes[1].code, 20);
    EXPECT_EQ(l.lignes[2].heure, TDateTime::EncodeTime(8, 30, 15));
    // This reader lets an unreadable code through as 0, where the tablet's reader reports an
    // error.
    EXPECT_EQ(l.lignes[3].code, 0); // not a number
    EXPECT_EQ(l.ignorees, (QList<int>{4, 7}));
    EXPECT_EQ(FichiersTestErreurs(l), QStringList{QStringLiteral("ListPresences-20250115-101500.txt:6")});
}

TEST(LitFichierAppareil, AMissingFileIsAnErrorOfTheWholeFile)
{
    QTemporaryDir dir;
    // When no line could be read there is no line to blame: the number is 0 and the message has no
    // "ligne" part, only the file's name without its folder.
    const auto l = LitFichierPresencesTablette(dir.filePath(QStringLiteral("Presences9.txt")));
    ASSERT_EQ(l.erreurs.size(), 1);
    EXPECT_EQ(l.erreurs[0].ligne, 0);
    EXPECT_TRUE(l.erreurs[0].message.startsWith(
        QStringLiteral("Fichier « Presences9.txt » : le fichier n'a pas pu être lu")));
}

TEST(GenreFichier, ByNameAsTheDevicesNameThem)
{
    // The word is looked for anywhere in the name, with its capital: "presences.txt" is unknown.
    // When both words are there, as in "RepasPresences.txt", Presences wins over Repas. The same
    // name can mean another kind of file on the scanner, where Presences stands for childcare
    // scans.
    const struct
    {
        const char *nom;
        TGenreFichierAppareil tablette, scanner;
    } cas[] = {
        {"Presences_20250115.txt", TGenreFichierAppareil::PresencesTablette,
         TGenreFichierAppareil::ScansGarderie},
        {"presences.txt", TGenreFichierAppareil::Inconnu, TGenreFichierAppareil::Inconnu},
        {"ListRepas1.txt", TGenreFichierAppareil::RepasTablette, TGenreFichierAppareil::RepasScanner},
        {"ListGarderie2.txt", TGenreFichierAppareil::Inconnu, TGenreFichierAppareil::ScansGarderie},
        {"RepasPresences.txt", TGenreFichierAppareil::PresencesTablette,
         TGenreFichierAppareil::ScansGarderie},
    };
    for (const auto &c : cas) {
        EXPECT_EQ(GenreFichierTablette(QString::fromLatin1(c.nom)), c.tablette) << c.nom;
        EXPECT_EQ(GenreFichierScanner(QString::fromLatin1(c.nom)), c.scanner) << c.nom;
    }
}

// ---- listings and names

TEST(ListeNoms, WrittenAndReadBackThenFiltered)
{
    // One name starts with a digit, one holds colons and one an accent: the first is for the
    // filter, the second for the local name, the third for the encoding of the listing.
    const QStringList noms{QStringLiteral("2025Presences.txt"), QStringLiteral("Presences_10:22:05.txt"),
                           QStringLiteral("Repas é.txt")};
    const QStringList relus = LitListeNoms(OctetsListeNoms(noms));
    EXPECT_EQ(relus, noms);
    // With the flag set, a name that starts with a digit is left out; without it, as on the next
    // line, only ".." and the empty name are.
    EXPECT_EQ(NomsAFetcher(relus, true), noms.mid(1));
    EXPECT_EQ(NomsAFetcher(relus + QStringList{QStringLiteral(".."), QString()}, false), noms);
    // A device may use colons in its names but Windows does not allow them in a file name, so they
    // are taken out.
    EXPECT_EQ(NomLocalFichierDistant(noms[1]), QStringLiteral("Presences_102205.txt"));
}

TEST(NomsLocaux, ValidatedCopiedAndPhotoBatches)
{
    // Day, month, hour, minute and second all have one digit, so each name below also checks the
    // leading zeros.
    const TDateTime t = TDateTime::EncodeDateTime(2025, 1, 5, 9, 7, 3);
    // The stamp goes before the extension, so the file keeps its type; a name without one gets it
    // at the end. The time uses dots because a colon cannot be in a Windows file name.
    EXPECT_EQ(NomFichierValide(QStringLiteral("Presences1.txt"), t),
              QStringLiteral("Presences1 05-01-2025 09.07.03.txt"));
    EXPECT_EQ(NomFichierValide(QStringLiteral("Presences"), t),
              QStringLiteral("Presences 05-01-2025 09.07.03"));
    EXPECT_EQ(NomCopieListPresences(t), QStringLiteral("ListPresences-20250105-090703.txt"));
    EXPECT_EQ(NomDossierPhotosTraitees(t), QStringLiteral("PhotoScanner2025-01-05 09-07-03"));
}

TEST(Quarantaine, SetAsideUnderAUniqueNameInAPrivateFolder)
{
    QTemporaryDir dir;
    // The folder does not exist yet: the first call has to create it.
    const QString quarantaine = dir.filePath(QStringLiteral("Quarantaine"));
    QStringList mis;
    // The same name is set aside twice with different content. The second file must get another
    // name, "Presences1 (2).txt", or it would replace the first, and the data kept aside would be
    // lost.
    for (int i = 0; i < 2; ++i) {
        const QString f = dir.filePath(QStringLiteral("Presences1.txt"));
        QFile w(f);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        w.write(QByteArray::number(i));
        // Closed before the move, so that its bytes are written out and no open handle holds the
        // file.
        w.close();
        QString erreur, cible;
        ASSERT_TRUE(MetFichierEnQuarantaine(f, quarantaine, erreur, &cible)) << erreur.toStdString();
        EXPECT_FALSE(QFileInfo::exists(f));
        mis << QFileInfo(cible).fileName();
    }
    EXPECT_EQ(mis, (QStringList{QStringLiteral("Presences1.txt"), QStringLiteral("Presences1 (2).txt")}));
    // The files hold data about pupils, so neither the group nor other users may read the folder.
    EXPECT_EQ(QFileInfo(quarantaine).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    QString erreur;
    // A source that does not exist is a failure with a message, not a success with nothing to do.
    EXPECT_FALSE(MetFichierEnQuarantaine(dir.filePath(QStringLiteral("absent.txt")), quarantaine, erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("n'a pas pu être mis de côté"))) << erreur.toStdString();
}

// ---- the photo date

TEST_F(FichiersEcole, PhotoDatePerFamilyAndSiteStartsFromTheSchoolStamp)
{
    const TDateTime t10 = TDateTime::EncodeDateTime(2025, 1, 10, 8, 0, 0);
    const TDateTime t12 = TDateTime::EncodeDateTime(2025, 1, 12, 8, 0, 0);
    const TDateTime t14 = TDateTime::EncodeDateTime(2025, 1, 14, 9, 30, 0);
    GlobalParams.TABL_PHOTO = t10;
    // Reading has an effect: the first question about a family and a site fixes their start from
    // the school stamp of that moment. The order of the calls in this test therefore matters.
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Tablettes, QStringLiteral("A")), t10);
    // The school-wide stamp moves (the attendance exchange): a pair already
    // read keeps its own start, a new pair starts from the new stamp.
    GlobalParams.TABL_PHOTO = t12;
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Tablettes, QStringLiteral("A")), t10);
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Garderie, QStringLiteral("A")), t12);

    // The confirmation concerns one family at one site. The three checks after it show that the
    // same site for another family, and another site for the same family, keep the school stamp.
    ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Tablettes, QStringLiteral("A"), t14);
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Tablettes, QStringLiteral("A")), t14);
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Tablettes, QStringLiteral("B")), t12);
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Garderie, QStringLiteral("A")), t12);
    // A send that started earlier, confirmed later, never moves it back.
    ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Tablettes, QStringLiteral("A"), t12);
    // Still the 14th: confirming the 12th is ignored, since going back would send again photos
    // that the devices already have.
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Tablettes, QStringLiteral("A")), t14);
    // Never sent and no school stamp: every photo goes.
    GlobalParams.TABL_PHOTO = TDateTime();
    EXPECT_TRUE(DatePhotosAppareils(TFamilleAppareil::Telephone, QStringLiteral("0000")).IsZero());
    ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Telephone, QStringLiteral("0000"), t10);
    // A pair that started from nothing moves forward on its first confirmation, although the
    // school stamp is still empty.
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Telephone, QStringLiteral("0000")), t10);
}

TEST_F(FichiersEcole, PhotoSendStartsAtTheServerTime)
{
    // The workstation's clock is fixed on 15 January 2025; a school server
    // answers with its own time.
    const TDateTime debut = DebutEnvoiPhotosAppareils();
    // The right answer depends on who holds the time: a PostgreSQL server has its own clock, while
    // the embedded database runs inside the program.
    if (DataModule1->DBItm->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        // Compared with the machine's real clock, not with Clock::Now, which the tests hold still.
        // Values count in days, so 1.0 / 24 is one hour, wide enough for a slow run.
        const double ecart =
            std::abs(debut.Value() - TDateTime::FromDateTime(QDateTime::currentDateTime()).Value());
        EXPECT_LT(ecart, 1.0 / 24) << "the server's hour, not the workstation's";
        EXPECT_NE(DateOnly(debut), Day(2025, 1, 15));
    } else {
        // The embedded database is its own server: the program's clock.
        EXPECT_EQ(debut, Clock::Now());
    }
}

// ---- random input

namespace {

// One valid record and what its row must read back as ("" for a line the
// reader skips on purpose).
struct FichiersTestEnregistrement
{
    // The line as the device would write it, without its line end, which is added when the file is
    // put together.
    QByteArray octets;
    // The fields joined with "|", in the form that the reader's signature function gives back.
    QString attendu;
};

QString FichiersTestJour(QRandomGenerator &r)
{
    // Starts from 1 January 2024 and adds 0 to 899 days, so every date is a real one, 29 February
    // 2024 included.
    return QDate(2024, 1, 1).addDays(r.bounded(900)).toString(QStringLiteral("yyyyMMdd"));
}

QString FichiersTestHeure(QRandomGenerator &r, bool secondes)
{
    const QString hn =
        QStringLiteral("%1:%2").arg(r.bounded(24), 2, 10, QLatin1Char('0')).arg(r.bounded(60), 2, 10, QLatin1Char('0'));
    return secondes ? hn + QStringLiteral(":%1").arg(r.bounded(60), 2, 10, QLatin1Char('0')) : hn;
}

// About one in four is a card such as "C42", the others a number of six digits, so both kinds of
// identifier are met.
QString FichiersTestIdentifiant(QRandomGenerator &r)
{
    return r.bounded(4) == 0 ? QStringLiteral("C%1").arg(r.bounded(1, 500)) : QString::number(r.bounded(100000, 999999));
}

QString FichiersTestSignatureDate(TDateTime d)
{
    return d.ToDate().toString(QStringLiteral("yyyyMMdd"));
}

// Always has the seconds, so a time that was written without them must be expected with ":00".
QString FichiersTestSignatureHeure(TDateTime h)
{
    return h.ToDateTime().time().toString(QStringLiteral("HH:mm:ss"));
}

// A date the reader gave: a whole, valid day.
bool FichiersTestJourValide(TDateTime d)
{
    return d.ToDate().isValid() && d == DateOnly(d);
}

// A time of day only.
bool FichiersTestHeureValide(TDateTime h)
{
    return h.Value() >= 0.0 && h.Value() < 1.0;
}

// An identifier as a row gives it: present, trimmed, one field, no NUL.
bool FichiersTestIdentifiantValide(const QString &id, bool videPermis)
{
    // Only the check for the phone's rows passes videPermis as true; for the other readers an
    // empty identifier must have been an error.
    return (videPermis || !id.isEmpty()) && id == id.trimmed() && !id.contains(QLatin1Char(';')) &&
           !id.contains(QChar(0));
}

// Bytes replaced, inserted or deleted among those that break device files,
// the file cut short, or a byte-order mark put in front, whole or half.
QByteArray FichiersTestMute(QRandomGenerator &r, QByteArray octets)
{
    static const char brut[] = "\0\r\n;; \t-:0123456789\x81\x8D\xE9\xC3\xA9\xFF\xEF\xBB\xBF";
    // The length is given because the first byte is NUL: taken as an ordinary C string, the list
    // would be empty. The minus one leaves out the closing NUL of the literal.
    static const QByteArray hostiles(brut, sizeof brut - 1);
    // One file in eight is left as it is, so unharmed files are read too; the others get one to
    // three changes.
    const int mutations = r.bounded(8) == 0 ? 0 : 1 + r.bounded(3);
    for (int m = 0; m < mutations; ++m) {
        // An earlier change may have emptied the file, and bounded needs a limit above zero.
        // Position 0 still suits the insertion and the removal.
        const int at = octets.isEmpty() ? 0 : r.bounded(int(octets.size()));
        // A third of the time any byte from 80 to FF, otherwise one from the list: separators,
        // line ends, digits, and pieces of UTF-8.
        const char c = r.bounded(3) == 0 ? char(0x80 + r.bounded(128)) : hostiles.at(r.bounded(int(hostiles.size())));
        switch (r.bounded(7)) {
        case 0:
            if (!octets.isEmpty())
                octets[at] = c;
            break;
        case 1:
            octets.insert(at, c);
            break;
        case 2:
            octets.remove(at, 1);
            break;
        case 3:
            octets.truncate(at);
            break;
        case 4:
            octets.prepend("\xEF\xBB\xBF");
            break;
        case 5:
            // One or two bytes of the mark are not a mark: they must stay part of the first line
            // and not be dropped.
            octets.prepend(QByteArray("\xEF\xBB\xBF").left(1 + r.bounded(2)));
            break;
        default:
            // A separator in place of another byte changes the number of fields, which the readers
            // count on, so it gets a share of its own.
            if (!octets.isEmpty())
                octets[at] = ';';
        }
    }
    return octets;
}

// Reads mutated files of valid records and checks that every line is
// accounted for exactly once (a row, an error naming the file and its line,
// or a line skipped on purpose), that every row passes `rangeeValide`, and
// that a line left whole reads back as it was written.
template <typename T, typename Lecteur, typename Generateur, typename Signature, typename Verifie,
          typename Sautee>
void FichiersTestAuHasard(quint32 graine, Lecteur lit, Generateur genere, Signature signature,
                          Verifie rangeeValide, Sautee sauteeValide)
{
    const QString nom = QStringLiteral("Appareil.txt");
    // The seed is fixed, so each run makes the same files and a failure can be repeated.
    QRandomGenerator r(graine);
    int rangees = 0, erreurs = 0, intactes = 0;
    for (int round = 0; round < 3000; ++round) {
        // Finds a record again by its bytes after the mutations. Two equal records in one file
        // share an entry, which is harmless since equal bytes have the same expected text.
        QHash<QByteArray, QString> attendus;
        QList<QByteArray> lignes;
        const int n = 1 + r.bounded(6);
        for (int i = 0; i < n; ++i) {
            const FichiersTestEnregistrement e = genere(r);
            attendus.insert(e.octets, e.attendu);
            lignes << e.octets;
        }
        // A quarter of the files use LF alone, and below a third have no line end after their last
        // line.
        const QByteArray fin = r.bounded(4) == 0 ? QByteArray("\n") : QByteArray("\r\n");
        QByteArray propre = lignes.join(fin);
        if (r.bounded(3) != 0)
            propre += fin;
        const QByteArray octets = FichiersTestMute(r, propre);
        // Control and high bytes appear as percent codes, so a failing input can be rebuilt from
        // the message.
        SCOPED_TRACE(octets.toPercentEncoding(" ;:-").toStdString());

        const TLectureAppareil<T> lecture = lit(octets, nom);
        // Every byte up to the blank counts as nothing, NUL included. A file holding just a
        // byte-order mark is therefore not empty, since the mark's bytes are above that limit.
        bool blanc = true;
        for (const char c : octets)
            blanc = blanc && static_cast<unsigned char>(c) <= 0x20;
        EXPECT_EQ(lecture.vide, blanc);
        if (lecture.vide) {
            EXPECT_TRUE(lecture.lignes.isEmpty());
            EXPECT_TRUE(lecture.erreurs.isEmpty());
            continue;
        }

        // Cuts the file into lines again without the reader's help: one whole mark removed, a
        // split at LF, one CR dropped at each end. The numbers the reader gives are checked
        // against this list, so both must count the same way.
        QByteArray corps = octets;
        if (corps.startsWith("\xEF\xBB\xBF"))
            corps.remove(0, 3);
        QList<QByteArray> brutes = corps.split('\n');
        for (QByteArray &b : brutes)
            if (b.endsWith('\r'))
                b.chop(1);
        // How many times each line was mentioned, whether as a row, an error or a skipped line.
        QList<int> vues(brutes.size(), 0);
        // The assertions leave only this lambda. A number out of range is reported and does not
        // touch the counters, but the caller goes on, which is why the lines are read below with
        // value() and not by index.
        auto compte = [&](int ligne) {
            ASSERT_GE(ligne, 1);
            ASSERT_LE(ligne, brutes.size());
            ++vues[ligne - 1];
        };
        for (const T &l : lecture.lignes) {
            compte(l.ligne);
            EXPECT_TRUE(rangeeValide(l)) << "line " << l.ligne;
            // A changed line may still be readable with other content, so the row is compared only
            // when its line is byte for byte one of the records.
            const auto it = attendus.constFind(brutes.value(l.ligne - 1));
            if (it != attendus.constEnd())
                EXPECT_EQ(signature(l), *it) << "line " << l.ligne;
            ++rangees;
        }
        for (const TErreurLigneAppareil &e : lecture.erreurs) {
            compte(e.ligne);
            EXPECT_EQ(e.fichier, nom);
            EXPECT_TRUE(e.message.startsWith(QStringLiteral("Fichier « %1 », ligne %2 : ").arg(nom).arg(e.ligne)))
                << e.message.toStdString();
            ++erreurs;
        }
        for (const int ligne : lecture.ignorees) {
            compte(ligne);
            // The true says that the reader itself listed the line as left out; further down,
            // false means that it said nothing about it.
            EXPECT_TRUE(sauteeValide(brutes.value(ligne - 1), true)) << "line " << ligne;
        }
        for (int i = 0; i < brutes.size(); ++i) {
            EXPECT_LE(vues[i], 1) << "line " << i + 1;
            const auto it = attendus.constFind(brutes[i]);
            // A record left whole gives its row, or is skipped when it asks to be.
            if (it != attendus.constEnd()) {
                ++intactes;
                // A record with an empty expected text, such as the tablet's "-1;garbage", must
                // have left no trace at all; any other must be counted once.
                EXPECT_EQ(vues[i] == 1, !it->isEmpty()) << "line " << i + 1;
                continue;
            }
            if (vues[i] == 0) {
                // Here, unlike for the whole file, a NUL is not a blank: in a file with other
                // content, a line with a NUL must be a row or an error, or one the reader may
                // skip.
                bool lignevide = true;
                for (const char c : brutes[i])
                    lignevide = lignevide && c != 0 && static_cast<unsigned char>(c) <= 0x20;
                EXPECT_TRUE(lignevide || sauteeValide(brutes[i], false)) << "line " << i + 1 << " unaccounted";
            }
        }
    }
    // Rows, errors and whole lines were all met often.
    EXPECT_GT(rangees, 1000);
    // These floors keep the test meaningful: if the mutations spoiled almost everything, or almost
    // nothing, the checks above would rarely run and still pass.
    EXPECT_GT(erreurs, 1000);
    EXPECT_GT(intactes, 1000);
}

// The tablet's "-1" first field: the line is skipped whatever follows.
bool FichiersTestMoinsUn(const QByteArray &brute, bool)
{
    // Looks only at the first field, without its blanks, as the tablet readers must do:
    // "-1;garbage" counts as skipped although the rest is unreadable. Latin-1 gives one character
    // to each byte, so a broken byte further on cannot disturb it.
    bool ok = false;
    return QString::fromLatin1(brute.split(';').first()).trimmed().toInt(&ok) == -1 && ok;
}

// For readers that may pass over nothing but blank lines: everything else has to be a row or an
// error.
bool FichiersTestJamaisSautee(const QByteArray &, bool)
{
    return false;
}

} // namespace

TEST(LecturesAppareils, LignesMuteesAuHasard)
{
    {
        SCOPED_TRACE("tablet presences");
        FichiersTestAuHasard<TLignePresenceTablette>(
            2024, &LitPresencesTablette,
            [](QRandomGenerator &r) -> FichiersTestEnregistrement {
                // One record in eight is a line to skip, which has no row and so an empty expected
                // text.
                if (r.bounded(8) == 0)
                    return {"-1;" + FichiersTestJour(r).toLatin1() + ";x;", QString()};
                static const int codes[] = {0, 20, 50, 30};
                const QStringList c{QString::number(codes[r.bounded(4)]), FichiersTestJour(r),
                                    FichiersTestIdentifiant(r), QString::number(r.bounded(11))};
                // The line has a final ";" and the expected text has none: "20;20250115;100001;3;"
                // must read back as "20|20250115|100001|3".
                return {c.join(QLatin1Char(';')).toLatin1() + ";", c.join(QLatin1Char('|'))};
            },
            [](const TLignePresenceTablette &l) {
                return QStringList{QString::number(l.code), FichiersTestSignatureDate(l.date), l.identifiant,
                                   QString::number(l.periode)}
                    .join(QLatin1Char('|'));
            },
            [](const TLignePresenceTablette &l) {
                // Periods go from 0 to 10, the same range that the generator draws from. A code of
                // -1 must have been skipped, so no row may carry it.
                return l.code != -1 && FichiersTestJourValide(l.date) &&
                       FichiersTestIdentifiantValide(l.identifiant, false) && l.periode >= 0 && l.periode <= 10;
            },
            &FichiersTestMoinsUn);
    }
    {
        SCOPED_TRACE("tablet meals");
        FichiersTestAuHasard<TLigneRepasTablette>(
            2025, &LitRepasTablette,
            [](QRandomGenerator &r) -> FichiersTestEnregistrement {
                if (r.bounded(8) == 0)
                    return {"-1;garbage", QString()};
                // The fourth field is a filler: it is written but does not enter the expected
                // text.
                QStringList c{QString::number(r.bounded(1, 40)), FichiersTestJour(r), FichiersTestIdentifiant(r),
                              QStringLiteral("x")};
                QStringList supplements;
                // Writes 0 to 10 supplement fields, some empty and some zero, and expects only the
                // positive ones. The fields "7", "", "0", "12" must give "7,12".
                for (int i = r.bounded(11); i > 0; --i) {
                    const int s = r.bounded(4) == 0 ? 0 : r.bounded(1, 60);
                    c << (r.bounded(5) == 0 ? QString() : QString::number(s));
                    if (!c.last().isEmpty() && s > 0)
                        supplements << c.last();
                }
                return {c.join(QLatin1Char(';')).toLatin1() + ";",
                        c.mid(0, 3).join(QLatin1Char('|')) + QLatin1Char('|') + supplements.join(QLatin1Char(','))};
            },
            [](const TLigneRepasTablette &l) {
                QStringList s;
                for (int x : l.supplements)
                    s << QString::number(x);
                return QStringList{QString::number(l.typeRepas), FichiersTestSignatureDate(l.date), l.personne,
                                   s.join(QLatin1Char(','))}
                    .join(QLatin1Char('|'));
            },
            [](const TLigneRepasTablette &l) {
                bool positifs = true;
                for (int s : l.supplements)
                    positifs = positifs && s > 0;
                return l.typeRepas != -1 && FichiersTestJourValide(l.date) &&
                       FichiersTestIdentifiantValide(l.personne, false) && l.supplements.size() <= 10 && positifs;
            },
            &FichiersTestMoinsUn);
    }
    {
        SCOPED_TRACE("childcare scans");
        FichiersTestAuHasard<TLigneScanGarderie>(
            2026, &LitScansGarderie,
            [](QRandomGenerator &r) -> FichiersTestEnregistrement {
                // The code is always 80, the only one this reader takes; other codes arise only
                // through the mutations.
                const QStringList c{QStringLiteral("80"), FichiersTestJour(r), FichiersTestIdentifiant(r),
                                    FichiersTestHeure(r, true)};
                return {c.join(QLatin1Char(';')).toLatin1() + ";", c.join(QLatin1Char('|'))};
            },
            [](const TLigneScanGarderie &l) {
                return QStringList{QString::number(l.code), FichiersTestSignatureDate(l.date), l.identifiant,
                                   FichiersTestSignatureHeure(l.heure)}
                    .join(QLatin1Char('|'));
            },
            [](const TLigneScanGarderie &l) {
                return l.code == 80 && FichiersTestJourValide(l.date) &&
                       FichiersTestIdentifiantValide(l.identifiant, false) && FichiersTestHeureValide(l.heure);
            },
            &FichiersTestJamaisSautee);
    }
    {
        SCOPED_TRACE("scanner meals");
        FichiersTestAuHasard<TLigneRepasScanner>(
            2027, &LitRepasScanner,
            [](QRandomGenerator &r) -> FichiersTestEnregistrement {
                const QStringList c{QString::number(r.bounded(1, 200000)), FichiersTestJour(r),
                                    QString::number(r.bounded(1, 40)), QString::number(r.bounded(1, 5))};
                // No final ";", as in the files of the LitRepasScanner test above.
                return {c.join(QLatin1Char(';')).toLatin1(), c.join(QLatin1Char('|'))};
            },
            [](const TLigneRepasScanner &l) {
                return QStringList{QString::number(l.eleveId), FichiersTestSignatureDate(l.date),
                                   QString::number(l.typeRepas), QString::number(l.restaurantId)}
                    .join(QLatin1Char('|'));
            },
            [](const TLigneRepasScanner &l) { return l.eleveId > 0 && FichiersTestJourValide(l.date); },
            &FichiersTestJamaisSautee);
    }
    {
        SCOPED_TRACE("phone presences");
        FichiersTestAuHasard<TLignePresenceTelephone>(
            2028, &LitPresencesTelephone,
            [](QRandomGenerator &r) -> FichiersTestEnregistrement {
                static const int codes[] = {0, 20, 50, 80};
                const bool secondes = r.bounded(2) == 0;
                const QStringList c{QString::number(codes[r.bounded(4)]), FichiersTestJour(r),
                                    FichiersTestIdentifiant(r), FichiersTestHeure(r, secondes)};
                // The time is written with or without seconds, and expected with them in both
                // cases: "08:12" must read back as "08:12:00".
                return {c.join(QLatin1Char(';')).toLatin1() + ";",
                        QStringList{c[0], c[1], c[2], secondes ? c[3] : c[3] + QStringLiteral(":00")}.join(
                            QLatin1Char('|'))};
            },
            [](const TLignePresenceTelephone &l) {
                return QStringList{QString::number(l.code), FichiersTestSignatureDate(l.date), l.identifiant,
                                   FichiersTestSignatureHeure(l.heure)}
                    .join(QLatin1Char('|'));
            },
            [](const TLignePresenceTelephone &l) {
                // An empty identifier is allowed here: a field made of blanks still counts among
                // the four, and is empty once trimmed.
                return FichiersTestJourValide(l.date) && FichiersTestIdentifiantValide(l.identifiant, true) &&
                       FichiersTestHeureValide(l.heure);
            },
            // Left out only when its non-empty fields are not four.
            [](const QByteArray &brute, bool signalee) {
                // Silence is not accepted from this reader: the line must have been listed as left
                // out, and must really have more or fewer than four non-empty fields, such as
                // "1;20250115;;08:30" with three.
                return signalee &&
                       QString::fromLatin1(brute).split(QLatin1Char(';'), Qt::SkipEmptyParts).size() != 4;
            });
    }
}

TEST(ListeNoms, LignesMuteesAuHasard)
{
    QRandomGenerator r(4242);
    // Holds the colon, a blank, a no-break blank and characters of two and three bytes in UTF-8,
    // so that a mutation can cut one in half. There is no line end, as that would split a name in
    // two.
    const QString alphabet = QStringLiteral("abcXYZ019 _.:-é€") + QChar(0x00A0) + QChar(0x4E2D);
    int relus = 0;
    for (int round = 0; round < 3000; ++round) {
        QStringList noms;
        for (int i = 1 + r.bounded(5); i > 0; --i) {
            // The leading letter keeps a name from being empty or all blanks, which a listing
            // would not give back. A name may still end with a blank, and the check below wants it
            // back unchanged.
            QString n = QStringLiteral("F");
            for (int k = r.bounded(12); k > 0; --k)
                n += alphabet.at(r.bounded(int(alphabet.size())));
            noms << n;
        }
        const QByteArray propre = OctetsListeNoms(noms);
        // The unharmed listing must come back exactly before the mutated one says anything; the
        // first failure ends the test.
        ASSERT_EQ(LitListeNoms(propre), noms);
        const QByteArray octets = FichiersTestMute(r, propre);
        SCOPED_TRACE(octets.toPercentEncoding(" :-").toStdString());
        const QStringList lus = LitListeNoms(octets);
        // There can be no more names than lines, whatever bytes were put in.
        EXPECT_LE(lus.size(), octets.count('\n') + 1);
        for (const QString &n : lus) {
            EXPECT_FALSE(n.trimmed().isEmpty());
            EXPECT_FALSE(n.contains(QLatin1Char('\n')));
        }
        // A name whose line the mutations left whole comes back.
        QByteArray corps = octets;
        if (corps.startsWith("\xEF\xBB\xBF"))
            corps.remove(0, 3);
        for (QByteArray b : corps.split('\n')) {
            if (b.endsWith('\r'))
                b.chop(1);
            const QString n = QString::fromUtf8(b);
            // Encoding the name again must give the same bytes: this leaves out lines that decode
            // to a known name without being its exact form.
            if (noms.contains(n) && n.toUtf8() == b) {
                EXPECT_TRUE(lus.contains(n)) << n.toStdString();
                ++relus;
            }
        }
        // What was read, written again, reads back the same.
        EXPECT_EQ(LitListeNoms(OctetsListeNoms(lus)), lus);
    }
    // Makes sure that enough names came through the mutations whole for the check in the loop to
    // mean something.
    EXPECT_GT(relus, 1000);
}
