/*
 * Runs the pupil-file merges against a database built anew for each case, then counts rows per
 * table and pupil to see what moved, what stayed and what was undone. A test creates its fixture,
 * adds rows by plain SQL, sets up scripted message boxes, and only then calls the merge. The
 * school-year merge moves rows from the current file N to the kept file O; the duplicate merge
 * goes from source S to destination D and also fills a journal, one line a step. The global
 * parameters and the report-card copy hook are shared by the whole process, so the fixture's
 * destructor puts them back before the next case.
 */
#include "students/FusionDossiers.h"

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/ServicesBulletin.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The month payments as the fees model declares them, its unique month
// included: the merge reads the key from the declaration.
void RegisterPaiementsPourFusion()
{
    SchemaModule m;
    m.name = QStringLiteral("fusion_test_paiements");
    // The last list is the unique key: year, pupil, month. Two files that both paid month 9 cannot
    // have both rows renumbered to one pupil, which is the collision the payment test provokes.
    m.tables.push_back({QStringLiteral("PAIEMENTS"),
                        {Int(QStringLiteral("PAIEMENT_ID"), true), Int(QStringLiteral("ELEVE_ID"), true),
                         Int(QStringLiteral("MOIS"), true), Money(QStringLiteral("MONTANT_VERSE")),
                         Int(QStringLiteral("ANNEE_SCOLAIRE"), true), Money(QStringLiteral("MONTANT"))},
                        {QStringLiteral("PAIEMENT_ID")},
                        {},
                        {{QStringLiteral("ANNEE_SCOLAIRE"), QStringLiteral("ELEVE_ID"), QStringLiteral("MOIS")}}});
    Schema::Register(std::move(m));
}

// Some tables name the pupil column ELEVEID and the others ELEVE_ID, so generic SQL asks here
// first. The table must be registered, since the lookup result is dereferenced unchecked, and
// ELEVE_ID comes back even when the table has no such column.
QString ColEleve(const QString &table)
{
    for (const ColumnDef &c : Schema::FindTable(table)->columns)
        if (c.name == QLatin1String("ELEVEID"))
            return c.name;
    return QStringLiteral("ELEVE_ID");
}

int Compte(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// A small school of this year, and a second file of its first pupil made
// last year (O) beside the current one (N).
struct FusionDb
{
    // The order matters: the three schemas are registered before the data module and the rows that
    // use their tables, and the school year must be known before the parameters, the TEcole and
    // the old study row can be set.
    FusionDb()
    {
        RegisterDemoSchema();
        // The report cards and councils the merge copies.
        RegisterEvaluationSchema();
        RegisterPaiementsPourFusion();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({12, 0, 0});
        // Copied before ANNEE is changed, so that the destructor restores the values found on
        // entry.
        saved = GlobalParams;
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        n = school.studentIds.first();
        ExecSql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, MATRICULE) VALUES (%1, 'ANCIEN', "
                               "'Nom', 'M-OLD')")
                    .arg(o));
        // The kept file's only study row belongs to the year before and is closed. With a school
        // year of 2024 it reads ANNEE_SCOLAIRE 2023 and DATE_SORTIE 2024-06-30, so this file is
        // not enrolled in the current year and the merge is allowed. Its key is o + 1, so rows
        // added by tests take other offsets.
        ExecSql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, DATE_SORTIE) "
                               "VALUES (%1, %2, %3, '1G', '%4-06-30')")
                    .arg(o + 1)
                    .arg(o)
                    .arg(school.year - 1)
                    .arg(school.year));
    }
    // The TEcole is released explicitly so that it goes while the parameters still hold the test's
    // year and the data module still exists. Clearing the hook keeps a copy routine set by one
    // test from running in the next.
    ~FusionDb()
    {
        FusionDossiers::SetCopieBulletinHook({});
        ecole.reset();
        GlobalParams = saved;
    }

    QString Nom(int id) const
    {
        return FirstValue(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(id)).toString();
    }

    // Declared first, hence destroyed last: the other members go while the database is still
    // there.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams saved;
    std::unique_ptr<TEcole> ecole;
    int n = 0;
    // Must differ from every pupil id the fixture school creates. As a default member initialiser
    // it is already set when the constructor body inserts the row.
    const int o = 900001;
};

