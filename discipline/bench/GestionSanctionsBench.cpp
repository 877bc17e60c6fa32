// What the sanctions manager's list costs over a whole school year: 5,000
// planned detention days on the large school (3,000 pupils), with a tenth as
// many exclusion days the family leaves out. Each round runs the plain side,
// then ours:
//
// - ours: ChargeLignesSanctions over the year, days carried out included
//   (the rows with their texts, ranks and sites);
// - plain: prepared statements of the driver, in one transaction: the days
//   of the family joined with their sanction, fact and type, and every day
//   of those facts for the ranks; the same texts made from the same pupils.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 3 times the plain side. A wrong row count
// reports an error and fails the run. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/GestionSanctions.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeGestion = 2024;

// Midnight of the day in the same text form the rows are inserted with, so that on SQLite the
// period's bounds compare correctly with the stored days as plain text.
QString GestionJour(TDateTime d)
{
    return d.ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

// SQLite hands the day back as text, PostgreSQL as a timestamp.
TDateTime GestionDate(const QVariant &v)
{
    // Of a text such as "2024-09-18 00:00:00" only the first ten characters, the ISO day, are
    // parsed.
    return TDateTime::FromDate(v.typeId() == QMetaType::QString
                                   ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                   : v.toDate());
}

// The seeded database and the school opened on it. Both sides work from this one environment, so
// they meet the same rows and the same pupils.
struct GestionBenchEnv
{
    explicit GestionBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAnneeGestion});
        TDatabase *db = DataModule1->DBItm;
        // A single transaction for the whole seed; otherwise each insert would commit on its own.
        db->StartTransaction();
        QSqlQuery fait(db->Connection());
        fait.prepare(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, "
                                    "NOM_PROFESSEUR, AGRAVATION) VALUES (?, ?, ?, 'Fait', 'M. Prof', ?)"));
        QSqlQuery sanction(db->Connection());
        sanction.prepare(
            QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE, "
                           "AGRAV_LVL, DATECOURIER) VALUES (?, ?, ?, '1', 0, ?)"));
        QSqlQuery seance(db->Connection());
        seance.prepare(
            QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                           "DATESANCTION, HEURE_DEBUT, HEURE_FIN, REALISE) VALUES (?, ?, ?, "
                           "'1899-12-30 13:00:00', '1899-12-30 15:00:00', ?)"));
        // Two days a fact: 5,000 detention days for 3,000 pupils.
        const int faits = eleves * 5 / 6;
        // For 3,000 pupils: 2,500 detention facts and 250 exclusion facts. For 300 pupils: 250 and
        // 25.
        const int renvois = faits / 10;
        const TDateTime debut = TDateTime::EncodeDate(kAnneeGestion, 9, 2);
        int idSeance = 0;
        // A fact has exactly one sanction, stored under the same number. The exclusions take the
        // numbers above the detentions.
        for (int f = 1; f <= faits + renvois; ++f) {
            const bool renvoi = f > faits;
            // 13 and 270 share no factor, so 270 facts in a row start on 270 different days. The
            // offset is at most 269, 29 May 2025, which puts the last planned day on 8 June; a
            // detention day outside the measured period would fail the row count.
            const TDateTime jour = debut + (f * 13) % 270;
            fait.bindValue(0, f);
            fait.bindValue(1, school.studentIds[(f * 7) % school.studentIds.size()]);
            fait.bindValue(2, GestionJour(jour));
            fait.bindValue(3, f % 9 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
            fait.exec();
            sanction.bindValue(0, f);
            sanction.bindValue(1, f);
            // The family is not stored here: the plain side finds it by joining this label to
            // TYPE_SANCTION, and the inner join drops a label that table does not hold.
            sanction.bindValue(2, renvoi ? QStringLiteral("Renvoi 1 Jour") : QStringLiteral("Retenue 2H"));
            // Three facts in four keep a null letter date, so both sides also read empty values.
            sanction.bindValue(3, f % 4 == 0 ? QVariant(GestionJour(jour + 1)) : QVariant());
            sanction.exec();
            for (int s = 0; s < 2; ++s) {
                seance.bindValue(0, ++idSeance);
                seance.bindValue(1, f);
                // The two days fall 3 and 10 days after the fact. Fact 1, on 15 September, is
                // planned for the 18th and the 25th.
                seance.bindValue(2, GestionJour(jour + 3 + 7 * s));
                // Only the first day of every third fact is carried out: 833 of the 5,000 days,
                // which would be missing from the count if carried-out days were left out.
                seance.bindValue(3, s == 0 && f % 3 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
                seance.exec();
            }
        }
        db->Commit();
        // The row count both sides must reach; exclusion days are not part of it.
        jours = faits * 2;
        // Fresh statistics let the planner see the rows just inserted, and without parallel
        // workers the timings depend less on the machine's spare cores.
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            db->Execute(QStringLiteral("ANALYZE"));
            db->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeGestion, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // Declared first, hence destroyed last: the school object goes before the data module.
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    int jours = 0;
};

TBenchEnvCache<GestionBenchEnv, TdmComposant> g_gestion;
// Raised on a wrong row count and read by main, which then returns 1 whatever the benchmark runner
// returned.
bool g_gestionFaux = false;

// Sorts its own copy. With an even number of rounds it takes the upper of the two middle values:
// the third of four.
double GestionMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The plain reads and texts; returns the rows.
int PlainGestion(TEcole *ecole, TDateTime debut, TDateTime fin)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    // Shared by both statements, so each binds start, end and family in that order. The end is
    // exclusive, which is why the day after `fin` is bound.
    const QString filtre = QStringLiteral(
        "FROM SANCTION_PLANIFICATION P JOIN SANCTION_DISCIPLINE S ON S.SANCTION_ID = P.SANCTION_ID "
        "JOIN FAIT_DISCIPLINE F ON F.FAIT_ID = S.FAIT_ID JOIN TYPE_SANCTION T ON T.LIBELLE = S.TYPE "
        "WHERE P.DATESANCTION >= ? AND P.DATESANCTION < ? AND T.FAMILLE = ?");
    QSqlQuery toutes(db->Connection());
    toutes.setForwardOnly(true);
    // The period and family only choose the facts; the outer query then returns all the days of
    // those facts, even outside the period, because a rank counts them all.
    toutes.prepare(
        QStringLiteral("SELECT S.FAIT_ID, P.DATESANCTION FROM SANCTION_PLANIFICATION P, "
                       "SANCTION_DISCIPLINE S WHERE S.SANCTION_ID = P.SANCTION_ID AND S.FAIT_ID IN "
                       "(SELECT DISTINCT F.FAIT_ID ") +
        filtre + QStringLiteral(") ORDER BY P.DATESANCTION, P.SANCTION_PLANIFICATION_ID"));
    toutes.bindValue(0, GestionJour(debut));
    toutes.bindValue(1, GestionJour(fin + 1));
    toutes.bindValue(2, QStringLiteral("Retenue"));
    if (!toutes.exec())
        throw Exception(toutes.lastError().text());
    // Days by fact, in date order, so a day's position in its list is its rank.
    QHash<int, QStringList> jours;
    while (toutes.next())
        jours[toutes.value(0).toInt()] << toutes.value(1).toString();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT F.ELEVE_ID, F.FAIT_ID, P.DATESANCTION, P.HEURE_DEBUT, P.HEURE_FIN, S.TYPE, "
                       "F.NOM_PROFESSEUR, S.DATECOURIER, F.AGRAVATION, P.REALISE ") +
        filtre + QStringLiteral(" ORDER BY P.DATESANCTION, F.ELEVE_ID, P.SANCTION_PLANIFICATION_ID"));
    q.bindValue(0, GestionJour(debut));
    q.bindValue(1, GestionJour(fin + 1));
    q.bindValue(2, QStringLiteral("Retenue"));
    if (!q.exec())
        throw Exception(q.lastError().text());
    int lignes = 0;
    qint64 somme = 0;
    while (q.next()) {
        TEleve *e = ecole->GetEleveById(q.value(0).toInt());
        // A row whose pupil the school does not know is neither counted nor given texts.
        if (!e)
            continue;
        ++lignes;
        const QStringList &j = jours[q.value(1).toInt()];
        // Both texts come from the same column, so they match exactly. For fact 1, 25 September is
        // at index 1 of 2 and is passed as rank 2 of 2.
        const QString texte = TexteSanctionGestion(q.value(5).toString(),
                                                   int(j.indexOf(q.value(2).toString())) + 1, int(j.size()));
        const QString nom = e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM;
        const QString classe = e->Classe ? e->Classe->GetLibelle() : QString();
        const TImplantation *site = e->Classe ? e->Classe->GetImplantation() : nullptr;
        // The sizes are summed only so that the texts are really used; the total has no meaning of
        // its own.
        somme += texte.size() + nom.size() + classe.size() + (site ? 1 : 0);
        somme += FormatDateShort2(GestionDate(q.value(2))).size();
        for (int i = 3; i < 10; ++i)
            somme += q.value(i).toString().size();
    }
    db->Commit();
    benchmark::DoNotOptimize(somme);
    return lignes;
}

