/*
 * Checks the writer of next-year study rows against a small database that is built anew for every
 * case. The writer reads the rows when it is constructed and later compares them with the table,
 * so the tests change the table between construction and the call to provoke a conflict. They
 * cover which row is reused or created, the refusals that must leave the table as it was, the
 * rereading after a foreign change, and the rights needed to write. The expected ids, sites and
 * dates all come from the fixture's rows, so a change there has to be followed in the case tables.
 */
#include "organisation/EtudesProchaineAnnee.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"

#include "core/Database.h"
#include "core/base/Exception.h"
#include "model/student/StudentSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAnnee = 2026; // the next year; 2025 is the current one

// Four pupils, each with another kind of next-year row, and the grids of
// two class codes.
//  1: a provisional row (ETUDE_ID 11) beside an open ordinary row (10)
//  2: only an open ordinary row (20) at site "B", its DATE_MAJ NULL
//  3: only a row of the year before, at site "C"
//  4: a closed ordinary row of the year (40) and a row of the year before at "D"
struct ProchaineDb
{
    // The schema is registered and the data module built before the first statement, since
    // DataModule1 is used right after.
    ProchaineDb()
    {
        RegisterStudentSchema();
        env = std::make_unique<TestDataModule>();
        TDatabase &db = *DataModule1->DBItm;
        // A grid is valid only together with its class code: T1 exists, but for 3TQ and not for
        // 2C.
        db.Execute(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) VALUES ('2C', 'G1'), "
                                  "('2C', 'G2'), ('3TQ', 'T1')"));
        // Row 11 has a DATE_MAJ with milliseconds and row 20 has none, so the check for foreign
        // changes meets both forms. SOUS_CLASSE is left NULL in all six rows, so a letter found
        // later was written by a test.
        db.Execute(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, CODE_IMPLANTATION, "
            "TEMPORAIRE, DATE_SORTIE, DATE_MAJ, INSCRIPTION_DATE) VALUES "
            "(10, 1, 2026, '2C', 'G1', 'A', NULL, NULL, '2026-05-01 10:00:00', '2026-09-01 00:00:00'), "
            "(11, 1, 2026, '2C', 'G1', 'B', 'O', '2028-06-30 00:00:00', '2026-05-02 10:00:00.250', "
            "'2026-08-25 00:00:00'), "
            "(20, 2, 2026, '2C', 'G2', 'B', NULL, NULL, NULL, '2026-08-20 00:00:00'), "
            "(30, 3, 2025, '1C', 'X', 'C', NULL, NULL, NULL, NULL), "
            "(40, 4, 2026, '2C', 'G1', 'A', NULL, '2026-06-30 00:00:00', NULL, NULL), "
            "(41, 4, 2025, '1C', 'X', 'D', NULL, NULL, NULL, NULL)"));
        // The next id drawn is then 101, clear of the ids given by hand here and in the cases
        // below.
        db.Execute(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'ETUDES'"));
    }

    // The argument is the bare condition, without the WHERE keyword.
    static int Nombre(const QString &where)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ") + where).toInt();
    }
    // A NULL comes back as an empty string, so the checks that must tell NULL apart call
    // FirstValue and isNull themselves.
    static QString Texte(const QString &sql) { return FirstValue(sql).toString(); }

    // Owned by the fixture, so the database lives exactly as long as the fixture variable of the
    // loop turn.
    std::unique_ptr<TestDataModule> env;
};

// A choice with fixed religion and language codes. A null letter stands for a pupil without a
// subclass and is expected to be stored as NULL.
TChoixEtude Choix(int eleve, const QString &classe, const QString &grille, const QString &lettre)
{
    TChoixEtude c;
    c.EleveId = eleve;
    c.Nom = QStringLiteral("ELEVE %1").arg(eleve);
    c.ClasseCode = classe;
    c.GrilleCode = grille;
    c.SousClasse = lettre;
    c.CodeReligion = QStringLiteral("M");
    c.CodeLangue = QStringLiteral("N");
    return c;
}

