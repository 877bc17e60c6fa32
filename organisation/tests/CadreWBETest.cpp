/*
 * Checks the reference lists of courses, options, functions, schools and study options, together
 * with the import and the schema steps that fill them. Each test gets a fresh database from the
 * fixture, which registers the schemas first and leaves the book switched off until a test asks
 * for it. The reading tests load the sample lists through the import and query them with
 * TCadreWBE, TEcolesWBE or TListeOption. The others run the schema or the import themselves and
 * compare row counts or whole tables as text. The book's setting is global, so the fixture clears
 * it again after each test.
 */
#include <gtest/gtest.h>

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/ImportReferencesWBE.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/tests/fixtures/ReferencesWBEFixture.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A base class rather than a member: bases are built before the fixture's own constructor body
// runs, so both schemas are registered by the time the data module is created there.
struct CadreWbeSchemaFirst
{
    CadreWbeSchemaFirst()
    {
        RegisterCoreSchema();
        RegisterOrganisationSchema();
    }
};

// Tables that must be absent before the book is switched on and present afterwards.
const char *const kCadreWbeBookTables[] = {
    "PR_MATIERE",      "PR_MATIERE_OBG_OPTION",        "PR_MATIERE_CADRE",      "WBE_CADRE_REFERENCE",
    "LISTE_FONCTIONS", "LISTE_ACCROCHE_COUR_FONCTION", "WBE_CARNET_ATTRIBUTION"};

// A fresh database; the book switched on and the sample lists loaded unless
// a test wants to see what comes before.
class CadreWbe : private CadreWbeSchemaFirst, public ::testing::Test
{
protected:
    CadreWbe()
    {
        env = std::make_unique<TestDataModule>();
        // The data module must exist before its database is taken. The pointer is borrowed and is
        // valid as long as env holds the module.
        db = DataModule1->DBItm;
    }
    ~CadreWbe() override
    {
        env.reset();
        // The flag is a global that outlives the data module. Left on, it would make the next test
        // start with the book already active.
        GlobalParams.PRJ_CARNET = false;
    }

    // ASSERT returns from this helper alone. If it fails, the calling test is marked as failed but
    // still goes on to its next statement.
    void ActiveCarnet()
    {
        DataModule1->EnableCarnetAttribution();
        ASSERT_TRUE(GlobalParams.PRJ_CARNET);
    }
    void ChargeExemples()
    {
        // The book comes first because the import refuses lists whose tables do not exist yet.
        ActiveCarnet();
        const TImportWBEResultat r = LoadReferencesWBEFixture(*db);
        ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    }

    // Asks the database itself instead of the schema's records: a query that opens proves the
    // table, and an exception of the program's own type is taken as its absence.
    bool HasTable(const QString &table)
    {
        try {
            TQuery q(db);
            q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ") + table);
            q.Open();
            return true;
        } catch (const Exception &) {
            return false;
        }
    }
    bool HasColumn(const QString &table, const QString &column)
    {
        try {
            TQuery q(db);
            // The condition is never true, so no row is read; the statement still fails to open
            // when the column or the table is unknown.
            q.SQL().Add(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(column, table));
            q.Open();
            return true;
        } catch (const Exception &) {
            return false;
        }
    }
    static int Rows(const QString &table)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    // Every row of the table as text, in key order: what a rerun must leave.
    QStringList Snapshot(const QString &table, const QString &orderBy)
    {
        TQuery q(db);
        // The order must be a full key. With ties the database could return equal keys in either
        // order, and two snapshots of the same data could differ. The fields follow the column
        // order of the table.
        q.SQL().Add(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, orderBy));
        q.Open();
        QStringList rows;
        while (!q.Eof()) {
            QStringList fields;
            // Null is written out as a word of its own, so that a field turned from null into
            // empty text shows up as a difference.
            for (int i = 0; i < q.FieldCount(); ++i)
                fields << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
            rows << fields.join(QLatin1Char('|'));
            q.Next();
        }
        return rows;
    }

    // Owns the data module, and with it the database behind db.
    std::unique_ptr<TestDataModule> env;
    TDatabase *db = nullptr;
};

QList<int> CadreWbeIds(const QList<TPrMatiere *> &cours)
{
    // Course lists are compared by id, which keeps their order and gives readable failures where
    // pointers would not.
    QList<int> ids;
    for (const TPrMatiere *m : cours)
        ids << m->Id;
    return ids;
}

