// The qualifying tests of a grid: column counts and predecessor rules, last
// year's copy, the save that brings the pupils' test rows in line, and the
// refusals that keep pupils' results.

#include "pedagogy/EpreuvesQualification.h"
#include "core/Database.h"
#include "core/base/TDateTime.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/Class_GrillesPrecedentes.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kEqAnnee = 2025;

// Converts the first value of the result to an integer; a value that is null or not numeric comes
// out as 0, just like an empty count.
int EqCompte(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// Class subjects written as the class-subject window would store them.
void EqInsereMatiereClasse(int id, const QString &classe, const QString &grille, int annee, int matiereId,
                           int pos, bool typeEi)
{
    // TYPE_EI is written as 1 or as NULL, never as 0. It decides whether the subject takes part in
    // the tests, and so whether MatieresEpreuves lists it.
    ExecSql(QStringLiteral(
                "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                "MATIEREID, POS, TYPE_MATIERE, SEUIL, TYPE_EI) VALUES (%1, '%2', '%3', %4, %5, %6, '0', "
                "0, %7)")
                .arg(id)
                .arg(classe, grille)
                .arg(annee)
                .arg(matiereId)
                .arg(pos)
                .arg(typeEi ? QStringLiteral("1") : QStringLiteral("NULL")));
}

// A fault on every insert into the table.
void EqInstallePanne(const QString &table)
{
    TDatabase *db = DataModule1->DBItm;
    // PostgreSQL needs a separate function for the trigger to call, while the other branch raises
    // the error inside the trigger body.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        // EqRetirePanne drops the trigger but not this function, so OR REPLACE is what lets the
        // fault be installed again in the same database.
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_eq() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(
            QStringLiteral(
                "CREATE TRIGGER panne_eq BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION panne_eq()")
                .arg(table));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_eq BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, "
                                   "'panne simulée'); END")
                        .arg(table));
    }
}

// Has to be given the table the fault was installed on, because PostgreSQL identifies a trigger by
// its table as well as its name.
void EqRetirePanne(const QString &table)
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_eq ON %1").arg(table));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_eq"));
}