// Writes a choice for each pupil, checks the row it landed in, then writes a second choice through
// the same writer.
TEST(EtudesProchaineAnnee, WritesTheRowTheNextYearReads)
{
    struct Cas
    {
        int eleve;
        int etudeAttendue; // 0: a new row
        QString site;      // kept from the row, or the year before's
        QString inscription;
    };
    // Pupil 1's provisional row is preferred to the open ordinary one. Pupil 4's closed row is not
    // reused, nor is its site "A" taken: the new row gets "D" from the year before. Reused rows
    // keep their own enrolment date, new ones take the date given to the constructor.
    const Cas cas[] = {
        {1, 11, QStringLiteral("B"), QStringLiteral("2026-08-25")},
        {2, 20, QStringLiteral("B"), QStringLiteral("2026-08-20")},
        {3, 0, QStringLiteral("C"), QStringLiteral("2026-09-01")},
        {4, 0, QStringLiteral("D"), QStringLiteral("2026-09-01")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.eleve);
        ProchaineDb f;
        const int avant = ProchaineDb::Nombre(QStringLiteral("ELEVE_ID = %1").arg(c.eleve));
        // Constructed after the fixture, because this is when the existing rows are read.
        TEtudesProchaineAnnee ecrit(kAnnee, TDateTime::EncodeDate(2026, 9, 1));
        ecrit.Ecrit(Choix(c.eleve, QStringLiteral("2C"), QStringLiteral("G2"), QStringLiteral("B")));

        // 101 follows from the counter set to 100 and holds for both new-row cases, as each has
        // its own database.
        const int id = c.etudeAttendue ? c.etudeAttendue : 101;
        // Pupil 1 stays at two rows, while pupil 3 goes from one to two.
        EXPECT_EQ(ProchaineDb::Nombre(QStringLiteral("ELEVE_ID = %1").arg(c.eleve)),
                  avant + (c.etudeAttendue ? 0 : 1));
        const QString ligne = QStringLiteral("FROM ETUDES WHERE ETUDE_ID = %1").arg(id);
        EXPECT_EQ(ProchaineDb::Texte("SELECT SOUS_CLASSE " + ligne), QStringLiteral("B"));
        EXPECT_EQ(ProchaineDb::Texte("SELECT GRILLE_CODE " + ligne), QStringLiteral("G2"));
        EXPECT_EQ(ProchaineDb::Texte("SELECT CODE_LANGUE " + ligne), QStringLiteral("N"));
        EXPECT_EQ(ProchaineDb::Texte("SELECT CODE_IMPLANTATION " + ligne), c.site);
        EXPECT_EQ(ProchaineDb::Texte("SELECT ANNEE_SCOLAIRE " + ligne), QStringLiteral("2026"));
        // Only the day is compared, as the stored value carries a time as well.
        EXPECT_TRUE(ProchaineDb::Texte("SELECT INSCRIPTION_DATE " + ligne).startsWith(c.inscription));
        // The write must stamp the row, even row 20, which had no date before.
        EXPECT_FALSE(FirstValue("SELECT DATE_MAJ " + ligne).isNull());
        // A created row is provisional, with the same mark and leaving date as row 11. These are
        // not checked on reused rows, since row 20 is an ordinary one.
        if (!c.etudeAttendue) {
            EXPECT_EQ(ProchaineDb::Texte("SELECT TEMPORAIRE " + ligne), QStringLiteral("O"));
            EXPECT_TRUE(ProchaineDb::Texte("SELECT DATE_SORTIE " + ligne).startsWith(QStringLiteral("2028-06-30")));
        }
        // Stops before the pointer is used. The writer's own copy must know the id too, otherwise
        // a new row would not be found again by the second write.
        ASSERT_NE(ecrit.Ligne(c.eleve), nullptr);
        EXPECT_EQ(ecrit.Ligne(c.eleve)->EtudeId, id);
        // The pupil's ordinary row beside the provisional one is left alone.
        EXPECT_EQ(ProchaineDb::Texte(QStringLiteral("SELECT GRILLE_CODE FROM ETUDES WHERE ETUDE_ID = 10")),
                  QStringLiteral("G1"));
        // The writer's own write is not taken for another workstation's.
        ecrit.Ecrit(Choix(c.eleve, QStringLiteral("2C"), QStringLiteral("G1"), QString()));
        // A cleared letter must be NULL in the table, not an empty string and not the "B" of the
        // first write.
        EXPECT_TRUE(FirstValue("SELECT SOUS_CLASSE " + ligne).isNull());
        EXPECT_EQ(ProchaineDb::Texte("SELECT GRILLE_CODE " + ligne), QStringLiteral("G1"));
    }
}