// A folder of the test's own with the given files (name, bytes).
class CadreWbeDossier
{
public:
    // The file is closed when f goes out of scope, so its bytes are on disk before the import
    // opens it.
    void Ecrit(const QString &nom, const QByteArray &contenu)
    {
        QFile f(m_dir.filePath(nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }
    QString Chemin(const QString &nom) const { return m_dir.filePath(nom); }
    QString Dossier() const { return m_dir.path(); }

private:
    // The folder is deleted with this object, so the object must live until the import has read
    // the files.
    QTemporaryDir m_dir;
};

TEST_F(CadreWbe, GridsAreOfferedTheirCommonCoreAndTheCoursesOfTheirOption)
{
    ChargeExemples();
    TCadreWBE cadre;
    // An option adds to the common core and does not replace it: for "1 D3 5 P" the unknown 9999
    // gives 101 and 102, while 4101 adds 105 and 107 to them. The option 0 is different and gives
    // nothing at all.
    const struct Case
    {
        const char *classe;
        int obg;
        QList<int> cours;
    } cases[] = {
        // In frame-row order: 105 (option), 101 (common core), 102, 107
        // (option, under a frame other than the common core); 101 is also
        // listed under the option but given once; 999 is no official course
        // and 104's option (77) is unknown.
        {"1 D3 5 P", 4101, {105, 101, 102, 107}},
        {"1 D3 5 P", 4102, {101, 106, 102}},
        {"1 D3 5 P", 9999, {101, 102}},      // an option of no row: the common core only
        {"1 D3 5 P", 0, {}},                 // no option code: nothing, not even the common core
        {"R D3 5 P", 4102, {101, 106, 102}}, // repeated years read as the first
        {"1 DQ 4C TQ", 4102, {101, 106}},
        {"1 DQ 4C TQ B", 4102, {101, 106}}, // any code holding it
        {"1 DQ 4C P", 4103, {108, 102}},
        {"1 DQ 4 P", 4103, {108, 102}},
        {"R DQ 4C TQ",
         4102,
         {}}, // the "R" is turned after the complementary years: "1 DQ 4C TQ" is no frame code
        {"1 D3 5 P ", 4101, {}}, // the code must be equal, blanks included
        {"2 D3 5 P", 4101, {}},
    };
    for (const Case &c : cases) {
        // The list starts with an entry in it, so a result that was appended instead of replacing
        // the content would be seen.
        QList<TPrMatiere *> cours;
        cours << BlankPrMatiere(); // cleared first
        const int n = cadre.GetCoursGrille(QString::fromUtf8(c.classe), c.obg, cours);
        EXPECT_EQ(CadreWbeIds(cours), c.cours) << c.classe << " / " << c.obg;
        // The returned number is the size of the list, so duplicates dropped from the list must
        // not be counted either.
        EXPECT_EQ(n, c.cours.size()) << c.classe << " / " << c.obg;
    }
}

TEST_F(CadreWbe, ACourseOffersTheFunctionsLinkedToItOfSecondaryTeaching)
{
    ChargeExemples();
    TCadreWBE cadre;
    const struct Case
    {
        int cours;
        QStringList fonctions;
    } cases[] = {
        // Link order (1, 2), not function order; link 3's function is of
        // another teaching type.
        {105,
         {QStringLiteral("Professeur de pratique professionnelle (exemple)"),
          QStringLiteral("Professeur de cours techniques (exemple)")}},
        {101,
         {QStringLiteral("Professeur de cours généraux (exemple)")}}, // link 5's function 99 is not listed
        {0, {}},   // a link to course 0 exists, but course 0 means none
        {102, {}}, // no link
    };
    for (const Case &c : cases) {
        // The old line must disappear even for a course without functions, where nothing is put in
        // its place.
        TFonctionLines lignes{{QStringLiteral("ancienne"), BlankFonction()}};
        const int n = cadre.FillFonctionsCours(c.cours, lignes);
        QStringList libelles;
        for (const auto &[libelle, fonction] : lignes) {
            libelles << libelle;
            EXPECT_EQ(fonction->LIBELLE_OFFICIEL, libelle);
            // An unknown function id is answered with the blank function elsewhere. Here a link to
            // such an id has to be left out, not shown as an empty line.
            EXPECT_NE(fonction, BlankFonction());
        }
        EXPECT_EQ(libelles, c.fonctions) << c.cours;
        EXPECT_EQ(n, c.fonctions.size()) << c.cours;
    }
    TFonctionLines toutes;
    EXPECT_EQ(cadre.FillFonctions(toutes), 3); // function 12 is of primary teaching
    // Unlike the functions of one course, which follow the links, the full list starts with the
    // lowest id.
    EXPECT_EQ(toutes.front().second->Id, 10);
}

TEST_F(CadreWbe, ASchoolIsFoundByTheDigitsOfItsFaseNumber)
{
    ChargeExemples();
    TEcolesWBE ecoles;
    ASSERT_EQ(ecoles.Count(), 3);
    // Outer blanks are dropped, the rest must consist of digits, and the comparison is by number:
    // "0006001" finds 6001. A sign, a letter or an inner blank is refused instead of being read up
    // to that point, and a number of zero means no school.
    const struct Case
    {
        const char *fase;
        int ecole; // 0: none
    } cases[] =
        {
            {"5432", 1}, // two schools share it: the first in key order
            {" 6001 ", 2}, {"0006001", 2},     {"", 0},      {" ", 0},     {"0", 0},
            {"000", 0},    {"54a2", 0},        {"+6001", 0}, {"-5432", 0}, {"60 01", 0},
            {"7777", 0},   {"99999999999", 0}, // too large for a number: no school
        };
    for (const Case &c : cases) {
        const TEcoleWBE *e = ecoles.FindByFase(QString::fromUtf8(c.fase));
        // A null result is turned into 0, so found and missing schools can share one column of the
        // table.
        EXPECT_EQ(e ? e->Id : 0, c.ecole) << '"' << c.fase << '"';
    }
    const TEcoleWBE *e = ecoles.FindByFase(QStringLiteral("6001"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->NOM_ECOLE, QStringLiteral("Institut technique Exemple"));
    EXPECT_EQ(e->ZONE, 2);
}

TEST_F(CadreWbe, StudyOptionsAreChosenByTheFirstTenCharactersOfTheirStudyCode)
{
    ChargeExemples();
    TListeOption options;
    // The option's stored study code is cut to ten characters, the code asked for is not. "1 D3 5
    // TQ2" is exactly ten long and so also finds the option stored as "1 D3 5 TQ2X", while asking
    // for that longer code finds nothing.
    const struct Case
    {
        const char *code;
        QStringList libelles;
    } cases[] = {
        // Option number order, whatever the file's order.
        {"1 D2 4 TQ", {QStringLiteral("HORTICULTURE (exemple)"), QStringLiteral("AGRICULTURE (exemple)")}},
        // "1 D3 5 TQ2X" is compared as "1 D3 5 TQ2"; "1 D3 5 TQ" is shorter.
        {"1 D3 5 TQ2", {QStringLiteral("ÉLECTRICITÉ (exemple)"), QStringLiteral("MÉCANIQUE (exemple)")}},
        {"1 D3 5 TQ", {QStringLiteral("CUISINE (exemple)")}},
        {"1 D3 5 TQ2X", {}}, // eleven characters never equal ten
        {"1 D2", {}},        // a beginning is not enough
        {"", {}},
    };
    for (const Case &c : cases) {
        // The leading line has a null option. If it were not cleared, the check inside the loop
        // would stop the test before the pointer is used.
        TOptionLines lignes{{QStringLiteral("ancienne"), nullptr}};
        const int n = options.FillByCodeEtude(QString::fromUtf8(c.code), lignes);
        QStringList libelles;
        for (const auto &[libelle, option] : lignes) {
            libelles << libelle;
            ASSERT_NE(option, nullptr);
            EXPECT_EQ(option->LIBELLE, libelle);
        }
        EXPECT_EQ(libelles, c.libelles) << c.code;
        EXPECT_EQ(n, c.libelles.size()) << c.code;
    }
}

TEST_F(CadreWbe, ListsReadEveryFieldInKeyOrderAndUnknownIdsGiveTheBlankItems)
{
    ChargeExemples();
    TCadreWBE cadre;
    QList<TPrMatiere *> tous;
    EXPECT_EQ(cadre.GetAllCours(tous), 9);
    EXPECT_EQ(CadreWbeIds(tous), (QList<int>{101, 102, 103, 104, 105, 106, 107, 108, 109}));

    const TPrMatiere *meca = cadre.PrMatieres()->FindById(105);
    ASSERT_NE(meca, nullptr);
    EXPECT_EQ(meca->CODE_MATIERE_OFFICIEL, 2001);
    EXPECT_EQ(meca->LIBELLE_OFFICIEL, QStringLiteral("Mécanique automobile (exemple)"));
    EXPECT_EQ(meca->LIBELLE_COURT, QStringLiteral("MECA"));
    EXPECT_TRUE(meca->FLG_LABORATOIRE);
    EXPECT_FALSE(meca->FLG_LANGUE_MODERNE);
    EXPECT_TRUE(cadre.PrMatieres()->FindById(103)->FLG_LANGUE_MODERNE);
    EXPECT_TRUE(cadre.PrMatieres()->FindById(104)->FLG_COURS_PHILOSOPHIQUE);
    EXPECT_TRUE(cadre.PrMatieres()->FindById(107)->FLG_COURS_PERSO);
    EXPECT_FALSE(cadre.PrMatieres()->FindById(102)->FLG_LABORATOIRE); // null reads as no
    // Unknown ids are answered in two ways: courses and options return null, functions return the
    // shared blank item. A caller must test a course before using it, and must compare a function
    // with the blank one.
    EXPECT_EQ(cadre.PrMatieres()->FindById(999), nullptr);
    // Two courses share code 1001: the first in key order.
    ASSERT_NE(cadre.PrMatieres()->FindByCode(1001), nullptr);
    // Codes, unlike ids, need not be unique, so the search by code depends on the list being in
    // key order.
    EXPECT_EQ(cadre.PrMatieres()->FindByCode(1001)->Id, 101);
    EXPECT_EQ(cadre.PrMatieres()->FindByCode(1), nullptr);

    ASSERT_NE(cadre.AllObg()->FindById(2), nullptr);
    EXPECT_EQ(cadre.AllObg()->FindById(2)->CODE_OBG_OFFICIEL, 4102);
    EXPECT_EQ(cadre.AllObg()->GetItem(0)->Id, 1);
    EXPECT_EQ(cadre.AllObg()->FindById(77), nullptr);

    EXPECT_EQ(cadre.AllFonctions()->Count(), 3);
    const TFonction *techniques = cadre.AllFonctions()->FindById(10);
    EXPECT_EQ(techniques->CODE_RTF, QStringLiteral("CT"));
    EXPECT_EQ(techniques->CODE_FONCTION, QStringLiteral("101"));
    EXPECT_EQ(cadre.AllFonctions()->FindById(12), BlankFonction()); // primary teaching is not loaded
    EXPECT_EQ(BlankFonction()->Id, -1);
    EXPECT_TRUE(BlankFonction()->LIBELLE_OFFICIEL.isEmpty());

    // Frame rows in key order, with their course through the owner.
    ASSERT_EQ(cadre.Count(), 18);
    const TMatiereCadre *premiere = cadre.GetItem(0);
    EXPECT_EQ(premiere->Id, 1);
    EXPECT_EQ(premiere->Owner, &cadre);
    // The frame row finds its course through its owner and returns the very object held in the
    // list, which is why the pointers can be compared.
    EXPECT_EQ(premiere->GetPrMatiere(), meca);
    EXPECT_EQ(premiere->PR_MATIERE_CADRE_ID2, 17);
    EXPECT_EQ(premiere->PR_ANFOFI_NIVEAU, 5);
    EXPECT_EQ(cadre.GetItem(1)->PR_MATIERE_OBG_OPTION_ID, 0);      // null reads as 0
    EXPECT_EQ(cadre.GetItem(5)->GetPrMatiere(), BlankPrMatiere()); // course 999
    // The blank items carry -1, which no sample row uses, so they cannot be taken for a course or
    // function that was found.
    EXPECT_EQ(BlankPrMatiere()->Id, -1);
    EXPECT_EQ(BlankPrMatiere()->CODE_MATIERE_OFFICIEL, 0);
}

TEST_F(CadreWbe, TheBookModuleComesWithItsSettingAndIsAppliedAgainWithoutChange)
{
    // The general lists are always there; the book's tables only once it is on.
    EXPECT_TRUE(HasTable(QStringLiteral("LISTE_ECOLE_WBE")));
    EXPECT_TRUE(HasTable(QStringLiteral("LISTE_OPTION")));
    for (const char *t : kCadreWbeBookTables)
        EXPECT_FALSE(HasTable(QString::fromLatin1(t))) << t;
    // The book is still off, so the tables for most of the sample files are absent. The import
    // must refuse the whole set, including the schools, whose table does exist.
    const TImportWBEResultat refuse = LoadReferencesWBEFixture(*db);
    EXPECT_TRUE(refuse.Erreur.contains(QLatin1String("n'existe pas dans cette base")))
        << refuse.Erreur.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("LISTE_ECOLE_WBE")), 0); // nothing of the other files either

    ActiveCarnet();
    for (const char *t : kCadreWbeBookTables)
        EXPECT_TRUE(HasTable(QString::fromLatin1(t))) << t;
    // Columns that the book adds to tables of the main program. For the numbered series the
    // highest one stands for the rest.
    const struct Column
    {
        const char *table;
        const char *column;
    } columns[] = {{"MATIERES", "CODE_OFFICIEL_LM3"},    {"MATIERES_CLASSES", "PROFID8"},
                   {"MATIERES_CLASSES", "FONCTION_ID8"}, {"MATIERES_CLASSES", "TYPE_STATUT_PROF"},
                   {"MATIERES_CLASSES", "HEURE_PROF8"},  {"MATIERES_CLASSES", "FLG_GROUPE_PROF"},
                   {"PROFESSEUR", "MATRICULE"}};
    for (const Column &c : columns)
        EXPECT_TRUE(HasColumn(QString::fromLatin1(c.table), QString::fromLatin1(c.column)))
            << c.table << '.' << c.column;

    const QString frames = QStringLiteral("PR_MATIERE_CADRE");
    // These rows come from the schema itself; no list has been imported at this point.
    ASSERT_EQ(Rows(frames), 26);
    const QStringList seeded = Snapshot(frames, QStringLiteral("PR_MATIERE_CADRE_ID"));
    EXPECT_EQ(seeded.front(), QStringLiteral("1|11|Formation commune|FC"));
    EXPECT_EQ(seeded[1], QStringLiteral("2|13|Activités spécifique de soutien|<null>"));
    EXPECT_EQ(
        seeded.back(),
        QStringLiteral("26|36|Formation au choix : formation optionnelle : OBG 36 (3e Polyvalente)|<null>"));
    // New courses are numbered from 10000, well above the sample's 101 to 109.
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("PR_MATIERE")), 10000);

    // A rerun adds nothing and leaves a frame the administrator corrected.
    ExecSql(QStringLiteral(
        "UPDATE PR_MATIERE_CADRE SET LIBELLE_COURT = 'SOUTIEN' WHERE PR_MATIERE_CADRE_ID = 2"));
    // One row is edited and another deleted, to tell the two apart: the rerun must put frame 25
    // back with its seeded text, but must not overwrite the changed short label of frame 2.
    ExecSql(QStringLiteral("DELETE FROM PR_MATIERE_CADRE WHERE PR_MATIERE_CADRE_ID = 25"));
    Schema::Ensure(*db, true);
    // The second run in a row shows that a row put back by the first is recognised and not added
    // again.
    Schema::Ensure(*db, true);
    QStringList attendu = seeded;
    // The rows are in key order from 1, so index 1 is frame 2, the one difference expected from
    // the seeded list.
    attendu[1] = QStringLiteral("2|13|Activités spécifique de soutien|SOUTIEN");
    EXPECT_EQ(Snapshot(frames, QStringLiteral("PR_MATIERE_CADRE_ID")), attendu);
}