// One row naming `eleveId` in any registered table: its key and required
// columns filled with values no other row has.
void InsereLigne(const QString &table, int eleveId, int &unique)
{
    const TableDef *t = Schema::FindTable(table);
    // A fatal assertion in a helper leaves only the helper: the calling test goes on without the
    // row and its own checks then fail too.
    ASSERT_NE(t, nullptr) << table.toStdString();
    QStringList colonnes, valeurs;
    for (const ColumnDef &c : t->columns) {
        const bool eleve = c.name == QLatin1String("ELEVE_ID") || c.name == QLatin1String("ELEVEID");
        // Optional columns outside the key are left out of the INSERT, so the row holds only what
        // the declaration demands plus the pupil.
        if (!eleve && !c.notNull && !t->primaryKey.contains(c.name))
            continue;
        colonnes << c.name;
        if (eleve) {
            valeurs << QString::number(eleveId);
            continue;
        }
        switch (c.type) {
        case ColType::Text:
            // Keeps the last digits, the ones that change from call to call: counter 123 in a
            // two-character column gives '23', where the first digits would give '12' ten times
            // over. Narrow columns therefore repeat sooner, after ten values for a width of one. A
            // declared size of 0 still yields one character.
            valeurs << QStringLiteral("'%1'").arg(QString::number(++unique).right(qMax(1, c.size)));
            break;
        case ColType::Memo:
            valeurs << QStringLiteral("'x%1'").arg(++unique);
            break;
        case ColType::DateTime:
            // The day stays between 01 and 28, padded to two digits: counter 5 gives 2020-01-06
            // and counter 28 gives 2020-01-01. Dates come round again after 28 values.
            valeurs << QStringLiteral("'2020-01-%1'").arg(1 + (++unique % 28), 2, 10, QLatin1Char('0'));
            break;
        case ColType::Blob:
            valeurs << QStringLiteral("NULL");
            break;
        default:
            // Numeric values start at 800001, and the counter is shared between calls through the
            // reference parameter, so rows in different tables, or two rows in one table, get
            // different keys. They stay below the 900001 of the kept file as long as the counter
            // is small.
            valeurs << QString::number(800000 + ++unique);
        }
    }
    ExecSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, colonnes.join(QStringLiteral(", ")), valeurs.join(QStringLiteral(", "))));
}

// Changes one field of a full list at a time and expects exactly that field's name back.
TEST(FusionComparaison, ChampsDifferentsEtIdentiques)
{
    // The meaning of a value is its position, in the order of ChampsCompares(): 0 is Nom, 2
    // LieuNaissance, 8 Boite, 10 Localite. Positions 2 and 10 hold the same text on purpose of the
    // check: only the position can tell which field changed.
    const QStringList base{QStringLiteral("DUPONT Jean"), QStringLiteral("01/02/2010"), QStringLiteral("Namur"),
                           QStringLiteral("B"), QStringLiteral("Dupont"), QStringLiteral("Marc"),
                           QStringLiteral("Rue Haute"), QStringLiteral("4"), QString(), QStringLiteral("5000"),
                           QStringLiteral("Namur")};
    struct Cas
    {
        int index;
        QString valeur;
        QStringList attendu;
    };
    // Index -1 changes nothing and expects an empty list. The others show that the comparison is
    // strict: a missing last letter, a different case ("namur"), a value against an empty one, and
    // a trailing space ("Namur ") each count as a difference.
    const Cas cas[] = {
        {-1, {}, {}},
        {0, QStringLiteral("DUPONT Jea"), {QStringLiteral("Nom")}},
        {2, QStringLiteral("namur"), {QStringLiteral("LieuNaissance")}},
        {8, QStringLiteral("B"), {QStringLiteral("Boite")}},
        {10, QStringLiteral("Namur "), {QStringLiteral("Localite")}},
    };
    for (const Cas &c : cas) {
        QStringList autre = base;
        if (c.index >= 0)
            autre[c.index] = c.valeur;
        EXPECT_EQ(FusionDossiers::ChampsDifferents(base, autre), c.attendu) << c.index;
    }
    // One label per compared value; a field added on one side only would shift every later name.
    EXPECT_EQ(FusionDossiers::ChampsCompares().size(), base.size());
    EXPECT_TRUE(FusionDossiers::MessageIdentiques().contains(QStringLiteral("identiques sur les 2 années")));
}