// Each case makes the writer refuse and compares a summary of the table taken just before the call
// with one taken after it.
TEST(EtudesProchaineAnnee, RefusesAndWritesNothing)
{
    struct Cas
    {
        const char *nom;
        QList<TChoixEtude> choix;
        QString meanwhile; // a statement of another workstation after the rows were read
        QString message;   // a part of the refusal
    };
    // The empty grid code is put into the message as it is, hence the two spaces in the "no grid"
    // text. In the last case pupil 3's choice is valid and comes first, so it shows that one
    // refusal takes back the whole list.
    const Cas cas[] = {
        {"grid of another class code",
         {Choix(2, QStringLiteral("2C"), QStringLiteral("T1"), QStringLiteral("A"))},
         QString(),
         QStringLiteral("La grille T1 n'existe pas pour le code classe 2C.")},
        {"no grid", {Choix(3, QStringLiteral("2C"), QString(), QStringLiteral("A"))}, QString(),
         QStringLiteral("La grille  n'existe pas")},
        {"provisional row changed meanwhile",
         {Choix(1, QStringLiteral("2C"), QStringLiteral("G1"), QStringLiteral("A"))},
         QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'Z', DATE_MAJ = '2026-05-03 08:00:00' WHERE ETUDE_ID = 11"),
         QStringLiteral("ELEVE 1 : sa ligne d'études de l'année prochaine a été modifiée entre-temps")},
        {"row without date changed meanwhile",
         {Choix(2, QStringLiteral("2C"), QStringLiteral("G1"), QStringLiteral("A"))},
         QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'Z', DATE_MAJ = '2026-05-03 08:00:00' WHERE ETUDE_ID = 20"),
         QStringLiteral("ELEVE 2 : sa ligne d'études")},
        {"row added meanwhile",
         {Choix(3, QStringLiteral("2C"), QStringLiteral("G1"), QStringLiteral("A"))},
         QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                        "SOUS_CLASSE, TEMPORAIRE) VALUES (90, 3, 2026, '2C', 'G1', 'Z', 'O')"),
         QStringLiteral("ELEVE 3 : une ligne d'études de l'année prochaine a été ajoutée entre-temps")},
        {"the second of two refused",
         {Choix(3, QStringLiteral("2C"), QStringLiteral("G1"), QStringLiteral("A")),
          Choix(1, QStringLiteral("2C"), QStringLiteral("G1"), QStringLiteral("A"))},
         QStringLiteral("UPDATE ETUDES SET DATE_MAJ = '2026-05-03 08:00:00' WHERE ETUDE_ID = 11"),
         QStringLiteral("ELEVE 1 : sa ligne")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ProchaineDb f;
        TEtudesProchaineAnnee ecrit(kAnnee, TDateTime::EncodeDate(2026, 9, 1));
        // Must run between the constructor and Ecrit: earlier, the writer would read the changed
        // rows and see no conflict.
        if (!c.meanwhile.isEmpty())
            DataModule1->DBItm->Execute(c.meanwhile);
        // Row count, highest letter and number of "A" letters, the letter every choice asks for.
        // In the last case this is "6//0"; had pupil 3's row stayed, it would read "7/A/1".
        // COALESCE is needed because joining a NULL would make the whole text NULL.
        const QString avant = ProchaineDb::Texte(QStringLiteral(
            "SELECT COUNT(*) || '/' || COALESCE(MAX(SOUS_CLASSE), '') || '/' || "
            "SUM(CASE WHEN SOUS_CLASSE = 'A' THEN 1 ELSE 0 END) FROM ETUDES"));
        // Stays empty if nothing is thrown, and the search for the expected text then fails.
        QString message;
        try {
            ecrit.Ecrit(c.choix);
        } catch (const Exception &e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        EXPECT_EQ(ProchaineDb::Texte(QStringLiteral(
                      "SELECT COUNT(*) || '/' || COALESCE(MAX(SOUS_CLASSE), '') || '/' || "
                      "SUM(CASE WHEN SOUS_CLASSE = 'A' THEN 1 ELSE 0 END) FROM ETUDES")),
                  avant);
        // What was read stays as read: no row of pupil 3 is taken as written.
        EXPECT_EQ(ecrit.Ligne(3), nullptr);
    }
}

// The rows are read again when another workstation changed them, and only then.
TEST(EtudesProchaineAnnee, ReadsAgainOnlyWhenChanged)
{
    // The added row has no DATE_MAJ, so comparing dates alone would miss it. The row of 2025 does
    // get a new date, but it lies outside the year being written.
    const struct
    {
        const char *nom;
        QString changement;
        bool relu;
    } cas[] = {
        {"nothing changed", QString(), false},
        {"a row written", QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'Z', DATE_MAJ = '2026-06-01 09:00:00' "
                                         "WHERE ETUDE_ID = 20"),
         true},
        {"a row added", QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
                                       "SOUS_CLASSE) VALUES (91, 3, 2026, '2C', 'G1', 'Z')"),
         true},
        {"a row of another year", QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'Z', DATE_MAJ = '2026-06-01 09:00:00' "
                                                 "WHERE ETUDE_ID = 30"),
         false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        ProchaineDb f;
        TEtudesProchaineAnnee ecrit(kAnnee, TDateTime::EncodeDate(2026, 9, 1));
        if (!c.changement.isEmpty())
            DataModule1->DBItm->Execute(c.changement);
        // The answer tells whether a reading took place; the rows are then looked up to show that
        // the new content really arrived.
        EXPECT_EQ(ecrit.Relit(), c.relu);
        if (c.relu) {
            // The inserted row belongs to pupil 3, the updated row 20 to pupil 2.
            const int eleve = c.changement.contains(QLatin1String("INSERT")) ? 3 : 2;
            ASSERT_NE(ecrit.Ligne(eleve), nullptr);
            EXPECT_EQ(ecrit.Ligne(eleve)->SousClasse, QStringLiteral("Z"));
        }
        // After a read, nothing more to read.
        EXPECT_FALSE(ecrit.Relit());
    }
}

} // namespace

