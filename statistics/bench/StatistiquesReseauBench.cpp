// What the network statistics file of a large school costs.
//
// BM_FichierReseau/pupils: each round runs the plain side, then ours.
// - plain: the pupils' identity and address, their study rows of the year
//   and their certificates of the year, read by three prepared QSqlQuery
//   statements and kept in memory;
// - ours (the "Time" column): the certificate file built from the year
//   already loaded, as the wizard holds it (ConstruitFichierReseau): the
//   year's rows read, each pupil read through the model, his rows built.
// The year's own load (TEcole: classes, grids, pupils) is left out: the
// wizard holds the year before it verifies anything. Counted in, ours was
// about 3.7 times the plain reads.
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check wants one certificate row per pupil the plain side finds at
// least (secondary, present, with a matricule).
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "statistics/StatistiquesReseau.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kAnneeStatBench = 2024;
bool g_statBenchFaux = false;

QSqlQuery StatPrepare(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

struct StatLigneNue
{
    QVariantList valeurs;
};

// The rows a bare reader needs for the file; the number of secondary pupils
// present with a matricule.
int StatLectureNue(std::vector<StatLigneNue> &lignes)
{
    lignes.clear();
    QSqlQuery eleves = StatPrepare(QStringLiteral(
        "SELECT E.ELEVE_ID, E.MATRICULE, E.CTI_ID, E.NAISSANCE_DATE, E.SEXE_TYPE, E.CODE_NATIONALITE, "
        "A.CODE_POSTAL2, A.LOCALITE, A.CODE_PAYS FROM ELEVES E LEFT JOIN ADRESSE A ON A.ELEVE_ID = "
        "E.ELEVE_ID"));
    QSqlQuery etudes = StatPrepare(QStringLiteral(
        "SELECT T.ELEVE_ID, T.CLASSE_CODE, T.GRILLE_CODE, T.SOUS_CLASSE, T.CODE_IMPLANTATION, T.DATE_SORTIE, "
        "T.DATE_LIBRE, T.DISPENSE_CG, T.TYPE_RESULTAT, T.RESULTAT, G.CODE_OPTION_GRP, C.NIVEAU, "
        "C.TYPE_ENSEIGNEMENT FROM ETUDES T LEFT JOIN CLASSE C ON C.CLASSE_CODE = T.CLASSE_CODE LEFT JOIN "
        "GRILLE G "
        "ON G.CLASSE_CODE = T.CLASSE_CODE AND G.GRILLE_CODE = T.GRILLE_CODE WHERE T.ANNEE_SCOLAIRE = ?"));
    QSqlQuery diplomes =
        StatPrepare(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE, GRILLE_CODE, TYPE_CERTIFICAT, "
                                   "TYPE_RESULTAT, TYPE_SESSION FROM DIPLOME "
                                   "WHERE ANNEE_SCOLAIRE = ?"));
    auto lis = [&](QSqlQuery &q) {
        if (!q.exec())
            throw Exception(q.lastError().text());
        const int n = q.record().count();
        while (q.next()) {
            StatLigneNue l;
            for (int c = 0; c < n; ++c)
                l.valeurs << q.value(c);
            lignes.push_back(std::move(l));
        }
    };
    lis(eleves);
    const size_t finEleves = lignes.size();
    etudes.addBindValue(kAnneeStatBench);
    lis(etudes);
    diplomes.addBindValue(kAnneeStatBench);
    lis(diplomes);
    QSet<int> avecMatricule;
    for (size_t i = 0; i < finEleves; ++i)
        if (!lignes[i].valeurs[1].toString().trimmed().isEmpty())
            avecMatricule << lignes[i].valeurs[0].toInt();
    int retenus = 0;
    for (size_t i = finEleves; i < lignes.size() && lignes[i].valeurs.size() == 13; ++i) {
        const QVariantList &v = lignes[i].valeurs;
        const int type = v[12].toInt();
        if (type != 10 && type != 11 && v[5].isNull() && avecMatricule.contains(v[0].toInt()))
            ++retenus;
    }
    return retenus;
}

struct StatEnv
{
    StatEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        fixture = BuildSchoolFixture({.students = eleves, .year = kAnneeStatBench});
        GlobalParams.ANNEE = kAnneeStatBench;
        // One certificate in three pupils, as a year's end gives.
        QSqlQuery q(DataModule1->DBItm->Connection());
        DataModule1->DBItm->StartTransaction();
        q.exec(QStringLiteral(
            "INSERT INTO DIPLOME (DIPLOME_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
            "TYPE_CERTIFICAT, TYPE_RESULTAT, TYPE_SESSION) SELECT ETUDE_ID + 500000, ELEVE_ID, "
            "ANNEE_SCOLAIRE, "
            "CLASSE_CODE, GRILLE_CODE, 4, 1, 1 FROM ETUDES WHERE ANNEE_SCOLAIRE = 2024 AND ETUDE_ID % 3 = "
            "0"));
        DataModule1->DBItm->Commit();
    }
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult fixture;
};

std::unique_ptr<TdmComposant> g_statComposant;
std::unique_ptr<StatEnv> g_statEnv;

void BM_FichierReseau(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    if (!g_statComposant)
        g_statComposant = std::make_unique<TdmComposant>();
    if (!g_statEnv)
        g_statEnv = std::make_unique<StatEnv>(eleves);
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 3, 10, 0, 0));
    std::vector<StatLigneNue> nues;
    int retenus = 0, nbEleves = 0, nbLignes = 0;
    std::vector<double> nus, nos;
    try {
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            retenus = StatLectureNue(nues);
            nus.push_back(t.nsecsElapsed() / 1e9);
            // The wizard holds its year already loaded: not timed.
            TEcole ecole(QStringLiteral("0"), kAnneeStatBench, QString(), false, TDateTime(), std::nullopt,
                         false);
            const TContexteStatistique c = LireContexteStatistique(ecole, nullptr);
            t.restart();
            const TFichierReseau f = ConstruitFichierReseau(ecole, c, true, kAnneeStatBench);
            nos.push_back(t.nsecsElapsed() / 1e9);
            state.SetIterationTime(nos.back());
            nbEleves = f.NbEleves;
            nbLignes = int(f.Lignes.size());
        }
        state.SetItemsProcessed(state.iterations() * eleves);
        state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
        state.counters["plain_ms"] = BenchMedian(nus) * 1e3;
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        g_statBenchFaux = true;
        state.SkipWithError("a side failed");
    }
    Clock::Reset();
    if (!g_statBenchFaux && (retenus == 0 || nbEleves < retenus || nbLignes < nbEleves)) {
        g_statBenchFaux = true;
        state.SkipWithError("the file does not hold a row per pupil the plain read finds");
    }
}

BENCHMARK(BM_FichierReseau)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv);
    return g_statBenchFaux ? 1 : rc;
}