TEST(FusionDossierScolaire, DeplaceChaqueTableEtMarqueLeDossier)
{
    FusionDb db;
    // This list drives both the filling and the checking below, so a table missing from it would
    // go unnoticed. That is why some names are required explicitly first.
    const QStringList tables = FusionDossiers::TablesEleve();
    // Tables of the student model, of the year and of the councils at least.
    for (const char *t : {"ETUDES", "ABSENCES", "PARENT_ELEVE", "SANTE_ELEVE", "TRANSPORT_ELEVE",
                          "DROIT_IMAGE_ELEVE", "SORTIE_ELEVE", "FRAIS_ELEVE", "REPAS_ELEVE", "CONSEIL_CLASSE"})
        EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;
    // The pupil records themselves are not moved: ELEVES is updated in place, as the name checks
    // at the end show, and TECH_ELEVES is where the archiving of a duplicate puts its record.
    EXPECT_FALSE(tables.contains(QStringLiteral("TECH_ELEVES")));
    EXPECT_FALSE(tables.contains(QStringLiteral("ELEVES")));

    int unique = 0;
    // Gives the current file at least one row in each listed table, keeping those the fixture
    // made. Without a row beforehand, finding none afterwards would prove nothing.
    for (const QString &t : tables)
        if (Compte(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(t, ColEleve(t)).arg(db.n)) == 0)
            InsereLigne(t, db.n, unique);
    // One row per pupil: the kept file had its own transport and photo.
    InsereLigne(QStringLiteral("TRANSPORT_ELEVE"), db.o, unique);
    // The 7 is a marker that tells this row from a replaced or recreated one after the merge.
    ExecSql(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, FLG_SYNCHRONISE) VALUES (%1, 7)").arg(db.o));
    // Read before the merge, which renames the current file.
    const QString nomActuel = db.Nom(db.n);

    ScriptedMessageResponder boxes;
    ASSERT_TRUE(FusionDossiers::FusionneDossierScolaire(*db.ecole, db.n, db.o));
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // The kept file may own rows of its own, such as last year's study, so it is only required to
    // have at least one, while the current file must have none left.
    for (const QString &t : tables) {
        const QString col = ColEleve(t);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(t, col).arg(db.n)), 0) << t.toStdString();
        EXPECT_GE(Compte(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(t, col).arg(db.o)), 1) << t.toStdString();
    }
    // Both files had a transport row; the merge must leave one, not add the second.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM TRANSPORT_ELEVE WHERE ELEVE_ID = %1").arg(db.o)), 1);
    // The kept file's photo stays: the current file had none.
    EXPECT_EQ(Compte(QStringLiteral("SELECT FLG_SYNCHRONISE FROM PHOTO_ELEVE WHERE ELEVE_ID = %1").arg(db.o)), 7);
    EXPECT_EQ(db.Nom(db.o), nomActuel);
    // The mark takes 9 characters, so the name is cut to 21 and the result never exceeds 30. A
    // name of 25 characters loses its last 4; one of 21 or fewer is kept whole.
    EXPECT_EQ(db.Nom(db.n), nomActuel.left(21) + QStringLiteral("[FUSIONE]"));
}

// A month both files paid stays one row holding both amounts; the months
// only one file paid move as they are.
TEST(FusionDossierScolaire, UnMoisPayeParLesDeuxDossiersGardeLesDeuxMontants)
{
    FusionDb db;
    // Amounts are text so that they enter the SQL exactly as written. Month 9 is paid by both
    // files, 10 only by the current one and 11 only by the kept one.
    const struct
    {
        int eleve, mois;
        const char *montant;
    } paiements[] = {{db.n, 9, "12.50"}, {db.o, 9, "7.25"}, {db.n, 10, "20"}, {db.o, 11, "3"}};
    int id = 950000;
    for (const auto &p : paiements)
        ExecSql(QStringLiteral("INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, ANNEE_SCOLAIRE, "
                               "MONTANT) VALUES (%1, %2, %3, %4, %5, 0)")
                    .arg(++id)
                    .arg(p.eleve)
                    .arg(p.mois)
                    .arg(QLatin1String(p.montant))
                    .arg(db.school.year));
    ScriptedMessageResponder boxes;
    ASSERT_TRUE(FusionDossiers::FusionneDossierScolaire(*db.ecole, db.n, db.o));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PAIEMENTS WHERE ELEVE_ID = %1").arg(db.n)), 0);
    // Month 9 adds up to 12.50 + 7.25 = 19.75; the others keep their single amount. Four rows
    // before the merge thus become three.
    const struct
    {
        int mois;
        double montant;
    } attendus[] = {{9, 19.75}, {10, 20}, {11, 3}};
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM PAIEMENTS WHERE ELEVE_ID = %1").arg(db.o)), 3);
    for (const auto &a : attendus)
        EXPECT_DOUBLE_EQ(FirstValue(QStringLiteral("SELECT MONTANT_VERSE FROM PAIEMENTS WHERE ELEVE_ID = %1 AND "
                                                   "MOIS = %2")
                                        .arg(db.o)
                                        .arg(a.mois))
                             .toDouble(),
                         a.montant)
            << a.mois;
}