TEST_F(CadreWbe, TheTeachersHoursOf2023AreCopiedOnceFromTheSubjectsHours)
{
    // The copy is decided for the whole year, not row by row. With no hours set in 2023, the rows
    // take 4 and 2 from their subjects. Once 9002 has its own 3, nothing is copied and 9001 stays
    // null. The 2024 row is untouched in both cases.
    const struct Case
    {
        const char *name;
        bool oneAlreadySet; // a 2023 class subject has its own teacher's hours
        QStringList after;  // MATIERESCLASSEID|ANNEESCOLAIRE|NB_HEURE_PROF
    } cases[] = {
        {"none set",
         false,
         {QStringLiteral("9001|2023|4"), QStringLiteral("9002|2023|2"), QStringLiteral("9003|2024|<null>")}},
        {"one set",
         true,
         {QStringLiteral("9001|2023|<null>"), QStringLiteral("9002|2023|3"),
          QStringLiteral("9003|2024|<null>")}},
    };
    ActiveCarnet();
    for (const Case &c : cases) {
        // The ids from 9001 up belong to this test; clearing them lets the second case start from
        // rows that the first one's copy has not filled.
        ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES WHERE MATIERESCLASSEID >= 9001"));
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, ANNEESCOLAIRE, "
                               "NB_HEURE_MATIERE, NB_HEURE_PROF, CODEETUDE, CODEGRILLE) VALUES "
                               "(9001, 9001, 2023, 4, NULL, 'X', 'X'), (9002, 9002, 2023, 2, %1, 'X', 'X'), "
                               "(9003, 9003, 2024, 5, NULL, 'X', 'X')")
                    .arg(c.oneAlreadySet ? QStringLiteral("3") : QStringLiteral("NULL")));
        // This run performs the copy. The rows are inserted after the book was switched on, so
        // that first run had none of them to fill.
        Schema::Ensure(*db, true);
        TQuery q(db);
        q.SQL().Add(
            QStringLiteral("SELECT MATIERESCLASSEID, ANNEESCOLAIRE, NB_HEURE_PROF FROM MATIERES_CLASSES "
                           "WHERE MATIERESCLASSEID >= 9001 ORDER BY MATIERESCLASSEID"));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << QStringLiteral("%1|%2|%3")
                        .arg(q.Fields(0).AsInteger())
                        .arg(q.Fields(1).AsInteger())
                        .arg(q.Fields(2).IsNull() ? QStringLiteral("<null>")
                                                  : QString::number(q.Fields(2).AsFloat()));
        EXPECT_EQ(rows, c.after) << c.name;
    }
}

