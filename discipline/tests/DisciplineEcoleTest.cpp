/*
 * Checks the school-wide discipline lists against a test database: pupils awaiting validation,
 * planned sanction days and the definitive exclusions of a year. The first two tests insert rows
 * with the fixture's SQL helpers, then construct the object under test and compare the lists it
 * fills. A fact's id feeds the sanction helper, whose id feeds the planned-day helper, so rows are
 * built in that order. The exclusion test instead writes through the tested class and reads back
 * with a second object.
 */
#include "discipline/DisciplineEcole.h"
#include "core/Database.h"
#include "discipline/DisciplineSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace {

// Registers the schema from a base class because C++ constructs bases before members: registration
// has then run when the fixture's `env` is constructed. A call in the fixture's own constructor
// body would come after `env`.
struct EcoleSchemas
{
    EcoleSchemas() { RegisterDisciplineSchema(); }
};

TDateTime EcoleJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

class DisciplineEcole : private EcoleSchemas, public ::testing::Test
{
protected:
    // Filled by position in the tests, so the order of the members matters: reaching a late one
    // such as `table` means spelling out all those before it.
    struct Fait
    {
        int eleve;
        const char *jour;
        // 0 is written as NULL, meaning no teacher; `lmv` follows the same rule, and a null
        // `codeUser` also gives NULL.
        int prof = 0;
        const char *codeUser = nullptr;
        // True writes one fixed validation date, 1 December 2024, whatever the day of the fact.
        bool valide = false;
        int lmv = 0;
        // Goes into the SQL as a bare table name, so another table works only if it has the same
        // columns.
        const char *table = "FAIT_DISCIPLINE";
    };
    int AjouteFait(const Fait &f)
    {
        const int id = ++m_fait;
        // Each `arg` fills the lowest marker left, so the calls must follow the numbering. `{10,
        // "2024-09-10", 3}` as the first fact gives the values 1, 10, '2024-09-10 00:00:00', 'x',
        // 3, NULL, NULL, NULL, 'Mme Dubois', '0'.
        ExecSql(
            QStringLiteral("INSERT INTO %1 (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, PROF_ID, CODE_USER, "
                           "VALIDATION_PROVISEUR, ID_LMV, NOM_PROFESSEUR, AGRAVATION) VALUES (%2, %3, '%4 "
                           "00:00:00', 'x', "
                           "%5, %6, %7, %8, 'Mme Dubois', '0')")
                .arg(QString::fromLatin1(f.table))
                .arg(id)
                .arg(f.eleve)
                .arg(QString::fromLatin1(f.jour))
                .arg(f.prof ? QString::number(f.prof) : QStringLiteral("NULL"))
                .arg(f.codeUser ? QStringLiteral("'%1'").arg(QString::fromLatin1(f.codeUser))
                                : QStringLiteral("NULL"))
                .arg(f.valide ? QStringLiteral("'2024-12-01 10:00:00'") : QStringLiteral("NULL"))
                .arg(f.lmv ? QString::number(f.lmv) : QStringLiteral("NULL")));
        return id;
    }
    // Takes the id returned by `AjouteFait` and returns its own for `AjouteSeance`. The type is
    // placed between quotes unescaped, so it must hold no apostrophe.
    int AjouteSanction(int fait, const char *type)
    {
        const int id = ++m_sanction;
        ExecSql(
            QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE, AGRAV_LVL) "
                           "VALUES (%1, %2, '%3', '1', 0)")
                .arg(id)
                .arg(fait)
                .arg(QString::fromLatin1(type)));
        return id;
    }
    void AjouteSeance(int sanction, const char *jour, bool realise)
    {
        ExecSql(QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                               "DATESANCTION, REALISE) VALUES (%1, %2, '%3 00:00:00', '%4')")
                    .arg(++m_seance)
                    .arg(sanction)
                    .arg(QString::fromLatin1(jour), realise ? QStringLiteral("1") : QStringLiteral("0")));
    }

    TestDataModule env;

private:
    // Incremented before use, so the first id is 1. GoogleTest builds a new fixture for each test,
    // which restarts the three counters.
    int m_fait = 0;
    int m_sanction = 0;
    int m_seance = 0;
};