// Each refusal must show one box and write nothing.
TEST(FusionDossierScolaire, RefusSansEcriture)
{
    struct Cas
    {
        const char *nom;
        bool inscrire; // the kept file already has an open row of the year
        bool meme;     // the same file on both sides
        QString message;
    };
    const Cas cas[] = {
        {"inscrit", true, false, QStringLiteral("déjà inscrit dans l'année en cours")},
        {"meme", false, true, QStringLiteral("identiques sur les 2 années")},
    };
    for (const Cas &c : cas) {
        FusionDb db;
        // No DATE_SORTIE makes this an open enrolment in the current year, unlike the closed row
        // the fixture gave the same file. The key o + 2 avoids that row's o + 1.
        if (c.inscrire)
            ExecSql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE) VALUES "
                                   "(%1, %2, %3, '2G')")
                        .arg(db.o + 2)
                        .arg(db.o)
                        .arg(db.school.year));
        const int etudesN = Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(db.n));
        // One answer is supplied for the single box expected.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_FALSE(FusionDossiers::FusionneDossierScolaire(*db.ecole, db.n, c.meme ? db.n : db.o)) << c.nom;
        // Fatal, because first() on the next line needs an element.
        ASSERT_EQ(boxes.Shown().size(), 1) << c.nom;
        EXPECT_TRUE(boxes.Shown().first().text.contains(c.message)) << c.nom;
        // The mark and the moved studies are the visible traces of a merge; both must be absent.
        EXPECT_FALSE(db.Nom(db.n).contains(QStringLiteral("[FUSIONE]"))) << c.nom;
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(db.n)), etudesN);
    }
}

// A statement failing in the middle (a table gone after the identity and the
// studies were moved) leaves both files as they were.
TEST(FusionDossierScolaire, PanneAuMilieuRienNeChange)
{
    FusionDb db;
    int unique = 0;
    InsereLigne(QStringLiteral("SANTE_ELEVE"), db.n, unique);
    const QString nomN = db.Nom(db.n);
    const int etudesN = Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(db.n));
    // With no study to begin with, the unchanged count checked at the end would say nothing.
    ASSERT_GT(etudesN, 0);
    // This table is one of those the merge goes through, so a statement on it fails and the whole
    // transaction must be given up.
    ExecSql(QStringLiteral("DROP TABLE TRANSPORT_ELEVE"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(FusionDossiers::FusionneDossierScolaire(*db.ecole, db.n, db.o));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown().first().text.contains(QStringLiteral("Aucune modification")));
    // All four checks look at writes that could have been made before the failure: the mark on the
    // current file, the name copied to the kept one, the studies, and the health row.
    EXPECT_EQ(db.Nom(db.n), nomN);
    EXPECT_EQ(db.Nom(db.o), QStringLiteral("ANCIEN"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(db.n)), etudesN);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANTE_ELEVE WHERE ELEVE_ID = %1").arg(db.n)), 1);
}

// A struck-off duplicate S of the first pupil D, same names, one year.
struct DoublonDb : FusionDb
{
    // The base constructor has already run, so the old file exists and only needs turning into a
    // duplicate: it takes D's names, and its single study moves from last year to this one. Its
    // leaving date is untouched, so the study remains closed.
    DoublonDb()
    {
        d = n;
        nomD = Nom(d);
        ExecSql(QStringLiteral("UPDATE ELEVES SET NOM = (SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1), PRENOM = "
                               "(SELECT PRENOM FROM ELEVES WHERE ELEVE_ID = %1) WHERE ELEVE_ID = %2")
                    .arg(d)
                    .arg(s));
        ExecSql(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = %1 WHERE ELEVE_ID = %2").arg(school.year).arg(s));
    }
    int d = 0;
    // The same id as the base's o: S is that very row under another role, and the two constants
    // must stay equal.
    const int s = 900001;
    QString nomD;
};

// Each case breaks one precondition of the duplicate merge, and the refusal must come before the
// first step, leaving the journal empty.
TEST(FusionDoublon, Refus)
{
    struct Cas
    {
        const char *nom;
        int quoi; // 0 same file, 1 first name's case, 2 two years
        QString message;
    };
    const Cas cas[] = {
        {"meme", 0, QStringLiteral("le même dossier")},
        {"casse", 1, QStringLiteral("Le nom de l'élève n'est pas identique.")},
        {"annees", 2, QStringLiteral("plusieurs année")},
    };
    for (const Cas &c : cas) {
        DoublonDb db;
        // Something a merge would move; the last check of the loop finds it still with the source.
        ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID) VALUES (1, %1)").arg(db.s));
        QString nomSource = db.nomD;
        // Flips the case of the last letter, whichever it has: "DUPONT" becomes "DUPONt" and
        // "Dupont" becomes "DuponT". The condition asks whether upper-casing changes nothing, in
        // which case lower-casing is used. The name must end in a letter that has two cases. Only
        // the argument differs; the stored names stay equal.
        if (c.quoi == 1)
            nomSource = nomSource.left(nomSource.size() - 1) + nomSource.right(1).toUpper() == nomSource
                            ? nomSource.left(nomSource.size() - 1) + nomSource.right(1).toLower()
                            : nomSource.left(nomSource.size() - 1) + nomSource.right(1).toUpper();
        // Adds last year to the source's single study of this year, so that it spans two.
        if (c.quoi == 2)
            ExecSql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE) VALUES "
                                   "(%1, %2, %3, '1G')")
                        .arg(db.s + 5)
                        .arg(db.s)
                        .arg(db.school.year - 1));
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        QStringList journal;
        EXPECT_FALSE(FusionDossiers::FusionneDoublon(*db.ecole, c.quoi == 0 ? db.d : db.s, nomSource, db.d,
                                                     db.nomD, journal))
            << c.nom;
        ASSERT_EQ(boxes.Shown().size(), 1) << c.nom;
        EXPECT_TRUE(boxes.Shown().first().text.contains(c.message)) << c.nom;
        EXPECT_TRUE(journal.isEmpty()) << c.nom;
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE ELEVE_ID = %1").arg(db.s)), 1);
    }
}