TEST_F(CadreWbe, ImportWritesEveryListAndARerunChangesNothing)
{
    ActiveCarnet();
    const TImportWBEResultat premier = LoadReferencesWBEFixture(*db);
    ASSERT_TRUE(premier.Ok()) << premier.Erreur.toStdString();
    const struct Table
    {
        const char *name;
        // Key columns used to order the snapshot; study options need both of theirs, as one study
        // code has several options.
        const char *key;
        int rows;
    } tables[] = {{"PR_MATIERE", "PR_MATIERE_ID", 9},
                  {"PR_MATIERE_OBG_OPTION", "PR_MATIERE_OBG_OPTION_ID", 3},
                  {"WBE_CADRE_REFERENCE", "WBE_CADRE_REFERENCE_ID", 18},
                  {"LISTE_FONCTIONS", "FONCTION_ID", 4},
                  {"LISTE_ACCROCHE_COUR_FONCTION", "ACCROCHE_COUR_FONCTION_ID", 7},
                  {"LISTE_ECOLE_WBE", "LISTE_ECOLE_WBE_ID", 3},
                  {"LISTE_OPTION", "CODE_ETUDE, NUM_OPTION", 6}};
    int total = 0;
    QList<QStringList> avant;
    for (const Table &t : tables) {
        EXPECT_EQ(Rows(QString::fromLatin1(t.name)), t.rows) << t.name;
        // The sizes add up to 50 (9, 3, 18, 4, 7, 3 and 6), the number that the first import must
        // report as inserted.
        total += t.rows;
        avant << Snapshot(QString::fromLatin1(t.name), QString::fromLatin1(t.key));
    }
    EXPECT_EQ(premier.Inseres, total);
    EXPECT_EQ(premier.MisAJour, 0);
    EXPECT_EQ(
        Snapshot(QStringLiteral("PR_MATIERE_OBG_OPTION"), QStringLiteral("PR_MATIERE_OBG_OPTION_ID")).back(),
        QStringLiteral("3|4103|Cuisinier (exemple)|2020|2030"));

    const TImportWBEResultat second = LoadReferencesWBEFixture(*db);
    ASSERT_TRUE(second.Ok()) << second.Erreur.toStdString();
    EXPECT_EQ(second.Inseres, 0);
    // A row found by its key counts as updated even when its values are the same, so the rerun
    // reports 50 updates and no insert. That the content did not change is proved by the
    // snapshots, not by this number.
    EXPECT_EQ(second.MisAJour, total);
    for (int i = 0; i < int(std::size(tables)); ++i)
        EXPECT_EQ(Snapshot(QString::fromLatin1(tables[i].name), QString::fromLatin1(tables[i].key)), avant[i])
            << tables[i].name;

    // A newer list updates its rows by key, adds the new ones and leaves the
    // rows it no longer lists; empty fields become null.
    CadreWbeDossier dossier;
    // The name differs in case, the columns are in another order and the start year is not given
    // at all. Option 3 keeps its 2020, because a column not in the file is left alone, while its
    // empty end year replaces 2030 by null. The new option 4 gets a null start year.
    dossier.Ecrit(QStringLiteral("pr_matiere_obg_option.CSV"),
                  "PR_MATIERE_OBG_OPTION_ID;LIBELLE;CODE_OBG_OFFICIEL;ANNEE_SCOLAIRE_FIN\r\n"
                  "3;Cuisinier traiteur;4103;\r\n"
                  "4;Boulanger;4104;2031\r\n");
    // Here the lines end with a bare line feed and the second part of the key comes first; columns
    // are matched by the header, not by their place.
    dossier.Ecrit(QStringLiteral("LISTE_OPTION.csv"),
                  "NUM_OPTION;CODE_ETUDE;LIBELLE\n1104;1 D2 4 TQ;AGRONOMIE\n");
    const TImportWBEResultat maj = ImportReferencesWBEDossier(*db, dossier.Dossier());
    ASSERT_TRUE(maj.Ok()) << maj.Erreur.toStdString();
    // Option 4 is the one new row; option 3 and study option 1104 already exist and make the two
    // updates.
    EXPECT_EQ(maj.Inseres, 1);
    EXPECT_EQ(maj.MisAJour, 2);
    EXPECT_EQ(Snapshot(QStringLiteral("PR_MATIERE_OBG_OPTION"), QStringLiteral("PR_MATIERE_OBG_OPTION_ID")),
              (QStringList{QStringLiteral("1|4101|Mécanicien automobile (exemple)|2020|<null>"),
                           QStringLiteral("2|4102|Électricien installateur (exemple)|2020|<null>"),
                           QStringLiteral("3|4103|Cuisinier traiteur|2020|<null>"),
                           QStringLiteral("4|4104|Boulanger|<null>|2031")}));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM LISTE_OPTION WHERE CODE_ETUDE = '1 D2 4 TQ' "
                                        "AND NUM_OPTION = '1104'"))
                  .toString(),
              QStringLiteral("AGRONOMIE"));
    // Still six: 1104 was changed in place, and the five options the new file does not mention
    // were not removed.
    EXPECT_EQ(Rows(QStringLiteral("LISTE_OPTION")), 6);
}

