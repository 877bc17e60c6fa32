// What the "Elèves Irréguliers" list of the absence statistics costs on the
// demo school (one class per 25 pupils) with a school year of absences
// (DemoAbsences.h). Each round runs the plain side, then ours:
//
// - ours: the threshold's pupils (ElevesSeuil: the school-wide statement of
//   the unjustified half-days with the initial absences, the pupils found in
//   the year) and each row's texts (name, total, class, age);
// - plain: the same statement prepared on the driver, in one transaction,
//   each value taken out.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 2 times the plain side. Different pupil
// counts on the two sides report an error and fail the run. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/StatistiquesAbsences.h"
#include "absences/bench/AbsencesBench.h"
#include "core/GlobalRecords.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kAnneeIrreguliers = 2024;
constexpr int kElevesParClasseIrr = 25;

struct IrreguliersBenchEnv
{
    explicit IrreguliersBenchEnv(int eleves) : base(eleves, eleves / kElevesParClasseIrr, kAnneeIrreguliers)
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = ? WHERE ELEVE_ID = ?"));
        for (int i = 0; i < base.school.studentIds.size(); i += 10) {
            q.bindValue(0, 1 + i % 3);
            q.bindValue(1, base.school.studentIds[i]);
            q.exec();
        }
        db->Commit();
        SettlePlainReads(*db);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeIrreguliers, QString(), false,
                                         TDateTime(), std::nullopt, false);
    }
    ~IrreguliersBenchEnv() { ecole.reset(); }

    TAbsencesBenchSchool base;
    std::unique_ptr<TEcole> ecole;
};

TBenchEnvCache<IrreguliersBenchEnv, TdmComposant> g_irreguliers;
bool g_irreguliersFaux = false;

// The same statement as the school-wide list, on the driver.
int PlainIrreguliers(const TEcole &ecole, int minimum, int maximum)
{
    const QString demi = QStringLiteral(
        "SELECT ELEVE_ID, COUNT(*) AS MAT FROM (SELECT A.ELEVE_ID, A.DATE_ABS FROM ABSENCES A "
        "WHERE A.DATE_ABS >= ? AND A.DATE_ABS < ? AND A.TYPE_ABSENCE = 1 AND %1 "
        "AND (A.JUSTIF_ID IS NULL OR EXISTS (SELECT 1 FROM JUSTIFICATIFS J WHERE J.JUSTIF_ID = A.JUSTIF_ID "
        "AND J.VALIDE <> 1)) GROUP BY A.ELEVE_ID, A.DATE_ABS HAVING COUNT(*) >= ?) T GROUP BY ELEVE_ID");
    const QString sql =
        QStringLiteral("SELECT ELEVE_ID, SUM(MAT) AS TES FROM (") +
        demi.arg(QStringLiteral("A.HEURE >= 1 AND A.HEURE <= ?")) + QStringLiteral(" UNION ALL ") +
        demi.arg(QStringLiteral("A.HEURE > ? AND A.HEURE <= ?")) +
        QStringLiteral(
            " UNION ALL SELECT ELEVE_ID, SUM(ABSENCE_INIT) AS MAT FROM INFO_ELEVE GROUP BY ELEVE_ID) "
            "TAB GROUP BY ELEVE_ID HAVING SUM(MAT) >= ? AND SUM(MAT) < ? ORDER BY ELEVE_ID");
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    const QString debut = ecole.GetDateDebutAnnee().ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    const QString fin =
        (ecole.GetDateFinAnnee() + 1.0).ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    const QVariantList valeurs = {debut,
                                  fin,
                                  GlobalParams.ABS_AM_FIN,
                                  3,
                                  debut,
                                  fin,
                                  GlobalParams.ABS_AM_FIN,
                                  GlobalParams.TOTPERIODE,
                                  2,
                                  minimum,
                                  maximum};
    for (int i = 0; i < valeurs.size(); ++i)
        q.bindValue(i, valeurs.at(i));
    if (!q.exec())
        throw Exception(q.lastError().text());
    int n = 0;
    qint64 somme = 0;
    while (q.next()) {
        somme += q.value(0).toInt() + q.value(1).toInt();
        ++n;
    }
    db->Commit();
    benchmark::DoNotOptimize(somme);
    return n;
}

void BM_ElevesIrreguliers(benchmark::State &state)
{
    IrreguliersBenchEnv &env = g_irreguliers.Get(int(state.range(0)));
    const TSeuilLettre seuil = SeuilsLettres(1, 999, 999).at(0);
    std::vector<double> plain, ours;
    int nPlain = 0, nOurs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        nPlain = PlainIrreguliers(*env.ecole, seuil.minimum, seuil.maximum);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        const QList<TLigneStatistique> lignes = ElevesSeuil(*env.ecole, seuil);
        qint64 somme = 0;
        for (const TLigneStatistique &l : lignes)
            somme += l.eleve->GetNomPrenom().size() + l.total.size() +
                     (l.eleve->Classe ? l.eleve->Classe->GetLibelle().size() : 0) + l.eleve->GetAge();
        benchmark::DoNotOptimize(somme);
        nOurs = int(lignes.size());
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
    }
    if (nOurs != nPlain || nOurs == 0) {
        g_irreguliersFaux = true;
        state.SkipWithError("the list does not hold the statement's pupils");
        return;
    }
    state.SetItemsProcessed(state.iterations() * nOurs);
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
    state.counters["pupils"] = nOurs;
}

BENCHMARK(BM_ElevesIrreguliers)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElevesIrreguliers)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_irreguliers.Reset(); });
    return g_irreguliersFaux ? 1 : rc;
}