// The next-year row is written only with the change right and the
// "Etablissement" module; a refusal writes no row.
TEST(EtudesProchaineAnnee, RefusedToWhomLacksARight)
{
    // The database is rebuilt for each user, so a row written by one cannot alter the count of the
    // next.
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        ProchaineDb f;
        const bool refuse = RefuseAttendu(u.manque, {.module = true});
        SessionDroits session(u.user);
        // Constructed within the user's session but outside the expectations: reading the rows
        // must work even for a user who may not write them.
        TEtudesProchaineAnnee ecrit(kAnnee, TDateTime::EncodeDate(2026, 9, 1));
        const int avant = ProchaineDb::Nombre(QStringLiteral("ELEVE_ID = 3"));
        if (refuse)
            EXPECT_THROW(ecrit.Ecrit(Choix(3, QStringLiteral("2C"), QStringLiteral("G2"), QString())), EDroitRefuse);
        else
            EXPECT_NO_THROW(ecrit.Ecrit(Choix(3, QStringLiteral("2C"), QStringLiteral("G2"), QString())));
        // Pupil 3 starts with the row of 2025 alone, so the count stays at 1 after a refusal and
        // becomes 2 after a write.
        EXPECT_EQ(ProchaineDb::Nombre(QStringLiteral("ELEVE_ID = 3")), avant + (refuse ? 0 : 1));
    }
}