TEST(FusionDoublon, AbsencesParDateEtHeureEtConseilsUneFois)
{
    DoublonDb db;
    // The justification is passed as text so that NULL can go into the SQL unquoted.
    const auto absence = [&](int eleve, int heure, const char *justif) {
        ExecSql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, JUSTIF_ID) VALUES (%1, "
                               "'%2-10-06', %3, %4)")
                    .arg(eleve)
                    .arg(db.school.year)
                    .arg(heure)
                    .arg(QLatin1String(justif)));
    };
    absence(db.d, 10, "NULL"); // replaced by the source's justified one
    absence(db.s, 10, "5");
    absence(db.d, 11, "7"); // the destination has it: the source's stays
    absence(db.s, 11, "NULL");
    absence(db.s, 12, "NULL"); // moves
    // %2 occurs twice and one arg() fills both, so the council's date falls in the school year it
    // is filed under.
    ExecSql(QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, DATE_CONSEIL, "
                           "SYNTHESE) VALUES (70, %1, %2, '%2-12-18 16:30:00', 'Bon trimestre')")
                .arg(db.s)
                .arg(db.school.year));
    // This row and the next hang from council 70, not from a pupil. Copying the council therefore
    // means giving its children the new council's key.
    ExecSql(QStringLiteral("INSERT INTO SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, MATIERE_ID, "
                           "OBSERVATION) VALUES (71, 70, 3, 'Progrès')"));
    ExecSql(QStringLiteral("INSERT INTO REMEDIATION (REMEDIATION_ID, CONSEIL_CLASSE_ID, TYPE_REMEDIATION_ID, "
                           "PROFESSEUR_ID, MATIERE_ID, TEXTE) VALUES (72, 70, 2, 0, 3, 'Étude')"));

    ScriptedMessageResponder boxes;
    QStringList journal;
    ASSERT_TRUE(FusionDossiers::FusionneDoublon(*db.ecole, db.s, db.nomD, db.d, db.nomD, journal));
    // Joined into one string so that a mismatch prints the whole journal, and the order of the
    // steps is checked too. No copy hook is set here, hence the first line. Two absences are
    // counted, hours 10 and 12; hour 11 stays where it is.
    EXPECT_EQ(journal.join(QLatin1Char('|')).toStdString(), (QStringList{QStringLiteral("Bulletins NON traités"), QStringLiteral("Absences traitées (2)"),
                                    QStringLiteral("Suivi scolaire traités (0)"),
                                    QStringLiteral("Fait disciplinaires traités (0)"),
                                    QStringLiteral("Frais Scolaires traités (0)"),
                                    QStringLiteral("Paiements Frais traités (0)"), QStringLiteral("Repas traités (0)"),
                                    QStringLiteral("Paiements Repas traités (0)"),
                                    QStringLiteral("Conseils de classe 1 traités")})
                                                                .join(QLatin1Char('|'))
                                                                .toStdString());
    struct Attendu
    {
        int eleve, heure, justif;
    };
    // A justif of 0 stands for NULL, which COALESCE turns into 0. Hour 10 leaves a single row for
    // D, now with 5; hour 11 keeps one row on each side; hour 12 arrives without justification.
    for (const Attendu &a : {Attendu{db.d, 10, 5}, Attendu{db.d, 11, 7}, Attendu{db.s, 11, 0}, Attendu{db.d, 12, 0}}) {
        const QString ligne = QStringLiteral("FROM ABSENCES WHERE ELEVE_ID = %1 AND HEURE = %2").arg(a.eleve).arg(a.heure);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) ") + ligne), 1) << a.eleve << " " << a.heure;
        EXPECT_EQ(Compte(QStringLiteral("SELECT MAX(COALESCE(JUSTIF_ID, 0)) ") + ligne), a.justif)
            << a.eleve << " " << a.heure;
    }

    // A second run creates no second council, follow-up or remediation.
    ASSERT_TRUE(FusionDossiers::FusionneDoublon(*db.ecole, db.s, db.nomD, db.d, db.nomD, journal));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM CONSEIL_CLASSE WHERE ELEVE_ID = %1").arg(db.d)), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT SYNTHESE FROM CONSEIL_CLASSE WHERE ELEVE_ID = %1").arg(db.d)).toString(),
              QStringLiteral("Bon trimestre"));
    // Joined through D's council, so a child still attached to the source's council 70 would not
    // be counted.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SUIVI_SCOLAIRE S, CONSEIL_CLASSE C WHERE "
                                    "S.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID AND C.ELEVE_ID = %1 AND "
                                    "S.OBSERVATION = 'Progrès'")
                         .arg(db.d)),
              1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM REMEDIATION R, CONSEIL_CLASSE C WHERE "
                                    "R.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID AND C.ELEVE_ID = %1")
                         .arg(db.d)),
              1);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// The report card's copy failing after a write of its own: that write is