// Every test gets its own database, a school of 40 pupils and one grid with subjects. The tests
// edit through the school model, call Ouvre to throw that model away, and then check what a fresh
// one reads back.
class EpreuvesQualification : public ::testing::Test
{
protected:
    EpreuvesQualification()
    {
        // The order matters: the school rows need the schemas and the data module, the queries
        // below need the school rows, and Ouvre comes last because it loads the chosen grid.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = kEqAnnee});
        // The grid with the most present pupils.
        classe = FirstValue(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                           "DATE_SORTIE IS NULL GROUP BY CLASSE_CODE, GRILLE_CODE ORDER BY "
                                           "COUNT(*) DESC, CLASSE_CODE LIMIT 1")
                                .arg(kEqAnnee))
                     .toString();
        // Looks for the largest grid inside the class just found, with the same year and presence
        // filters, so the two codes form a pair that really has pupils.
        grilleCode =
            FirstValue(QStringLiteral("SELECT GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "CLASSE_CODE = '%2' AND DATE_SORTIE IS NULL GROUP BY GRILLE_CODE "
                                      "ORDER BY COUNT(*) DESC LIMIT 1")
                           .arg(kEqAnnee)
                           .arg(classe))
                .toString();
        // Subjects 0 to 2 take part in the tests and subject 3 does not, at positions 1 to 4 in
        // the class.
        for (int i = 0; i < 4; ++i)
            EqInsereMatiereClasse(91000 + i, classe, grilleCode, kEqAnnee, school.subjectIds.at(i), i + 1,
                                  i < 3);
        Ouvre();
    }

    // Rebuilds the school model from the database. Unsaved changes are lost, and every pupil,
    // subject or definition pointer taken earlier must be fetched again.
    void Ouvre()
    {
        grille = nullptr;
        // Without this line the new school would be built while the old one still exists, because
        // make_unique runs before the assignment.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kEqAnnee, QString(), true, TDateTime(),
                                         std::nullopt, false);
        grille = ecole->Grilles->GetOrCreateGrille(classe, grilleCode);
        eleves = ElevesDeLaGrille(*ecole, *grille);
        // The tests use pupils 0 and 1. As this is a helper, a failed assertion leaves only Ouvre
        // and does not stop the test that called it.
        ASSERT_GE(eleves.size(), 2);
    }

    // Takes a position in school.subjectIds, not a subject identifier. The object comes from the
    // current school, so ask again after Ouvre.
    TMatiere *Matiere(int index) const { return ecole->GetMatieres()->FindById(school.subjectIds.at(index)); }

    // Creates test `num` or edits the existing one. Subjects are only added: a call with an empty
    // list keeps those already there, and removing one takes RetireMatiere.
    TEpreuveIntegreeClasse *Definition(int num, int type, const QList<int> &matieres, bool avecDate = true)
    {
        TEpreuvesIntegreesClasse *liste = grille->GetEpreuvesIntegreesClasse();
        TEpreuveIntegreeClasse *d = liste->FindByNum(num);
        std::unique_ptr<TEpreuveIntegreeClasse> nouvelle;
        if (!d) {
            // Holds the new definition until the list has taken it over. If something throws
            // before the release below, it is freed; for an existing definition this pointer stays
            // empty and the release does nothing.
            nouvelle = std::make_unique<TEpreuveIntegreeClasse>();
            nouvelle->NumEpreuve = num;
            d = nouvelle.get();
        }
        d->TypeEvaluation = type;
        // The number doubles as the day, so test 2 falls on 2 February 2026. `num` must therefore
        // be a valid day of that month.
        d->DateEpreuve = avecDate ? TDateTime::EncodeDateTime(kEqAnnee + 1, 2, num, 0, 0, 0, 0) : TDateTime();
        for (int m : matieres)
            d->AddMatiere(Matiere(m));
        liste->Add(d);
        nouvelle.release();
        return d;
    }

    // The pupils' rows of the grid, by table.
    int TestsEleves(const QString &num = {}) const
    {
        // Without a number it counts all the tests of the grid's pupils; with one, an extra
        // condition is placed in %3.
        return EqCompte(
            QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE WHERE CODE_ETUDE = '%1' AND "
                           "CODE_GRILLE = '%2'%3")
                .arg(classe, grilleCode,
                     num.isEmpty() ? QString() : QStringLiteral(" AND EPREUVE_NUM = '%1'").arg(num)));
    }
    int MatieresEleves(int matiereIndex) const
    {
        // Counts over all tests, so a subject used in two tests gives two rows per pupil.
        return EqCompte(
            QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE_MATIERE m JOIN EPREUVE_ELEVE e ON "
                           "e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.CODE_ETUDE = '%1' AND "
                           "e.CODE_GRILLE = '%2' AND m.MATIERE_ID = %3")
                .arg(classe, grilleCode)
                .arg(school.subjectIds.at(matiereIndex)));
    }

    // Goes through the pupil's model instead of SQL, so his loaded list and the stored rows agree
    // afterwards.
    void DonneResultat(TEleve *eleve, int num, int matiereIndex, const QString &niveau)
    {
        TEpreuvesEleve *epreuves = eleve->GetEpreuves();
        epreuves->SetResultatMatiere(num, school.subjectIds.at(matiereIndex), niveau);
        epreuves->Save();
    }

    // Members are destroyed in reverse order of declaration, so `ecole` goes before the database
    // module. Moving this one below `ecole` would reverse that.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QString classe;
    QString grilleCode;
    std::unique_ptr<TEcole> ecole;
    // This pointer and the pupils in `eleves` come from `ecole` and lose their validity when Ouvre
    // replaces it.
    TGrille *grille = nullptr;
    QList<TEleve *> eleves;
};

} // namespace