TEST_F(CadreWbe, ABadLineIsRefusedWithItsNumberAndNothingIsWritten)
{
    ActiveCarnet();
    // A correct file that would add one school if it were imported on its own.
    const QByteArray bonne = "LISTE_ECOLE_WBE_ID;NUMERO_FASE;NOM_ECOLE;ZONE\n1;5432;Athénée;1\n";
    const struct Case
    {
        const char *fichier;
        QByteArray contenu;
        int ligne;
        const char *message; // a piece of the French message
    } cases[] = {
        {"PR_MATIERE_OBG_OPTION.csv",
         "# exemple\nPR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n1;4101;A\n2;41O2;B\n", 4,
         "CODE_OBG_OFFICIEL attend un nombre entier"},
        {"PR_MATIERE_OBG_OPTION.csv", "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n1;4101\n", 2,
         "2 valeur(s) au lieu de 3"},
        {"PR_MATIERE_OBG_OPTION.csv", "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n1;4101;A;x\n", 2,
         "4 valeur(s) au lieu de 3"},
        {"PR_MATIERE_OBG_OPTION.csv",
         "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n\n1;4101;A\n;4102;B\n", 4,
         "PR_MATIERE_OBG_OPTION_ID est obligatoire"},
        {"PR_MATIERE_OBG_OPTION.csv", "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n1;4101;\n", 2,
         "LIBELLE est obligatoire"},
        {"PR_MATIERE_OBG_OPTION.csv",
         "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n1;4101;A\n1;4102;B\n", 3,
         "la clé 1 figure déjà à la ligne 2"},
        {"PR_MATIERE_OBG_OPTION.csv", "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELE\n1;4101;A\n", 1,
         "la colonne LIBELE n'existe pas"},
        {"PR_MATIERE_OBG_OPTION.csv", "PR_MATIERE_OBG_OPTION_ID;LIBELLE\n1;A\n", 1,
         "la colonne obligatoire CODE_OBG_OFFICIEL manque"},
        {"PR_MATIERE_OBG_OPTION.csv", "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n1;99999999999;A\n",
         2, "attend un nombre entier"},
        {"PR_MATIERE.csv", "PR_MATIERE_ID;CODE_MATIERE_OFFICIEL;LIBELLE_OFFICIEL\n1;12345678901;A\n", 2,
         "CODE_MATIERE_OFFICIEL dépasse 10 caractères"},
        {"LISTE_OPTION.csv", "CODE_ETUDE;NUM_OPTION;LIBELLE\n1 D2 4 TQ;1104;A\n1 D2 4 TQ;1104;B\n", 3,
         "la clé 1 D2 4 TQ;1104 figure déjà"},
        {"LISTE_OPTION.csv", "CODE_ETUDE;LIBELLE\n1 D2 4 TQ;A\n", 1, "NUM_OPTION manque"},
        {"COURS.csv", "A;B\n1;2\n", 0, "aucune liste de référence"},
        {"LISTE_OPTION.csv", "# rien\n\n", 0, "est vide"},
    };
    // The database is shared by the cases without any clean-up. This works because each refusal
    // has to leave the tables empty, which the counts at the end of the loop confirm each time.
    for (const Case &c : cases) {
        CadreWbeDossier dossier;
        dossier.Ecrit(QStringLiteral("LISTE_ECOLE_WBE.csv"), bonne);
        dossier.Ecrit(QString::fromLatin1(c.fichier), c.contenu);
        // The good file comes first: it must not be written either.
        const TImportWBEResultat r =
            ImportReferencesWBE(*db, {dossier.Chemin(QStringLiteral("LISTE_ECOLE_WBE.csv")),
                                      dossier.Chemin(QString::fromLatin1(c.fichier))});
        EXPECT_FALSE(r.Ok()) << c.fichier << ": " << c.contenu.constData();
        EXPECT_EQ(r.Ligne, c.ligne) << r.Erreur.toStdString();
        // The report must name the faulty file, not the good one read before it.
        EXPECT_EQ(r.Fichier, QString::fromLatin1(c.fichier)) << r.Erreur.toStdString();
        EXPECT_TRUE(r.Erreur.contains(QString::fromUtf8(c.message))) << r.Erreur.toStdString();
        // A fault of the whole file has no line to quote, so the text is checked for a number in
        // the other cases alone.
        if (c.ligne > 0)
            EXPECT_TRUE(r.Erreur.contains(QStringLiteral("ligne %1 :").arg(c.ligne)))
                << r.Erreur.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("LISTE_ECOLE_WBE")), 0) << c.contenu.constData();
        EXPECT_EQ(Rows(QStringLiteral("PR_MATIERE_OBG_OPTION")), 0) << c.contenu.constData();
        EXPECT_EQ(Rows(QStringLiteral("LISTE_OPTION")), 0) << c.contenu.constData();
    }
}