// undone, the error shown and the other steps done.
TEST(FusionDoublon, PanneDuBulletinLaFusionContinue)
{
    DoublonDb db;
    ExecSql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE) VALUES (%1, '%2-10-06', 3)")
                .arg(db.s)
                .arg(db.school.year));
    ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID) VALUES (1, %1)").arg(db.s));
    // Writes first and throws afterwards, so the test can see whether the write is undone. The id
    // is spelled out because the lambda captures nothing; it is the source's.
    FusionDossiers::SetCopieBulletinHook([](TEcole &, int, int) {
        ExecSql(QStringLiteral("UPDATE ELEVES SET NOTES = 'bulletin' WHERE ELEVE_ID = 900001"));
        throw Exception(QStringLiteral("Cote refusée"));
    });
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    QStringList journal;
    EXPECT_TRUE(FusionDossiers::FusionneDoublon(*db.ecole, db.s, db.nomD, db.d, db.nomD, journal));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Error);
    EXPECT_EQ(boxes.Shown().first().text, QStringLiteral("Cote refusée"));
    // Guards first() below. The remaining steps must each report their one row although the first
    // one failed.
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_EQ(journal.first(), QStringLiteral("Bulletins NON traités"));
    EXPECT_TRUE(journal.contains(QStringLiteral("Absences traitées (1)")));
    EXPECT_TRUE(journal.contains(QStringLiteral("Frais Scolaires traités (1)")));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1").arg(db.d)), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE ELEVE_ID = %1").arg(db.d)), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE NOTES = 'bulletin'")), 0);
}

// A table gone before the meal payments: nothing of the merge stays.
TEST(FusionDoublon, PanneAuMilieuRienNeChange)
{
    DoublonDb db;
    ExecSql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE) VALUES (%1, '%2-10-06', 3)")
                .arg(db.s)
                .arg(db.school.year));
    ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID) VALUES (1, %1)").arg(db.s));
    // The journal of a full merge lists absences and fees before the meal payments, so both have
    // been handled by the time this table is missed. The checks at the end require them back with
    // the source.
    ExecSql(QStringLiteral("DROP TABLE REPAS_PAIEMENT"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    QStringList journal;
    EXPECT_FALSE(FusionDossiers::FusionneDoublon(*db.ecole, db.s, db.nomD, db.d, db.nomD, journal));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Error);
    // Only the closing line is checked; lines of steps finished before the failure may precede it.
    EXPECT_EQ(journal.last(), QStringLiteral("Fusion annulée : aucune modification n'a été enregistrée"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1").arg(db.s)), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE ELEVE_ID = %1").arg(db.s)), 1);
}

// The pupil's stored grades, one "period|class subject|grade" per line.
QStringList CotesStockees(int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT M.PERIODE_NUM, M.MATIEREID, M.COTE FROM BULLETIN_ELEVE_MATIERE M, "
                               "BULLETIN_ELEVE B WHERE B.BULLETINID = M.BULLETINID AND B.ELEVEID = :iEleve "
                               "ORDER BY M.PERIODE_NUM, M.MATIEREID"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    QStringList cotes;
    for (q.Open(); !q.Eof(); q.Next())
        cotes << q.Fields(0).AsString() + QLatin1Char('|') + q.Fields(1).AsString() + QLatin1Char('|') +
                     q.Fields(2).AsString();
    return cotes;
}