// Awaiting validation: counted since the last sanction of this year (all the
// year's facts when none), "-" when nothing followed it; pupils not waiting
// never listed. A teacher's pupils and the validated platform facts by their
// windows.
TEST_F(DisciplineEcole, AwaitingValidationTeachersPupilsAndPlatformFacts)
{
    // 10: never sanctioned, three facts, one awaiting.
    AjouteFait({10, "2024-09-10", 3});
    // Validated facts still count: with no sanction to start from, pupil 10 gets "3", although
    // only the first fact puts him on the list.
    AjouteFait({10, "2024-10-10", 0, nullptr, true});
    AjouteFait({10, "2024-11-10", 0, nullptr, true});
    // 20: sanctioned on 1 October, two facts after it.
    AjouteSanction(AjouteFait({20, "2024-10-01", 0, nullptr, true}), "Retenue 1H");
    // The sanctioned fact of 1 October is itself left out of the count, so pupil 20 gets "2".
    AjouteFait({20, "2024-10-05", 4});
    AjouteFait({20, "2024-10-06", 0, nullptr, true});
    // 30: awaiting, its last fact sanctioned.
    AjouteSanction(AjouteFait({30, "2024-11-02", 0, "ab"}), "Retenue 2H");
    // 40: validated only.
    AjouteFait({40, "2024-11-02", 3, nullptr, true});
    // 50: sanctioned last year only.
    AjouteSanction(AjouteFait({50, "2023-11-01", 0, nullptr, true}), "Retenue 1H");
    // The sanction of November 2023 belongs to the previous year and does not restart the count;
    // the facts of December and January give "2".
    AjouteFait({50, "2024-12-01", 5});
    AjouteFait({50, "2025-01-07", 0, nullptr, true});
    // The teacher's window: 1 September to 30 June.
    AjouteFait({60, "2024-08-31", 3, nullptr, true});
    // 30 June is still inside the window, while pupil 60's 31 August falls one day before it.
    AjouteFait({70, "2025-06-30", 3, nullptr, true});
    // Platform facts; one reported by nobody of the school waits for no one.
    AjouteFait({80, "2024-09-20", 0, nullptr, true, 555});
    AjouteFait({90, "2024-09-20", 0, nullptr, false, 556});
    // Outside the windows: not awaiting this year.
    AjouteFait({95, "2025-07-20", 3});

    TDisciplineGlobale globale(2024);
    QStringList eleves, nombres;
    // A leftover entry shows that the call replaces the list's content instead of appending to it.
    eleves << QStringLiteral("ancien");
    globale.GetElevesAValider(eleves, nombres);
    // The two lists run in parallel: the number at an index belongs to the pupil at that index.
    // Higher counts come first here and the dash last, which puts 30 after 50.
    EXPECT_EQ(eleves, (QStringList{"10", "20", "50", "30"}));
    EXPECT_EQ(nombres, (QStringList{"3", "2", "2", "-"}));

    // Validation plays no part here: pupil 10's fact is not validated and pupil 40's is, yet both
    // are listed.
    globale.GetElevesProfesseur(3, eleves);
    EXPECT_EQ(eleves, (QStringList{"10", "40", "70"}));
    // The return value is the number of pupils and the list is refilled. Pupil 90 is missing
    // because the fact has no validation.
    EXPECT_EQ(globale.GetElevesValidesLMV(eleves), 1);
    EXPECT_EQ(eleves, (QStringList{"80"}));

    // The year's own days replace the fixed windows.
    TDisciplineGlobale bornee(2024, EcoleJour(2024, 8, 26), EcoleJour(2025, 7, 4));
    // Starting on 26 August lets in pupil 60's fact of 31 August; ending on 4 July still leaves
    // out pupil 95's of 20 July.
    bornee.GetElevesProfesseur(3, eleves);
    EXPECT_EQ(eleves, (QStringList{"10", "40", "60", "70"}));
}

