// What preparing the meal balances window costs on the demo school (one
// class per 25 pupils): every present pupil ate each weekday of September
// and paid once (about half of them owe), one in three ate again two days
// ago; nobody was reminded by SMS.
//
// BM_StatistiqueRepas/pupils: each round runs the plain side, then ours.
// - plain: the year's balance query alone: the sums per person of the
//   year's payments and meals (with the outside body's parts), by prepared
//   statements of the driver in one transaction, kept per person;
// - ours (the "Time" column): the window's data as it is shown: the year's
//   balances, then the five lists (the week's eaters under the threshold,
//   every pupil, every staff member, the billed pupils, the non-zero
//   balances in their groups) and the totals.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within twice the plain side. The check compares the list
// "Tous les élèves" with the pupils the data put under the threshold and
// reports an error instead of a figure when they differ; the run then
// fails. The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/FeesSchema.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "meals/SoldesStatistiqueRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kSrbYear = 2024;
constexpr int kSrbPupilsPerClass = 25;

struct StatistiqueRepasBenchEnv
{
    explicit StatistiqueRepasBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterFeesSchema();
        RegisterMealsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kSrbPupilsPerClass, kSrbYear});
        GlobalParams.FLG_TARIF = false;
        GlobalParams.ANNEE = kSrbYear;
        TTypesRepas types;
        auto *t = new TTypeRepas;
        t->LIBELLE = QStringLiteral("Repas chaud");
        t->TYPE_REPAS = kTypeRepasRepas;
        t->MONTANT = Currency::FromString(QStringLiteral("3.10"));
        types.Add(t);
        types.Save();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kSrbYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
        QList<TEleve *> present;
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie)
                present << e;
        Write(present, t->Id);
    }
    ~StatistiqueRepasBenchEnv() { ecole.reset(); }

    void Write(const QList<TEleve *> &present, int typeId)
    {
        QList<QDate> days;
        for (QDate d(kSrbYear, 9, 2); d.month() == 9; d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                days << d;
        const QString recent =
            DataModule1->GetServerDateTime().ToDateTime().date().addDays(-2).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery repas(db->Connection()), paiement(db->Connection());
        repas.prepare(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                                     "PERSONNEL_ID, COUT, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, 0, ?, 1, ?)"));
        paiement.prepare(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, "
                                        "MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) "
                                        "VALUES (?, ?, 0, ?, 1, ?, ?)"));
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        int repasId = 1;
        const Currency cout = Currency::FromString(QStringLiteral("3.10"));
        for (int i = 0; i < present.size(); ++i) {
            const int id = present[i]->ELEVE_ID;
            const Currency paye = Currency::FromInt(40 + i % 50);
            QStringList jours;
            for (const QDate &d : days)
                jours << d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
            if (i % 3 == 0)
                jours << recent;
            for (const QString &jour : jours) {
                repas.bindValue(0, repasId++);
                repas.bindValue(1, jour);
                repas.bindValue(2, typeId);
                repas.bindValue(3, id);
                repas.bindValue(4, cout.ToSqlText());
                repas.bindValue(5, kSrbYear);
                run(repas);
            }
            paiement.bindValue(0, i + 1);
            paiement.bindValue(1, id);
            paiement.bindValue(2, paye.ToSqlText());
            paiement.bindValue(3, QStringLiteral("2024-08-30 09:00:00"));
            paiement.bindValue(4, kSrbYear);
            run(paiement);
            const Currency solde = paye - cout * int(jours.size());
            if (solde < Currency() && !present[i]->HasOrganisme() && !present[i]->FlgInterne)
                sousSeuil.insert(id);
        }
        db->Commit();
        // As a school's server does by itself a moment after the rows came.
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            db->Execute(QStringLiteral("ANALYZE"));
            db->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        }
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QSet<int> sousSeuil; // the pupils "Tous les élèves" lists at a threshold of 0
};

TBenchEnvCache<StatistiqueRepasBenchEnv, TdmComposant> g_srbEnv;

bool g_srbResultatFaux = false;

double SrbMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

qint64 SrbMontant(const QVariant &v)
{
    return v.isNull() ? 0 : Currency::FromVariant(v).Raw();
}

void SrbExec(QSqlQuery &q, const QString &sql)
{
    q.setForwardOnly(true);
    q.prepare(sql);
    q.bindValue(0, kSrbYear);
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The plain balance query: per person, the year's payments and meals with
// the outside body's parts, summed by the server.
struct TSrbSolde
{
    qint64 paye = 0, payeOrganisme = 0, consomme = 0, consommeOrganisme = 0;
};

QHash<qint64, TSrbSolde> SrbPlainSoldes()
{
    QHash<qint64, TSrbSolde> r;
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    auto cle = [&q] { return (qint64(q.value(0).toInt()) << 32) | qint64(q.value(1).toInt()); };
    SrbExec(q, QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(MONTANT), SUM(CASE WHEN FLG_CPAS = 1 THEN MONTANT "
                              "END) FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? GROUP BY ELEVE_ID, PERSONNEL_ID"));
    while (q.next()) {
        TSrbSolde &s = r[cle()];
        s.paye += SrbMontant(q.value(2));
        s.payeOrganisme += SrbMontant(q.value(3));
    }
    SrbExec(q, QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(COUT), SUM(CASE WHEN FLG_FACTURER = 1 AND "
                              "REPAS_TYPE_ID IN (SELECT REPAS_TYPE_ID FROM REPAS_TYPE WHERE FLG_CPAS = 1) THEN COUT "
                              "END) FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? GROUP BY ELEVE_ID, PERSONNEL_ID"));
    while (q.next()) {
        TSrbSolde &s = r[cle()];
        s.consomme += SrbMontant(q.value(2));
        s.consommeOrganisme += SrbMontant(q.value(3));
    }
    db->Commit();
    return r;
}

void BM_StatistiqueRepas(benchmark::State &state)
{
    StatistiqueRepasBenchEnv &env = g_srbEnv.Get(int(state.range(0)));
    TFiltreSoldesRepas filtre; // a threshold of 0, both toggles down
    QHash<qint64, TSrbSolde> plain;
    TDonneesSoldesRepas donnees;
    std::vector<double> tempsPlain, tempsOurs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plain = SrbPlainSoldes();
        tempsPlain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        donnees = PrepareSoldesRepas(*env.ecole, filtre);
        tempsOurs.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(tempsOurs.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = SrbMediane(tempsOurs) / SrbMediane(tempsPlain);
    state.counters["plain_ms"] = SrbMediane(tempsPlain) * 1e3;
    QSet<int> listes;
    for (const TLigneSoldeRepas &l : donnees.TousEleves)
        if (l.Eleve)
            listes.insert(l.Eleve->ELEVE_ID);
    if (plain.isEmpty() || listes != env.sousSeuil || donnees.SeptJours.isEmpty() || donnees.Globaux.isEmpty()) {
        g_srbResultatFaux = true;
        state.SkipWithError("the lists are not the ones the data give");
    }
}

BENCHMARK(BM_StatistiqueRepas)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatistiqueRepas)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_srbEnv.Reset(); });
    return g_srbResultatFaux ? 1 : rc;
}