TEST(EpreuvesQualificationRegles, ColumnsAndPredecessorRules)
{
    struct Cas
    {
        int niveau;
        int type;
        const char *code;
        int colonnes;
        // The underscore is needed because `continue` is a C++ keyword.
        bool continue_;
        bool demande;
        int filtre;
    };
    // Level 7 has 6 columns for types 2 and 3 but 10 for type 5, so level alone does not decide.
    // "5 P DQ" and "5 P" differ only in the ending, which switches the continuation and the
    // question on or off while the level offered stays 4. Levels 6 and 5 offer the level below, 4
    // offers its own, 3 offers 6, and 7 offers none.
    const Cas cas[] = {
        {7, 2, "7 P", 6, false, false, 0},      {7, 3, "7 TQ", 6, false, false, 0},
        {7, 5, "7 ALT", 10, false, false, 0},   {6, 3, "6 TQ", 10, true, true, 5},
        {5, 2, "5 P DQ", 10, true, true, 4},    {5, 2, "5 P", 10, false, false, 4},
        {4, 3, "4 TQ DQ", 10, false, false, 4}, {3, 5, "1 D3 3C P", 10, false, true, 6},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.code));
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(NombreColonnesEpreuves(c.niveau, c.type), c.colonnes);
        EXPECT_EQ(ContinueAnneePrecedente(c.niveau, code), c.continue_);
        EXPECT_EQ(DemandePredecesseur(c.niveau, code), c.demande);
        EXPECT_EQ(NiveauChoixPredecesseur(c.niveau, code), c.filtre);
    }
    // Each known type must survive the trip to its label and back. An unknown label gives 0, and a
    // number without a label gives an empty text.
    for (int type : {1, 2, 3})
        EXPECT_EQ(TypeDefinitionDeLibelle(LibelleTypeDefinition(type)), type);
    EXPECT_EQ(TypeDefinitionDeLibelle(QStringLiteral("Formative")), 0);
    EXPECT_TRUE(LibelleTypeDefinition(0).isEmpty());
    EXPECT_TRUE(LibelleTypeDefinition(7).isEmpty());
}

// The save creates each pupil's tests, then follows the definitions: a new
// date, a subject added and one removed, the typed level kept; without the
// fourth generation only the definitions are written.
TEST_F(EpreuvesQualification, SaveBringsPupilsTestsInLine)
{
    Definition(1, kEpreuveFormative, {0, 1});
    Definition(2, kEpreuveCertificative, {});
    Definition(3, 0, {}, false)->Ouvert = true; // a lock alone defines nothing for the pupils
    EnregistreEpreuvesQualification(*ecole, *grille, false);
    // The definition holding only a lock is stored as well, hence 3 rows here although just two of
    // them will create tests for pupils.
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE WHERE CODE_CLASSE = '%1'").arg(classe)),
              3);
    EXPECT_EQ(TestsEleves(), 0);

    // The definitions were already written by the save above. A save that returned early because
    // the list is unmodified would leave the pupils without tests.
    EnregistreEpreuvesQualification(*ecole, *grille, true); // nothing pending: still applied
    const int n = int(eleves.size());
    EXPECT_EQ(TestsEleves(QStringLiteral("1")), n);
    // Test 2 has no subject and still gives one row to each pupil.
    EXPECT_EQ(TestsEleves(QStringLiteral("2")), n);
    EXPECT_EQ(TestsEleves(QStringLiteral("3")), 0);
    EXPECT_EQ(MatieresEleves(0), n);
    EXPECT_EQ(MatieresEleves(1), n);

    // The level is put on subject 0, which stays in the definition through the changes below, so
    // it has to survive the save.
    DonneResultat(eleves.at(0), 1, 0, QStringLiteral("2"));
    TEpreuveIntegreeClasse *d1 = grille->GetEpreuvesIntegreesClasse()->FindByNum(1);
    d1->RetireMatiere(Matiere(1));
    Definition(1, kEpreuveUAA, {2});
    // Must come after Definition, which sets the date of test 1 to 1 February and would overwrite
    // this one.
    d1->DateEpreuve = TDateTime::EncodeDateTime(kEqAnnee + 1, 5, 20, 0, 0, 0, 0);
    EnregistreEpreuvesQualification(*ecole, *grille, true);

    Ouvre();
    EXPECT_EQ(MatieresEleves(1), 0);
    EXPECT_EQ(MatieresEleves(2), n);
    // 3 is the stored number of the type given as kEpreuveUAA above; a count of n means that each
    // pupil's existing row followed the change of type.
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE WHERE CODE_ETUDE = '%1' AND "
                                      "EPREUVE_NUM = '1' AND TYPE_EPREUVE = 3")
                           .arg(classe)),
              n);
    // Read from the reopened school, so the level comes from the database and not from the list
    // edited earlier.
    TEpreuveMatiere *gardee = eleves.at(0)->GetEpreuves()->GetMatiere(1, school.subjectIds.at(0));
    ASSERT_TRUE(gardee);
    EXPECT_EQ(gardee->Resultat, QStringLiteral("2"));
    EXPECT_EQ(eleves.at(0)->GetEpreuves()->FindByNum(QStringLiteral("1"))->DateEpreuve.ToDate(),
              QDate(kEqAnnee + 1, 5, 20));
}

