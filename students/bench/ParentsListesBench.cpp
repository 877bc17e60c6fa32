// What filling the parents' accesses window costs: the four lists (minors and
// adults without access, every access, adults' accesses) of a school of
// 3,000 pupils whose families nearly all have an account, beside plain
// queries reading the same rows.
//
// - BM_ListesPlain/n: two joins, one for the pupils without access (their
//   class and first responsable's names) and one for the active links with
//   account, pupil and class; ages sorted out while reading.
// - BM_ListesAcces/n: the accounts and links read again (as a window opening
//   on the year does), then TAccesParents's four lists. The year object is
//   made outside the timed part, so each pupil's address is read in it.
//
// The lists should cost at most twice the plain queries: compare the "Time"
// columns of the same size. A round whose counts differ from the plain
// queries' reports an error instead of a figure. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Parents.h"
#include "students/AccesParents.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QSqlQuery ListesPrepare(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

void ListesExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct ListesCompte
{
    int sansMineurs = 0, sansMajeurs = 0, acces = 0, accesMajeurs = 0;
    bool operator==(const ListesCompte &) const = default;
};

struct ListesBenchEnv
{
    explicit ListesBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, 0});
        GlobalParams.ANNEE = school.year;
        // One pupil in ten without any link, one in seventeen with his first
        // responsable's link closed.
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery efface = ListesPrepare(QStringLiteral("DELETE FROM PARENT_ELEVE WHERE ELEVE_ID = ?"));
        QSqlQuery ferme = ListesPrepare(QStringLiteral(
            "UPDATE PARENT_ELEVE SET FLG_STATUT = NULL WHERE ELEVE_ID = ? AND FLG_RESP2 IS NULL"));
        for (int i = 0; i < school.studentIds.size(); ++i) {
            if (i % 10 == 0) {
                efface.addBindValue(school.studentIds[i]);
                ListesExec(efface);
            } else if (i % 17 == 0) {
                ferme.addBindValue(school.studentIds[i]);
                ListesExec(ferme);
            }
        }
        db->Commit();
    }
    ~ListesBenchEnv() { ecole.reset(); }

    void Charge()
    {
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TBenchEnvCache<ListesBenchEnv, TdmComposant> g_listes;

ListesCompte ListesPlain(int annee)
{
    const TDateTime today = Clock::Today();
    ListesCompte c;
    QSqlQuery sans = ListesPrepare(QStringLiteral(
        "SELECT el.ELEVE_ID, el.NOM, el.PRENOM, el.NAISSANCE_DATE, et.CLASSE_CODE, et.SOUS_CLASSE, "
        "et.CODE_IMPLANTATION, a.NOM_RESP, a.PRENOM_RESP FROM ETUDES et "
        "JOIN ELEVES el ON el.ELEVE_ID = et.ELEVE_ID LEFT JOIN ADRESSE a ON a.ELEVE_ID = el.ELEVE_ID "
        "WHERE et.ANNEE_SCOLAIRE = ? AND et.DATE_SORTIE IS NULL AND "
        "(NOT EXISTS (SELECT 1 FROM PARENT_ELEVE p1 WHERE p1.ELEVE_ID = et.ELEVE_ID) OR EXISTS (SELECT 1 FROM "
        "PARENT_ELEVE p2 WHERE p2.ELEVE_ID = et.ELEVE_ID AND COALESCE(p2.FLG_STATUT, 0) <> 1 AND "
        "COALESCE(p2.FLG_RESP2, 0) = 0))"));
    sans.addBindValue(annee);
    ListesExec(sans);
    QSet<int> vus;
    while (sans.next()) {
        if (vus.contains(sans.value(0).toInt()))
            continue;
        vus.insert(sans.value(0).toInt());
        const bool majeur = IsAdult(TDateTime::FromDateTime(sans.value(3).toDateTime()), today);
        (majeur ? c.sansMajeurs : c.sansMineurs)++;
    }
    QSqlQuery acces = ListesPrepare(QStringLiteral(
        "SELECT pe.PARENT_ELEVE_ID, p.NOM, p.PRENOM, p.FLG_RESP2, el.NOM, el.PRENOM, el.NAISSANCE_DATE, "
        "et.CLASSE_CODE, et.SOUS_CLASSE FROM PARENT_ELEVE pe JOIN PARENT p ON p.PARENT_ID = pe.PARENT_ID "
        "JOIN ELEVES el ON el.ELEVE_ID = pe.ELEVE_ID JOIN (SELECT ELEVE_ID, MAX(ETUDE_ID) AS ETUDE_ID FROM "
        "ETUDES WHERE ANNEE_SCOLAIRE = ? GROUP BY ELEVE_ID) m ON m.ELEVE_ID = pe.ELEVE_ID "
        "JOIN ETUDES et ON et.ETUDE_ID = m.ETUDE_ID WHERE pe.FLG_STATUT = 1"));
    acces.addBindValue(annee);
    ListesExec(acces);
    while (acces.next()) {
        ++c.acces;
        c.accesMajeurs += IsAdult(TDateTime::FromDateTime(acces.value(6).toDateTime()), today) ? 1 : 0;
    }
    return c;
}

ListesCompte ListesFenetre(TEcole &ecole)
{
    TAccesParents acces(&ecole);
    ListesCompte c;
    c.sansMineurs = int(acces.SansAcces(false).size());
    c.sansMajeurs = int(acces.SansAcces(true).size());
    c.acces = int(acces.Acces(false).size());
    c.accesMajeurs = int(acces.Acces(true).size());
    return acces.NbMajeurs() == c.accesMajeurs ? c : ListesCompte{-1, -1, -1, -1};
}

void BM_ListesPlain(benchmark::State &state)
{
    ListesBenchEnv &env = g_listes.Get(int(state.range(0)));
    env.Charge();
    const ListesCompte attendu = ListesFenetre(*env.ecole);
    bool juste = attendu.sansMineurs > 0 && attendu.acces > 0;
    for (auto _ : state)
        juste = juste && ListesPlain(env.school.year) == attendu;
    state.SetItemsProcessed(state.iterations() * attendu.acces);
    if (!juste)
        state.SkipWithError("the plain queries did not read the lists' rows");
}

void BM_ListesAcces(benchmark::State &state)
{
    ListesBenchEnv &env = g_listes.Get(int(state.range(0)));
    const ListesCompte attendu = ListesPlain(env.school.year);
    bool juste = true;
    for (auto _ : state) {
        state.PauseTiming();
        env.Charge();
        state.ResumeTiming();
        juste = juste && ListesFenetre(*env.ecole) == attendu;
    }
    state.SetItemsProcessed(state.iterations() * attendu.acces);
    if (!juste)
        state.SkipWithError("the lists differ from the plain queries' rows");
}

BENCHMARK(BM_ListesPlain)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListesAcces)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListesPlain)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListesAcces)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_listes.Reset(); });
}
