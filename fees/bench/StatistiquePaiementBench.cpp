// The payment statistics' per-fee view and eleven totals on the demo school
// (one class per 25 pupils) with the demo fees and, per pupil, a cash
// payment, a bank transfer, a reduction, an online payment on no fee, a
// refund for one pupil in five and a reminder row for one pupil in three.
// The school year and its fees are loaded once; each round runs the plain
// side, then ours:
//
// - plain: with prepared statements of the driver in one transaction, the
//   rows the view reads afresh (FRAIS_ELEVE, FRAIS_ITEM_ELEVE,
//   FRAIS_PAIEMENT of the year and the active FRAIS_RAPPEL), each value
//   taken out;
// - ours (the "Time" column): the year's fee rows, items and movements
//   dropped and read again, the reminders read, the per-fee view built and
//   the totals computed.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within three times the plain side. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/FeesSchema.h"
#include "fees/StatistiquePaiement.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BareRead.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeSb = 2024;
constexpr int kElevesParClasseSb = 25;

void StatBenchRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct StatBenchEnv
{
    explicit StatBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / kElevesParClasseSb, kAnneeSb});
        frais = BuildDemoFrais(kAnneeSb, school.studentIds);
        Write();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeSb, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ecole->GetAllFrais();
        ecole->GetFraisItems();
    }

    void Write()
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral(
            "INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
            "DATE_PAIEMENT, FRAIS_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, EXTRAIT_ID, "
            "PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT, ANNEE_SCOLAIRE2, "
            "ANNEE_SCOLAIRE3, FLG_REPORT_QUIO, REPORT_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, "
            "0, 0, 0, 0, 0)"));
        int id = 1;
        auto ecrit = [&](int eleve, int fraisId, Currency montant, int type, bool remboursement) {
            q.bindValue(0, id++);
            q.bindValue(1, eleve);
            q.bindValue(2, montant.ToSqlText());
            q.bindValue(3, type);
            q.bindValue(4, QStringLiteral("2024-10-%1 00:00:00").arg(1 + id % 28, 2, 10, QLatin1Char('0')));
            q.bindValue(5, fraisId);
            q.bindValue(6, kAnneeSb);
            q.bindValue(7, remboursement ? 1 : 0);
            StatBenchRun(q);
        };
        for (int i = 0; i < school.studentIds.size(); ++i) {
            const int e = school.studentIds[i];
            ecrit(e, frais.simpleId, Currency::FromRaw(100000 + i % 7 * 2500), kPaiementFraisLiquide, false);
            ecrit(e, frais.composeId, Currency::FromInt(60 + i % 40), kPaiementFraisVirement, false);
            ecrit(e, frais.composeId, Currency::FromInt(5), kPaiementFraisReduction, false);
            ecrit(e, 0, Currency::FromRaw(123456), kPaiementFraisEnLigne, false);
            if (i % 5 == 0)
                ecrit(e, frais.simpleId, Currency::FromInt(-3), kPaiementFraisLiquide, true);
        }
        QSqlQuery r(db->Connection());
        r.prepare(QStringLiteral(
            "INSERT INTO FRAIS_RAPPEL (FRAIS_RAPPEL_ID, FRAIS_ID, ELEVE_ID, DATE_RAPPEL, "
            "TYPE_RAPPEL, USER_ID, FLG_OBSOLETE, USER_ID_SUPP) VALUES (?, ?, ?, ?, 1, 0, 0, 0)"));
        for (int i = 0; i < school.studentIds.size(); i += 3) {
            r.bindValue(0, i + 1);
            r.bindValue(1, frais.composeId);
            r.bindValue(2, school.studentIds[i]);
            r.bindValue(3, QStringLiteral("2024-11-15 00:00:00"));
            StatBenchRun(r);
            ++rappels;
        }
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    TDemoFraisResult frais;
    std::unique_ptr<TEcole> ecole;
    int rappels = 0;
};

struct StatBenchShared
{
};

TBenchEnvCache<StatBenchEnv, StatBenchShared> g_stat;
bool g_statFaux = false;

qint64 StatPlain()
{
    TDatabase *db = DataModule1->DBItm;
    const QString annee = QStringLiteral("SELECT FRAIS_ID FROM FRAIS WHERE ANNEE_SCOLAIRE = ? OR "
                                         "ANNEE_SCOLAIRE2 = ? OR ANNEE_SCOLAIRE3 = ?");
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    auto lit = [&](const QString &sql, QList<int> valeurs) {
        q.prepare(sql);
        for (int i = 0; i < valeurs.size(); ++i)
            q.bindValue(i, valeurs[i]);
        StatBenchRun(q);
        return BareReadValues(q);
    };
    const QList<int> trois{kAnneeSb, kAnneeSb, kAnneeSb};
    qint64 n = lit(QStringLiteral("SELECT * FROM FRAIS_ELEVE WHERE FRAIS_ID IN (") + annee +
                       QStringLiteral(") ORDER BY FRAIS_ELEVE_ID"),
                   trois);
    n +=
        lit(QStringLiteral("SELECT * FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID IN (SELECT FRAIS_ITEM_ID FROM "
                           "FRAIS_ITEM WHERE FRAIS_PARENT_ID IN (") +
                annee + QStringLiteral(")) ORDER BY FRAIS_ITEM_ELEVE_ID"),
            trois);
    n += lit(QStringLiteral("SELECT * FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? OR ANNEE_SCOLAIRE2 = ? OR "
                            "ANNEE_SCOLAIRE3 = ? OR ANNEE_SCOLAIRE2 = ? OR ANNEE_SCOLAIRE3 = ? ORDER BY "
                            "FRAIS_PAIEMENT_ID"),
             {kAnneeSb, kAnneeSb, kAnneeSb, kAnneeSb + 1, kAnneeSb + 2});
    n += lit(QStringLiteral("SELECT * FROM FRAIS_RAPPEL WHERE COALESCE(FLG_OBSOLETE, 0) <> 1 ORDER BY "
                            "DATE_RAPPEL, FRAIS_RAPPEL_ID"),
             {});
    db->Commit();
    return n;
}

void BM_StatistiqueParFrais(benchmark::State &state)
{
    StatBenchEnv &env = g_stat.Get(int(state.range(0)));
    TEcole &ecole = *env.ecole;
    qint64 valeurs = 0;
    TStatistiquePaiement vue;
    TTotauxStatistique totaux;
    RunPlainBesideOurs(
        state, env.school.studentIds.size(), [&valeurs] { valeurs = StatPlain(); },
        [&] {
            vue = TStatistiquePaiement();
            ecole.ReleasePaiementsFrais();
            ecole.ReleaseFraisItemsEleves();
            TRappelsAnnee rappels;
            vue = ConstruitVueStatistique(ecole, TVueStatistique::Frais, rappels);
            totaux = CalculeTotaux(ecole);
        });
    // The view lists pupils and the totals add up.
    int lignes = 0;
    for (const auto &r : vue.Racines)
        lignes += static_cast<int>(r->Enfants.size());
    if (valeurs == 0 || lignes == 0 || totaux.Valeurs[8] != totaux.Valeurs[0] - totaux.Valeurs[3]) {
        g_statFaux = true;
        state.SkipWithError("the view or the totals came out empty or wrong");
        return;
    }
    state.counters["rows"] = lignes;
}

BENCHMARK(BM_StatistiqueParFrais)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatistiqueParFrais)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_stat.Reset(); });
    return g_statFaux ? 1 : rc;
}