// A change that would delete a pupil's row holding a result is refused with
// the test's number, and nothing is written: neither the definitions nor
// any pupil's rows.
TEST_F(EpreuvesQualification, RefusesToDeletePupilsResults)
{
    // Subject 0 belongs to both tests and subject 1 to the first only. With n pupils that makes 2n
    // and n subject rows, the figures checked after each refusal.
    Definition(1, kEpreuveFormative, {0, 1});
    Definition(2, kEpreuveFormative, {0});
    EnregistreEpreuvesQualification(*ecole, *grille, true);
    const int n = int(eleves.size());

    struct Cas
    {
        const char *nom;
        // The result and the change are separate steps because the result must be saved first,
        // with the count of definition subjects taken between the two.
        std::function<void()> resultat;
        std::function<void()> changement;
    };
    // The lambdas look up the grid and pupils when they run, not when the table is built. This
    // matters because Ouvre replaces those objects at the start of each case.
    const Cas cas[] = {
        {"subject level on a subject removed",
         [&] { DonneResultat(eleves.at(1), 1, 1, QStringLiteral("3")); },
         [&] { grille->GetEpreuvesIntegreesClasse()->FindByNum(1)->RetireMatiere(Matiere(1)); }},
        {"remark on a test emptied",
         [&] {
             TEpreuvesEleve *e = eleves.at(0)->GetEpreuves();
             e->SetRemarquesMatiere(2, school.subjectIds.at(0), QStringLiteral("Bon travail"));
             e->Save();
         },
         [&] {
             // With no subject, type 0 and no date, the definition no longer describes a test, so
             // saving it would remove the pupils' rows for test 2 together with the remark.
             TEpreuveIntegreeClasse *d = grille->GetEpreuvesIntegreesClasse()->FindByNum(2);
             d->RetireMatiere(Matiere(0));
             d->TypeEvaluation = 0;
             d->DateEpreuve = TDateTime();
             grille->GetEpreuvesIntegreesClasse()->Add(d);
         }},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Discards the refused changes of the previous case. The pupils' results were saved and
        // remain, so the second case runs with the level of the first still stored.
        Ouvre();
        c.resultat();
        const int matieresAvant = EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE"));
        c.changement();
        // A second definition changed alongside is not written either.
        Definition(1, kEpreuveUAA, {});
        // Written as try and catch because the message is checked too; reaching ADD_FAILURE means
        // that the save was wrongly accepted.
        try {
            EnregistreEpreuvesQualification(*ecole, *grille, true);
            ADD_FAILURE() << "saved";
        } catch (const EEpreuvesQualificationUtilisees &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("L'épreuve n° ")));
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Aucune modification n'a été enregistrée.")));
        }
        EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE")), matieresAvant);
        // Test 1 was changed to type 3 alongside the offending change, so a single row of that
        // type would betray a partial save.
        EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE WHERE TYPE_EVALUATION = 3")), 0);
        EXPECT_EQ(MatieresEleves(0), 2 * n);
        EXPECT_EQ(MatieresEleves(1), n);
    }
}

