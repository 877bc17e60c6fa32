// What opening the subject attribution wizard costs, on a school of 300 or
// 3,000 pupils (one class per 25 pupils). Each round runs the plain side,
// then ours, on one thread:
//
// - plain: with prepared statements of the driver in one transaction, the
//   rows the opening reads (the year's pupils with their study rows, classes
//   and grids; the subjects, teachers and staff members), each value taken
//   out, and the course grids of the secondary classes with present pupils
//   grouped from them;
// - ours (the "Time" column): the wizard made and opened on the main
//   window's year (made outside the timed part): its own year grouped by
//   course grid, the subject, teacher and staff lists, the pages filled.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The opening should cost at most three times the plain side. A round whose
// wizard shows other course grids than the plain side found reports an
// error instead of a figure. SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"
#include "organisation/ui/Frm_Attribution.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kAttributionBenchYear = 2024;

std::unique_ptr<TEcole> AnneeAttribution(bool parGrille)
{
    return std::make_unique<TEcole>(QStringLiteral("0"), kAttributionBenchYear, QString(), parGrille, TDateTime(),
                                    std::nullopt, false);
}

struct AttributionBenchEnv
{
    explicit AttributionBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAttributionBenchYear});
        GlobalParams.ANNEE = kAttributionBenchYear;
        principale = AnneeAttribution(false);
    }
    ~AttributionBenchEnv()
    {
        principale.reset();
        module.reset();
    }
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> principale;
};

TBenchEnvCache<AttributionBenchEnv, TdmComposant> g_attribution;

// A statement of the plain driver, prepared, run forward-only; every value
// of every row taken out. Returns the rows read.
int AttributionPlainLit(QSqlQuery &q, const QString &sql, const QVariantList &valeurs,
                        const std::function<void(const QSqlQuery &)> &ligne = {})
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    for (int i = 0; i < valeurs.size(); ++i)
        q.bindValue(i, valeurs[i]);
    if (!q.exec())
        throw Exception(q.lastError().text());
    const int n = q.record().count();
    int lignes = 0;
    qsizetype taille = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            taille += q.value(i).toString().size();
        if (ligne)
            ligne(q);
        ++lignes;
    }
    benchmark::DoNotOptimize(taille);
    return lignes;
}