void BM_GestionSanctions(benchmark::State &state)
{
    // Fetched before the loop, so seeding is in neither side's time.
    GestionBenchEnv &env = g_gestion.Get(int(state.range(0)));
    TDateTime debut, fin;
    PeriodeAnneeGestion(kAnneeGestion, debut, fin);
    std::vector<double> plain, ours;
    int lignesPlain = 0, lignesOurs = 0;
    // The sides alternate within a round, so a slow spell of the machine tends to weigh on both.
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        lignesPlain = PlainGestion(env.ecole.get(), debut, fin);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        const TListeGestionSanctions l =
            ChargeLignesSanctions(env.ecole.get(), QStringLiteral("Retenue"), debut, fin, true);
        lignesOurs = int(l.Lignes.size());
        benchmark::DoNotOptimize(l.Lignes.data());
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        // Only our time is reported as manual time, so it alone decides how many rounds the
        // library runs.
        state.SetIterationTime(ours.back());
    }
    // The seeded count is checked too, since two sides that agree could still both be wrong.
    if (lignesOurs != lignesPlain || lignesOurs != env.jours) {
        g_gestionFaux = true;
        state.SkipWithError("the manager's rows are not the year's planned detention days");
        return;
    }
    state.SetItemsProcessed(state.iterations() * lignesOurs);
    state.counters["ratio"] = GestionMediane(ours) / GestionMediane(plain);
    state.counters["plain_ms"] = GestionMediane(plain) * 1e3;
}

// The smaller school expects 500 rows and the larger 5,000, which shows how the cost grows.
BENCHMARK(BM_GestionSanctions)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GestionSanctions)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_gestion.Reset(); });
    return g_gestionFaux ? 1 : rc;
}