// "In use" counts the three tables' rows holding a result, for the grid's
// pupils only; the grid's deletion is refused then, and otherwise removes
// the definitions, the pupils' copies and the predecessor in one go.
TEST_F(EpreuvesQualification, InUseCountAndGridDeletion)
{
    Definition(1, kEpreuveFormative, {0, 1});
    Definition(2, kEpreuveCertificative, {0});
    EnregistreEpreuvesQualification(*ecole, *grille, true);
    EnregistrePredecesseur(*ecole, *grille, QStringLiteral("4 TQ"), QStringLiteral("MEC"));
    // The pupils already have test and subject rows here, but none holds a result, so the count is
    // 0.
    EXPECT_EQ(CompteResultatsEleves(*ecole, *grille), 0);

    DonneResultat(eleves.at(0), 1, 0, QStringLiteral("1"));
    ExecSql(QStringLiteral("UPDATE EPREUVE_ELEVE SET RESULTAT = 1 WHERE ELEVE_ID = %1 AND EPREUVE_NUM = '2'")
                .arg(eleves.at(1)->ELEVE_ID));
    // A competence level under the pupil's first subject row (test 1).
    const int matiereId =
        FirstValue(QStringLiteral("SELECT MIN(m.EPREUVE_ELEVE_MATIERE_ID) FROM "
                                  "EPREUVE_ELEVE_MATIERE m JOIN EPREUVE_ELEVE e ON "
                                  "e.EPREUVE_ELEVE_ID = m.EPREUVE_ELEVE_ID WHERE e.ELEVE_ID = %1")
                       .arg(eleves.at(1)->ELEVE_ID))
            .toInt();
    // Only the first of the two rows counts: its level is 2, while the second holds 0, which means
    // no result.
    ExecSql(
        QStringLiteral("INSERT INTO EPREUVE_ELEVE_MATIERE_COMP (EPREUVE_ELEVE_MATIERE_COMP_ID, "
                       "EPREUVE_ELEVE_MATIERE_ID, COMPETENCE_MATIERE_ID, RESULTAT) VALUES (95001, %1, 7, 2), "
                       "(95002, %1, 8, 0)")
            .arg(matiereId));
    // Another grid's rows of the same number do not count.
    ExecSql(QStringLiteral("INSERT INTO EPREUVE_ELEVE (EPREUVE_ELEVE_ID, ELEVE_ID, EPREUVE_NUM, CODE_ETUDE, "
                           "CODE_GRILLE, RESULTAT) VALUES (95003, %1, '1', 'AUTRE', 'X', 1)")
                .arg(eleves.at(0)->ELEVE_ID));
    // The rows above were partly written in SQL, behind the loaded model, so the school is opened
    // again before counting.
    Ouvre();
    // One result in each table: the subject level of pupil 0, then the test result and the
    // competence level of pupil 1. The row of the other grid would have made it 4.
    EXPECT_EQ(CompteResultatsEleves(*ecole, *grille), 3);
    // Test 1: a subject level and a competence level; test 2: the result.
    EXPECT_EQ(CompteResultatsEleves(*ecole, *grille, 1), 2);
    EXPECT_EQ(CompteResultatsEleves(*ecole, *grille, 2), 1);

    const int testsAvant = TestsEleves();
    try {
        EffaceEpreuvesGrille(*ecole, *grille);
        ADD_FAILURE() << "deleted";
    } catch (const EEpreuvesQualificationUtilisees &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Des évaluations ont été attribuées aux épreuves intermédiaires des "
                                 "élèves de cette grille.\r\nLa suppression des épreuves "
                                 "intermédiaires est impossible."));
    }
    // The refusal must come before any deletion, so both the pupils' tests and the two definitions
    // are still complete.
    EXPECT_EQ(TestsEleves(), testsAvant);
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE WHERE CODE_CLASSE = '%1'").arg(classe)),
              2);

    // The results are reset to 0 while the test and subject rows stay, so the deletion below is
    // accepted and still has pupils' rows to remove.
    ExecSql(QStringLiteral("UPDATE EPREUVE_ELEVE SET RESULTAT = 0"));
    ExecSql(QStringLiteral("UPDATE EPREUVE_ELEVE_MATIERE SET RESULTAT = '0'"));
    ExecSql(QStringLiteral("DELETE FROM EPREUVE_ELEVE_MATIERE_COMP"));
    Ouvre();
    EffaceEpreuvesGrille(*ecole, *grille);
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE WHERE CODE_CLASSE = '%1'").arg(classe)),
              0);
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE")), 0);
    EXPECT_EQ(TestsEleves(), 0);
    // The row of the other grid belongs to one of the same pupils and must survive, so the
    // deletion has to select by class and grid, not by pupil alone.
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE WHERE CODE_ETUDE = 'AUTRE'")), 1);
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM GRILLE_PRECEDENTE")), 0);
}

