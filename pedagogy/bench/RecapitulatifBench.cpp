// The remediation summary of a year against reading the same rows with a
// bare prepared QSqlQuery.
//
// BM_RecapitulatifRemediations/n: n remediations, ten per council, one
// council per pupil on one day, of the four kinds (plain, text, subject,
// teacher); both sides on the same database, round after round:
// - plain: the join of CONSEIL_CLASSE and REMEDIATION for the day and the
//   year (one prepared forward-only select in one transaction), each row's
//   seven values converted by hand into a vector;
// - ours (the "Time" column): ConstruitRecapitulatif over the year already
//   loaded (its pupils, teachers and subjects read before the rounds): the
//   same select, the tree by type, teacher and pupil, sorted.
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms". The
// summary should cost at most three times the read.
//
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/Remediations.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <memory>
#include <vector>

namespace {

constexpr int kYear = 2024;
constexpr int kPerCouncil = 10;
const QDateTime kCouncil(QDate(kYear + 1, 2, 10), QTime(16, 30));

void Run(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct BenchEnv
{
    explicit BenchEnv(int remediations)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        const int councils = remediations / kPerCouncil;
        school = BuildSchoolFixture({councils, councils / 25, kYear});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        QSqlQuery q(conn);
        q.prepare(
            QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE) "
                           "VALUES (?, ?, ?, 0)"));
        const char *types[] = {"Etude dirigée", "Contrat", "Cours de rattrapage", "Tutorat"};
        for (int t = 0; t < 4; ++t) {
            q.bindValue(0, 9001 + t);
            q.bindValue(1, QString::fromUtf8(types[t]));
            q.bindValue(2, t);
            Run(q);
        }
        QSqlQuery conseil(conn);
        conseil.prepare(
            QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                           "DATE_CONSEIL) VALUES (?, ?, ?, ?)"));
        QSqlQuery remediation(conn);
        remediation.prepare(
            QStringLiteral("INSERT INTO REMEDIATION (REMEDIATION_ID, CONSEIL_CLASSE_ID, "
                           "TYPE_REMEDIATION_ID, PROFESSEUR_ID, MATIERE_ID, TEXTE) VALUES (?, ?, ?, "
                           "?, ?, ?)"));
        int conseilId = 700000, remediationId = 800000;
        for (int i = 0; i < councils && i < school.studentIds.size(); ++i) {
            conseil.bindValue(0, ++conseilId);
            conseil.bindValue(1, school.studentIds.at(i));
            conseil.bindValue(2, kYear);
            conseil.bindValue(3, kCouncil);
            Run(conseil);
            for (int r = 0; r < kPerCouncil; ++r) {
                const int t = r % 4;
                remediation.bindValue(0, ++remediationId);
                remediation.bindValue(1, conseilId);
                remediation.bindValue(2, 9001 + t);
                remediation.bindValue(3,
                                      t == 3 ? school.teacherIds.at((i + r) % school.teacherIds.size()) : 0);
                remediation.bindValue(4,
                                      t == 2 ? school.subjectIds.at((i + r) % school.subjectIds.size()) : 0);
                remediation.bindValue(5, t == 1 ? QStringLiteral("Revoir le chapitre %1").arg(r) : QString());
                Run(remediation);
                ++rows;
            }
        }
        db.Commit();
    }
    int rows = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnv, TdmComposant> g_recap;

struct PlainRow
{
    int eleve, conseil, remediation, type, professeur, matiere;
    QString texte;
};

int CountNodes(const QList<TNoeudRecap> &noeuds)
{
    int n = 0;
    for (const TNoeudRecap &x : noeuds)
        n += x.Nature == TNoeudRecap::Genre::Remediation ? 1 : CountNodes(x.Enfants);
    return n;
}

void BM_RecapitulatifRemediations(benchmark::State &state)
{
    const BenchEnv &env = g_recap.Get(static_cast<int>(state.range(0)));
    TDatabase &db = *DataModule1->DBItm;
    TEcole ecole(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt, false);
    ecole.GetProfesseurs();
    ecole.GetMatieres();
    ecole.GetRemediationsTypes();
    const TDateTime jour = TDateTime::FromDateTime(kCouncil);

    QSqlQuery plain(db.Connection());
    plain.setForwardOnly(true);
    plain.prepare(QStringLiteral(
        "SELECT CONSEIL_CLASSE.ELEVE_ID, REMEDIATION.CONSEIL_CLASSE_ID, REMEDIATION.REMEDIATION_ID, "
        "REMEDIATION.TYPE_REMEDIATION_ID, REMEDIATION.PROFESSEUR_ID, REMEDIATION.MATIERE_ID, "
        "REMEDIATION.TEXTE "
        "FROM CONSEIL_CLASSE, REMEDIATION WHERE CONSEIL_CLASSE.CONSEIL_CLASSE_ID = "
        "REMEDIATION.CONSEIL_CLASSE_ID "
        "AND DATE_CONSEIL >= ? AND DATE_CONSEIL < ? AND CONSEIL_CLASSE.ANNEE_SCOLAIRE = ? "
        "ORDER BY DATE_CONSEIL, CONSEIL_CLASSE.ELEVE_ID, REMEDIATION.REMEDIATION_ID"));
    auto litPlain = [&] {
        std::vector<PlainRow> lignes;
        lignes.reserve(size_t(env.rows));
        db.StartTransaction();
        plain.bindValue(0, QDateTime(kCouncil.date(), QTime(0, 0)));
        plain.bindValue(1, QDateTime(kCouncil.date().addDays(1), QTime(0, 0)));
        plain.bindValue(2, kYear);
        Run(plain);
        while (plain.next())
            lignes.push_back({plain.value(0).toInt(), plain.value(1).toInt(), plain.value(2).toInt(),
                              plain.value(3).toInt(), plain.value(4).toInt(), plain.value(5).toInt(),
                              plain.value(6).toString()});
        plain.finish();
        db.Commit();
        return lignes;
    };

    // Checked once: both sides see every remediation; ours places each.
    const size_t lus = litPlain().size();
    const QList<TNoeudRecap> arbre = ConstruitRecapitulatif(ecole, jour, jour);
    if (lus != size_t(env.rows) || CountNodes(arbre) != env.rows || arbre.size() != 4) {
        state.SkipWithError("the summary does not hold every remediation");
        return;
    }

    RunPlainBesideOurs(
        state, env.rows, [&] { benchmark::DoNotOptimize(litPlain().size()); },
        [&] { benchmark::DoNotOptimize(ConstruitRecapitulatif(ecole, jour, jour).size()); });
}

BENCHMARK(BM_RecapitulatifRemediations)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_recap.Reset(); });
}