// A day's place among all the days of its fact; carried-out days give no
// row when left out but still count; a fact whose days of the period are
// all carried out gives none; an archived year reads its archive.
TEST_F(DisciplineEcole, PlannedDaysWithTheirPositions)
{
    const int s1 = AjouteSanction(AjouteFait({10, "2024-11-01"}), "Retenue 1H");
    AjouteSeance(s1, "2024-11-04", true);
    AjouteSeance(s1, "2024-11-06", false);
    AjouteSeance(s1, "2024-11-08", false);
    const int s2 = AjouteSanction(AjouteFait({20, "2024-11-02"}), "Renvoi 1 Jour");
    AjouteSeance(s2, "2024-11-05", true);
    // Only the fact goes to the archive table; its sanction and planned day stay in the ordinary
    // ones.
    const int s3 = AjouteSanction(
        AjouteFait({30, "2023-11-02", 0, nullptr, false, 0, "ARCHIVES_FAIT_DISCIPLINE"}), "Retenue 2H");
    AjouteSeance(s3, "2023-11-06", false);

    struct Cas
    {
        const char *nom;
        bool avecRealisees;
        // Both bounds are included: the first case starts and ends on 6 November and finds that
        // day.
        TDateTime debut, fin;
        bool archive;
        QList<std::tuple<int, int, int, bool>> lignes; // pupil, position, number, carried out
    };
    // With carried-out days, November gives the 4th, 5th, 6th and 8th in date order, so pupil 20's
    // single day falls between pupil 10's first and second. Without them the 6th is still 2 of 3,
    // because the 4th keeps its place in the numbering.
    const Cas cas[] = {
        {"deuxième de trois",
         false,
         EcoleJour(2024, 11, 6),
         EcoleJour(2024, 11, 6),
         false,
         {{10, 2, 3, false}}},
        {"sans les réalisées",
         false,
         EcoleJour(2024, 11, 1),
         EcoleJour(2024, 11, 30),
         false,
         {{10, 2, 3, false}, {10, 3, 3, false}}},
        {"avec les réalisées",
         true,
         EcoleJour(2024, 11, 1),
         EcoleJour(2024, 11, 30),
         false,
         {{10, 1, 3, true}, {20, 1, 1, true}, {10, 2, 3, false}, {10, 3, 3, false}}},
        {"réalisées seules", false, EcoleJour(2024, 11, 5), EcoleJour(2024, 11, 5), false, {}},
        {"archives", false, EcoleJour(2023, 11, 1), EcoleJour(2023, 11, 30), true, {{30, 1, 1, false}}},
        {"pas d'archives hors archive", true, EcoleJour(2023, 11, 1), EcoleJour(2023, 11, 30), false, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TDisciplineEcole2 liste(c.avecRealisees, c.debut, c.fin, c.archive);
        QList<std::tuple<int, int, int, bool>> lignes;
        for (int i = 0; i < liste.Count(); ++i) {
            const TDisciplineEleve *e = liste.GetItem(i);
            lignes << std::make_tuple(e->Id, e->RangSeance, e->NbSeances, e->Realise);
            // Each row carries one fact, even when several rows come from the days of the same
            // fact.
            EXPECT_EQ(e->Faits.size(), 1);
            EXPECT_EQ(e->NomProfesseur, QStringLiteral("Mme Dubois"));
            EXPECT_FALSE(e->Agravation);
        }
        EXPECT_EQ(lignes, c.lignes);
    }
    TDisciplineEcole2 une(false, EcoleJour(2024, 11, 6), EcoleJour(2024, 11, 6), false);
    ASSERT_EQ(une.Count(), 1);
    EXPECT_EQ(une.GetItem(0)->TypeSanction, QStringLiteral("Retenue 1H"));
    EXPECT_EQ(une.GetItem(0)->DateSanction, EcoleJour(2024, 11, 6));
}

// The definitive exclusions of one year, written with their flags.
TEST_F(DisciplineEcole, DefinitiveExclusionsOfAYear)
{
    {
        // The inner scope destroys both writing lists before the reading one is built, so the
        // checks below rest on what was stored.
        TExclusions annee(2024);
        EXPECT_EQ(annee.Count(), 0);
        for (const auto &[eleve, fait, termine] : {std::tuple{10, 1, false}, std::tuple{20, 2, true}}) {
            auto *e = new TExclusion;
            e->EleveId = eleve;
            e->FaitId = fait;
            e->Termine = termine;
            annee.Add(e);
        }
        annee.Save();
        // The test sets no year on the exclusion itself; it is the list's year that must keep
        // pupil 30 out of 2024.
        TExclusions autre(2023);
        auto *e = new TExclusion;
        e->EleveId = 30;
        autre.Add(e);
        autre.Save();
    }
    TExclusions relue(2024);
    ASSERT_EQ(relue.Count(), 2);
    EXPECT_EQ(relue.GetItem(0)->EleveId, 10);
    EXPECT_FALSE(relue.GetItem(0)->Termine);
    EXPECT_EQ(relue.GetItem(1)->FaitId, 2);
    EXPECT_TRUE(relue.GetItem(1)->Termine);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_TERMINER FROM EXCLUSION_DEFINITIVE WHERE ELEVE_ID = 10"))
                  .toInt(),
              0);
    // Two rows from 2024 and one from 2023: saving one year leaves the other's rows in place.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EXCLUSION_DEFINITIVE")).toInt(), 3);
}

} // namespace