// Last year's copy: its two messages' outcomes, the copied numbers, dates,
// types, previous codes and subjects, a number this year holds left as it is.
TEST_F(EpreuvesQualification, CopyPreviousYear)
{
    // The grid code contains an apostrophe on purpose: it has to pass through the lookups and the
    // save and come back unchanged in CodeGrillePrec.
    const QString classePrec = QStringLiteral("4 TQ");
    const QString grillePrec = QStringLiteral("MEC'A");
    EXPECT_EQ(CopyPreviousYear(*ecole, classePrec, grillePrec, *grille), TCopieEpreuves::AucuneDefinie);

    {
        // A separate list for the year before, limited to this block so that it is gone before the
        // copy reads the stored rows. The definitions created with `new` are handed over to it by
        // Add.
        TEpreuvesIntegreesClasse avant(classePrec, grillePrec, kEqAnnee - 1);
        for (int num : {1, 2}) {
            auto *d = new TEpreuveIntegreeClasse;
            d->NumEpreuve = num;
            d->AddMatiere(Matiere(0));
            avant.Add(d);
        }
        avant.Save();
    }
    // Last year's tests now exist, but with subjects only. Without a type or a date they are not
    // worth copying, and this year's list stays empty.
    EXPECT_EQ(CopyPreviousYear(*ecole, classePrec, grillePrec, *grille), TCopieEpreuves::AucuneValable);
    EXPECT_EQ(grille->GetEpreuvesIntegreesClasse()->Count(), 0);

    {
        TEpreuvesIntegreesClasse avant(classePrec, grillePrec, kEqAnnee - 1);
        // Test 1 receives a type without a date and test 2 a date without a type, so neither is
        // complete. Test 1 is copied below on its type alone.
        avant.FindByNum(1)->TypeEvaluation = kEpreuveCertificative;
        avant.Add(avant.FindByNum(1));
        avant.FindByNum(2)->DateEpreuve = TDateTime::EncodeDateTime(kEqAnnee, 12, 1, 0, 0, 0, 0);
        avant.FindByNum(2)->AddMatiere(Matiere(1));
        avant.Add(avant.FindByNum(2));
        avant.Save();
    }
    // Test 2 was already typed this year.
    Definition(2, kEpreuveFormative, {2});
    // Saved before the copy, so number 2 is already taken by this year's own definition.
    grille->GetEpreuvesIntegreesClasse()->Save();
    EXPECT_EQ(CopyPreviousYear(*ecole, classePrec, grillePrec, *grille), TCopieEpreuves::Copiee);
    grille->GetEpreuvesIntegreesClasse()->Save();

    Ouvre();
    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    // Test 1 arrives and test 2 merges into the existing one: two definitions, not three.
    ASSERT_EQ(definitions->Count(), 2);
    TEpreuveIntegreeClasse *d1 = definitions->FindByNum(1);
    EXPECT_EQ(d1->TypeEvaluation, kEpreuveCertificative);
    // Last year's test had no date, and the copy leaves it empty instead of making one up.
    EXPECT_TRUE(d1->DateEpreuve.IsZero());
    EXPECT_EQ(d1->CodeClassePrec, classePrec);
    EXPECT_EQ(d1->CodeGrillePrec, grillePrec);
    EXPECT_TRUE(d1->HasMatiere(Matiere(0)));
    TEpreuveIntegreeClasse *d2 = definitions->FindByNum(2);
    // The type typed this year stays, and the previous codes remain empty because the definition
    // itself was not copied.
    EXPECT_EQ(d2->TypeEvaluation, kEpreuveFormative);
    EXPECT_TRUE(d2->CodeClassePrec.isEmpty());
    // Last year's subjects are added to this year's test of the number.
    EXPECT_TRUE(d2->HasMatiere(Matiere(2)));
    EXPECT_TRUE(d2->HasMatiere(Matiere(0)));
    EXPECT_TRUE(d2->HasMatiere(Matiere(1)));
}