// The duplicate with a real report card, copied by the evaluation model's
// copy as the program installs it.
TEST(FusionDoublon, BulletinRecopieRefuseOuAbandonne)
{
    enum class Cas { Recopie, CoteRefusee, AutreDefinition, SansBulletin };
    // The first journal line alone does not tell whether grades were copied: with other
    // definitions it still says the cards were treated, while a warning appears and the
    // destination's grades stay as they were.
    const struct
    {
        const char *nom;
        Cas cas;
        const char *premiereLigne;
        MessageKind boite; // Plain: none
        QString texte;
    } cas[] = {
        {"recopie", Cas::Recopie, "Bulletins traités", MessageKind::Plain, {}},
        {"refus", Cas::CoteRefusee, "Bulletins NON traités", MessageKind::Error,
         QStringLiteral("La valeur introduite est incorrecte")},
        {"definitions", Cas::AutreDefinition, "Bulletins traités", MessageKind::Warning,
         MessageBulletinsDifferents()},
        {"sans", Cas::SansBulletin, "Bulletins traités", MessageKind::Plain, {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        DoublonDb db;
        FusionDossiers::SetCopieBulletinHook(&CopyBulletin);
        // The source left during the year from the destination's grid, or
        // from another class's, or from a class without grid.
        QString classeGrille =
            QStringLiteral("SELECT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ELEVE_ID = %1").arg(db.d);
        // The class must differ from D's and have a grid. Only the first row is used, and the
        // ordering makes it the same one on each run.
        if (c.cas == Cas::AutreDefinition)
            classeGrille =
                QStringLiteral("SELECT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 "
                               "AND CLASSE_CODE <> (SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %2) "
                               "AND GRILLE_CODE IS NOT NULL ORDER BY ELEVE_ID")
                    .arg(db.school.year)
                    .arg(db.d);
        // Without a card to copy, the source keeps the fixture's class, whose study row was
        // inserted without a grid.
        if (c.cas != Cas::SansBulletin) {
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(classeGrille);
            q.Open();
            ASSERT_FALSE(q.Eof());
            ExecSql(
                QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = '%1', GRILLE_CODE = '%2' WHERE ELEVE_ID = %3")
                    .arg(q.Fields(0).AsString(), q.Fields(1).AsString())
                    .arg(db.s));
        }
        // The fixture's leaving date lies before the school year the study was moved to: for 2024
        // it is 30 June 2024. Mid-November puts the departure inside the year.
        ExecSql(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = '%1-11-15' WHERE ELEVE_ID = %2")
                    .arg(db.school.year)
                    .arg(db.s));
        // The cards are added once class, grid and leaving date are final, and inside an explicit
        // transaction committed before the statements that follow.
        DataModule1->DBItm->StartTransaction();
        AddReportCards(db.school);
        DataModule1->DBItm->Commit();
        ExecSql(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE) VALUES (%1, '%2-10-06', 3)")
                    .arg(db.s)
                    .arg(db.school.year));
        // The fixture's TEcole was built before these rows were written; a new one cannot hold
        // anything loaded earlier.
        db.ecole = std::make_unique<TEcole>(QStringLiteral("0"), db.school.year, QString(), false,
                                            TDateTime(), std::nullopt, false);
        TEleve *source = db.ecole->GetEleveById(db.s);
        ASSERT_TRUE(source);
        if (c.cas != Cas::SansBulletin) {
            TBulletinElevePeriodes *periodes = source->GetBulletin()->GetPeriodes();
            ASSERT_GE(periodes->Count(), 2);
            // Each changed object is handed back to its own list with Add(), and a single
            // SaveAll() on the periods follows. A changed item not added this way would break the
            // pattern the checks below rely on.
            TBulletinElevePeriode *p1 = periodes->GetItem(0);
            p1->SetCoteEducateur(QStringLiteral("7"));
            p1->REMARQUES_EDUCATEUR = QStringLiteral("Calme");
            periodes->Add(p1);
            TBulletinEleveMatiere *ligne = p1->GetMatieres()->GetItem(0);
            ligne->SetCote(QStringLiteral("15,5"));
            ligne->SetCoteComportement(QStringLiteral("8"));
            ligne->SetRemarques(QStringLiteral("Bon travail"));
            p1->GetMatieres()->Add(ligne);
            if (c.cas == Cas::CoteRefusee) {
                // Over the period's 20 points: stored as an import would have.
                TBulletinEleveMatiere *trop = periodes->GetItem(1)->GetMatieres()->GetItem(2);
                // Assigned to the field directly, not through SetCote() as above. It sits in the
                // second period, so the valid values of the first must not remain in the
                // destination either when the copy is refused.
                trop->COTE = QStringLiteral("25");
                periodes->GetItem(1)->GetMatieres()->Add(trop);
            }
            periodes->SaveAll();
            // Comes after the saving; the period and subject pointers obtained above are not used
            // past this point.
            source->ReleaseBulletins();
        }
        const QStringList avant = CotesStockees(db.d);
        const QStringList cotesSource = CotesStockees(db.s);
        ASSERT_FALSE(avant.isEmpty());
        // If both pupils already had the same grades, neither a copy nor its absence could be
        // seen.
        ASSERT_NE(avant, cotesSource);

        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        QStringList journal;
        // The merge succeeds in all four cases: a card that is refused or skipped does not stop
        // it.
        ASSERT_TRUE(FusionDossiers::FusionneDoublon(*db.ecole, db.s, db.nomD, db.d, db.nomD, journal));
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_EQ(journal.first(), QString::fromUtf8(c.premiereLigne));
        // The other steps ran whatever became of the card.
        EXPECT_TRUE(journal.contains(QStringLiteral("Absences traitées (1)")));
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1").arg(db.d)), 1);
        if (c.boite == MessageKind::Plain) {
            EXPECT_TRUE(boxes.Shown().isEmpty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().first().kind, c.boite);
            EXPECT_EQ(boxes.Shown().first().text, c.texte);
        }
        if (c.cas != Cas::Recopie) {
            EXPECT_EQ(CotesStockees(db.d), avant);
            continue;
        }
        EXPECT_EQ(CotesStockees(db.d), cotesSource);
        // A second TEcole reads the card afresh, so the values checked come from what was saved
        // and not from objects the merge worked on.
        TEcole relue(QStringLiteral("0"), db.school.year, QString(), false, TDateTime(), std::nullopt, false);
        TBulletinElevePeriode *p1 = relue.GetEleveById(db.d)->GetBulletin()->GetPeriodes()->GetItem(0);
        EXPECT_EQ(p1->GetCoteEducateur(), QStringLiteral("7"));
        EXPECT_EQ(p1->REMARQUES_EDUCATEUR, QStringLiteral("Calme"));
        const TBulletinEleveMatiere *ligne = p1->GetMatieres()->GetItem(0);
        EXPECT_EQ(ligne->COTE, QStringLiteral("15,5"));
        EXPECT_EQ(ligne->COTE_COMPORTEMENT, QStringLiteral("8"));
        EXPECT_EQ(ligne->GetRemarques(), QStringLiteral("Bon travail"));
    }
}

// Runs once with a fee row left on the source, which must block the archiving, and once without.
TEST(FusionDoublon, ArchiveEtRefusTantQuUneTableNommeLaSource)
{
    for (const bool resteFrais : {true, false}) {
        DoublonDb db;
        int unique = 0;
        // A health row does not block: it disappears with the archived file, whereas the fee row
        // has to be merged first.
        InsereLigne(QStringLiteral("SANTE_ELEVE"), db.s, unique);
        if (resteFrais)
            ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID) VALUES (1, %1)").arg(db.s));
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        const bool fait = FusionDossiers::ArchiveDoublon(*db.ecole, db.s, db.nomD, db.d, db.nomD);
        EXPECT_EQ(fait, !resteFrais);
        // Turns the outcome into expected counts. Refused, it is 0: the file, its study and its
        // health row remain and nothing is archived. Done, it is 1: the file is found in
        // TECH_ELEVES and its study in ETUDES_SUPPRIMEE, with none left in the original tables.
        const int archive = resteFrais ? 0 : 1;
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ELEVES WHERE ELEVE_ID = %1").arg(db.s)), 1 - archive);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM TECH_ELEVES WHERE ELEVE_ID = %1").arg(db.s)), archive);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES_SUPPRIMEE WHERE ELEVE_ID = %1").arg(db.s)),
                  archive);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(db.s)), 1 - archive);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANTE_ELEVE WHERE ELEVE_ID = %1").arg(db.s)),
                  1 - archive);
        // The refusal must name the table that still refers to the source, so the user knows what
        // is left to merge.
        if (resteFrais) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_TRUE(boxes.Shown().first().text.contains(QStringLiteral("FRAIS_ELEVE")));
        }
    }
}

} // namespace