TEST_F(CadreWbe, FilesAreReadAsUtf8OrWindows1252)
{
    ActiveCarnet();
    const struct Case
    {
        const char *name;
        // One data row, to which the loop adds the header, or a complete file when it begins with
        // the UTF-8 mark.
        QByteArray ligne;
    } cases[] = {
        {"UTF-8", QByteArray("1;4101;\xC3\x89lectricien")},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") +
                                    "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\n" +
                                    "1;4101;\xC3\x89lectricien"},
        {"Windows-1252", QByteArray("1;4101;\xC9lectricien")},
    };
    for (const Case &c : cases) {
        // All cases use key 1. Without the deletion a case would update the row of the one before,
        // and the label read at the end could be left over from it.
        ExecSql(QStringLiteral("DELETE FROM PR_MATIERE_OBG_OPTION"));
        CadreWbeDossier dossier;
        // The mark counts only as the first bytes of the file, so that case brings its own header
        // after it. Its last row also has no line end, which must not cost the row.
        const QByteArray contenu =
            c.ligne.startsWith("\xEF")
                ? c.ligne
                : "PR_MATIERE_OBG_OPTION_ID;CODE_OBG_OFFICIEL;LIBELLE\r\n" + c.ligne + "\r\n";
        dossier.Ecrit(QStringLiteral("PR_MATIERE_OBG_OPTION.csv"), contenu);
        const TImportWBEResultat r = ImportReferencesWBEDossier(*db, dossier.Dossier());
        ASSERT_TRUE(r.Ok()) << c.name << ": " << r.Erreur.toStdString();
        // The letter É is the two bytes C3 89 in UTF-8 and the single byte C9 in Windows-1252. C9
        // followed by a plain "l" is not valid UTF-8, which is what tells the encodings apart.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM PR_MATIERE_OBG_OPTION")).toString(),
                  QStringLiteral("Électricien"))
            << c.name;
    }
}

} // namespace