// The listed subjects: those taking part in tests, last year's predecessor's
// first once it is recorded, each subject once.
TEST_F(EpreuvesQualification, SubjectsWithPredecessor)
{
    // Reduces the list to identifiers in their order, so the comparisons below catch a wrong order
    // or a repeated subject as well as a missing one.
    auto identifiants = [](const QList<QPair<TMatiere *, QString>> &liste) {
        QList<int> ids;
        for (const auto &m : liste)
            ids << m.first->Id;
        return ids;
    };
    const QList<int> s = school.subjectIds;
    // The fourth subject of the class is absent because it was inserted without TYPE_EI.
    EXPECT_EQ(identifiants(MatieresEpreuves(*grille, true)), (QList<int>{s[0], s[1], s[2]}));
    // Last year's class has subjects 4 and 1 in its tests, and 5 outside them. Subject 1 is also
    // in this year's grid, which sets up the duplicate.
    EqInsereMatiereClasse(92000, QStringLiteral("4 TQ"), QStringLiteral("MEC"), kEqAnnee - 1, s[4], 1, true);
    EqInsereMatiereClasse(92001, QStringLiteral("4 TQ"), QStringLiteral("MEC"), kEqAnnee - 1, s[1], 2, true);
    EqInsereMatiereClasse(92002, QStringLiteral("4 TQ"), QStringLiteral("MEC"), kEqAnnee - 1, s[5], 3, false);
    EnregistrePredecesseur(*ecole, *grille, QStringLiteral("4 TQ"), QStringLiteral("MEC"));
    EXPECT_EQ(
        EqCompte(QStringLiteral("SELECT COUNT(*) FROM GRILLE_PRECEDENTE WHERE ANNEE = %1 AND CODE_CLASSE = "
                                "'%2' AND CODE_CLASSE_PREC = '4 TQ'")
                     .arg(kEqAnnee)
                     .arg(classe)),
        1);
    // Last year's subjects 4 and 1 lead in their own order, then come 0 and 2. Subject 1 keeps its
    // first place and is not repeated, and subject 5 does not appear.
    EXPECT_EQ(identifiants(MatieresEpreuves(*grille, true)), (QList<int>{s[4], s[1], s[0], s[2]}));
    // With false, the recorded predecessor is ignored and the list is the same as before.
    EXPECT_EQ(identifiants(MatieresEpreuves(*grille, false)), (QList<int>{s[0], s[1], s[2]}));
}

// The definitions and every pupil's rows land together: a pupil's row that
// cannot be written leaves the definitions unwritten too, still pending, and
// the next save writes them all.
TEST_F(EpreuvesQualification, SaveIsOneTransaction)
{
    Definition(1, kEpreuveFormative, {0});
    // The fault strikes only the pupils' subject rows. The definitions and the pupils' tests are
    // in other tables that can still be written, so their zero counts below depend on the save
    // being all or nothing.
    EqInstallePanne(QStringLiteral("EPREUVE_ELEVE_MATIERE"));
    EXPECT_THROW(EnregistreEpreuvesQualification(*ecole, *grille, true), EDistributor);
    // Taken away before the second save, which has to insert into this table.
    EqRetirePanne(QStringLiteral("EPREUVE_ELEVE_MATIERE"));
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE")), 0);
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE")), 0);
    EXPECT_EQ(TestsEleves(), 0);
    // If the list were marked as saved despite the failure, the next save could skip the
    // definitions and lose them.
    EXPECT_TRUE(grille->GetEpreuvesIntegreesClasse()->IsModified());
    // The pupils' lists as the failed save left them.
    EnregistreEpreuvesQualification(*ecole, *grille, true);
    // One definition with one subject gives exactly one row, so the failed attempt left nothing
    // behind that the second save would double.
    EXPECT_EQ(EqCompte(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE")), 1);
    EXPECT_EQ(TestsEleves(QStringLiteral("1")), int(eleves.size()));
    EXPECT_EQ(MatieresEleves(0), int(eleves.size()));
}