// The secondary course grids with present pupils ("class code grid code",
// sorted), read the plain way.
QStringList AttributionPlain()
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QStringList grilles;
    try {
        QSqlQuery q(db->Connection());
        QSet<QString> vues;
        AttributionPlainLit(
            q,
            QStringLiteral(
                "SELECT ETUDES.CLASSE_CODE, ETUDES.SOUS_CLASSE, ETUDES.GRILLE_CODE, CLASSE.ANNEE, "
                "CLASSE.NIVEAU, "
                "CLASSE.TYPE_ENSEIGNEMENT, ELEVES.NOM, ELEVES.PRENOM, ELEVES.NAISSANCE_DATE, "
                "ELEVES.ELEVE_ID, "
                "GRILLE.DESCRIPTIF, GRILLE.LIBELLE_OFFICIEL, ETUDES.CODE_IMPLANTATION, ELEVES.CTI_ID, "
                "ELEVES.SEXE_TYPE, ELEVES.LIEU_NAISSANCE, ELEVES.CODE_PAYS_NAIS, ELEVES.CODE_NATIONALITE, "
                "ELEVES.NISS, ELEVES.TELEPHONE, ETUDES.DATE_SORTIE, ETUDES.DATE_LIBRE, ETUDES.TEMPORAIRE, "
                "GRILLE.SECTION, ELEVES.MATRICULE, GRILLE.NIVEAU_C3D, ELEVES.CODE_CARTE, "
                "ELEVES.MATRICULE_QUIO, "
                "ETUDES.CLASSE_CODE_DASPA, ETUDES.GRILLE_CODE_DASPA, ETUDES.SOUS_CLASSE_DASPA, "
                "ETUDES.CODE_IMPLANTATION_DASPA, ETUDES.DATE_INTEGRATION, ETUDES.TYPE, ETUDES.FORME, "
                "ETUDES.PHASE_SP, ETUDES.MATURITE, ETUDES.CODE_INTEXT, GRILLE.FLG_DFPC_6TQ FROM ELEVES "
                "JOIN ETUDES ON ETUDES.ELEVE_ID = ELEVES.ELEVE_ID "
                "JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE "
                "LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = "
                "ETUDES.GRILLE_CODE WHERE ETUDES.ANNEE_SCOLAIRE = ? AND (GRILLE.GRILLE_CODE IS NOT NULL OR "
                "ETUDES.GRILLE_CODE IS NULL OR TRIM(ETUDES.GRILLE_CODE) = '') AND (ETUDES.DATE_SORTIE IS "
                "NULL OR "
                "NOT EXISTS (SELECT 1 FROM ETUDES ETUD WHERE ETUD.ELEVE_ID = ELEVES.ELEVE_ID AND "
                "ETUD.ANNEE_SCOLAIRE = ETUDES.ANNEE_SCOLAIRE AND ETUD.DATE_SORTIE IS NULL) OR "
                "ETUDES.TEMPORAIRE = 'O') ORDER BY ELEVES.ELEVE_ID, CASE WHEN ETUDES.DATE_SORTIE IS NULL "
                "THEN 1 "
                "ELSE 0 END, ETUDES.DATE_SORTIE DESC, ETUDES.ETUDE_ID"),
            {kAttributionBenchYear}, [&vues, &grilles](const QSqlQuery &r) {
                const int type = r.value(5).toInt();
                const QString grille = r.value(2).toString();
                if (!r.value(20).isNull() || type == 10 || type == 11 || grille.trimmed().isEmpty())
                    return;
                const QString g = r.value(0).toString() + QLatin1Char(' ') + grille;
                if (!vues.contains(r.value(12).toString() + QLatin1Char('|') + g)) {
                    vues.insert(r.value(12).toString() + QLatin1Char('|') + g);
                    grilles << g;
                }
            });
        AttributionPlainLit(q, QStringLiteral("SELECT * FROM MATIERES ORDER BY LIBELLE_OFFICIEL"), {});
        AttributionPlainLit(q, QStringLiteral("SELECT * FROM PROFESSEUR ORDER BY NOM, PRENOM"), {});
        AttributionPlainLit(q, QStringLiteral("SELECT * FROM PERSONNEL ORDER BY NOM, PRENOM, PERSONNEL_ID"),
                            {});
    } catch (...) {
        db->Rollback();
        throw;
    }
    db->Commit();
    grilles.sort();
    return grilles;
}

double AttributionMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_OuvertureAssistant(benchmark::State &state)
{
    AttributionBenchEnv &env = g_attribution.Get(int(state.range(0)));
    QStringList plainGrilles, grilles;
    std::vector<double> ours, plain;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plainGrilles = AttributionPlain();
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        auto wizard = std::make_unique<TFrmAttribution>();
        wizard->InitForSchool(env.principale.get(), false);
        wizard->AnneeScolaire = kAttributionBenchYear;
        wizard->FormShow();
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
        grilles.clear();
        for (const TClasse *c : wizard->Etat().Grilles)
            grilles << c->ClasseCode + QLatin1Char(' ') + c->GrilleCode;
        grilles.sort();
        wizard.reset();
    }
    state.counters["ratio"] = AttributionMediane(ours) / AttributionMediane(plain);
    state.counters["plain_ms"] = AttributionMediane(plain) * 1e3;
    if (grilles.isEmpty())
        state.SkipWithError("the wizard shows no course grid");
    else if (grilles != plainGrilles)
        state.SkipWithError("the wizard's course grids are not those the plain rows give");
}

BENCHMARK(BM_OuvertureAssistant)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureAssistant)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_attribution.Reset(); });
}
