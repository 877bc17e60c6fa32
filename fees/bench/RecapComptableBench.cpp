// The accounting recap of a whole school year on the demo school (one class
// per 25 pupils) with the demo fees and, per pupil, a cash payment, a bank
// transfer carrying its bank line, a transfer from the meal account, a
// reduction, a payment on no fee, for one pupil in five a refund; plus 2 %
// of lines booked to nobody and 1 % booked by last year's payments. Each
// round runs the plain side, then ours:
//
// - plain: with prepared statements of the driver in one transaction, the
//   rows the recap reads from the database (the year's payments of the
//   period, the other-year bank lines), each value taken out;
// - ours (the "Time" column): CalculeRecapComptable over the year's loaded
//   fees, payments and bank lines, as the window's refresh runs it.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within three times the plain side. Each run checks the
// grand total against the sum of the sections.
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/FeesSchema.h"
#include "fees/RecapComptable.h"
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

constexpr int kRecapYear = 2024;
constexpr int kRecapPupilsPerClass = 25;

void RecapBenchRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

QString RecapBenchJour(int i)
{
    // September to June of the year.
    const QDate d = QDate(kRecapYear, 9, 1).addDays(i % 300);
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

struct RecapBenchEnv
{
    explicit RecapBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kRecapPupilsPerClass, kRecapYear});
        frais = BuildDemoFrais(kRecapYear, school.studentIds);
        Write();
        CurrentUser.SessionOuverte = true;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kRecapYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        ecole->GetAllFrais();
        ecole->GetPaiementsEleves();
        extraits = std::make_unique<TExtraits>(kRecapYear);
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
            "ANNEE_SCOLAIRE3, FLG_REPORT_QUIO, REPORT_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, "
            "?, 0, 0, 0, 0)"));
        QSqlQuery l(db->Connection());
        l.prepare(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                                 "COMMUNICATION, NUM_CPT_DONNEUR, ANNEE_SCOLAIRE, NUM_COMPTE) "
                                 "VALUES (?, ?, ?, ?, '', '', ?, '')"));
        int id = 1, ligne = 1;
        auto ecrit = [&](int eleve, int fraisId, Currency montant, int type, bool remboursement, int extrait,
                         int moduleTransfert, int annee) {
            q.bindValue(0, id);
            q.bindValue(1, eleve);
            q.bindValue(2, montant.ToSqlText());
            q.bindValue(3, type);
            q.bindValue(4, RecapBenchJour(id));
            q.bindValue(5, fraisId);
            q.bindValue(6, annee);
            q.bindValue(7, remboursement ? 1 : 0);
            q.bindValue(8, extrait);
            q.bindValue(9, moduleTransfert);
            ++id;
            RecapBenchRun(q);
        };
        auto nouvelleLigne = [&](const QString &donneur, Currency montant) {
            l.bindValue(0, ligne);
            l.bindValue(1, donneur);
            l.bindValue(2, RecapBenchJour(ligne * 7));
            l.bindValue(3, montant.ToSqlText());
            l.bindValue(4, kRecapYear);
            RecapBenchRun(l);
            return ligne++;
        };
        for (int i = 0; i < school.studentIds.size(); ++i) {
            const int e = school.studentIds[i];
            const Currency virement = Currency::FromInt(60 + i % 40);
            ecrit(e, frais.simpleId, Currency::FromRaw(100000 + i % 7 * 2500), kPaiementFraisLiquide, false,
                  0, 0, kRecapYear);
            ecrit(e, frais.composeId, virement, kPaiementFraisVirement, false,
                  nouvelleLigne(QStringLiteral("Famille %1").arg(i), virement), 0, kRecapYear);
            ecrit(e, frais.simpleId, Currency::FromInt(7), kPaiementFraisTransfert, false, 0,
                  kTransfertVersFrais, kRecapYear);
            ecrit(e, frais.composeId, Currency::FromInt(5), kPaiementFraisReduction, false, 0, 0, kRecapYear);
            ecrit(e, 0, Currency::FromRaw(123456), kPaiementFraisLiquide, false, 0, 0, kRecapYear);
            if (i % 5 == 0)
                ecrit(e, frais.simpleId, Currency::FromInt(-3), kPaiementFraisLiquide, true, 0, 0,
                      kRecapYear);
            if (i % 50 == 0)
                nouvelleLigne(QStringLiteral("Inconnu %1").arg(i), Currency::FromInt(11));
            if (i % 100 == 0)
                ecrit(e, frais.simpleId, Currency::FromInt(13), kPaiementFraisVirement, false,
                      nouvelleLigne(QStringLiteral("Ancien %1").arg(i), Currency::FromInt(13)), 0,
                      kRecapYear - 1);
        }
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    TDemoFraisResult frais;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TExtraits> extraits;
};

struct RecapBenchShared
{
};

TBenchEnvCache<RecapBenchEnv, RecapBenchShared> g_recap;
bool g_recapFaux = false;

qint64 RecapPlain()
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT FRAIS_ID, ELEVE_ID, TYPE_PAIEMENT, MONTANT FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? "
        "AND DATE_PAIEMENT >= ? AND DATE_PAIEMENT < ? AND ELEVE_ID <> 0 "
        "AND COALESCE(FLG_REMBOURSEMENT, 0) <> 1 AND (TYPE_PAIEMENT = 0 OR TYPE_PAIEMENT = 1 OR "
        "(TYPE_PAIEMENT = 4 AND MODULE_TYPE_TRANSFERT <> 0)) ORDER BY FRAIS_PAIEMENT_ID"));
    q.bindValue(0, kRecapYear);
    q.bindValue(1, QStringLiteral("2024-09-01 00:00:00"));
    q.bindValue(2, QStringLiteral("2025-09-01 00:00:00"));
    RecapBenchRun(q);
    qint64 n = BareReadValues(q);
    q.prepare(QStringLiteral("SELECT EXTRAIT_ID, MONTANT FROM EXTRAITS WHERE EXTRAIT_ID IN "
                             "(SELECT EXTRAIT_ID FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE <> ?) "
                             "AND DATE_VIREMENT >= ? AND DATE_VIREMENT < ?"));
    q.bindValue(0, kRecapYear);
    q.bindValue(1, QStringLiteral("2024-09-01 00:00:00"));
    q.bindValue(2, QStringLiteral("2025-09-01 00:00:00"));
    RecapBenchRun(q);
    n += BareReadValues(q);
    db->Commit();
    return n;
}

void BM_RecapComptable(benchmark::State &state)
{
    RecapBenchEnv &env = g_recap.Get(int(state.range(0)));
    qint64 valeurs = 0;
    TRecapComptable recap;
    RunPlainBesideOurs(
        state, env.school.studentIds.size(), [&valeurs] { valeurs = RecapPlain(); },
        [&] {
            recap = CalculeRecapComptable(*env.ecole, *env.extraits, TDateTime::EncodeDate(kRecapYear, 9, 1),
                                          TDateTime::EncodeDate(kRecapYear + 1, 8, 31));
        });
    TTotauxRecap somme;
    for (const TSectionRecapLigne &s : recap.Sections)
        somme.Ajoute(s.Ligne.Totaux);
    const TSectionRecapLigne *inconnus = recap.Section(TSectionRecap::NonAttribue);
    if (valeurs == 0 || !inconnus ||
        inconnus->Ligne.Enfants.size() != (env.school.studentIds.size() + 49) / 50 ||
        recap.AutreAnnee == Currency() || somme.Total != recap.Totaux.Total) {
        g_recapFaux = true;
        state.SkipWithError("the recap's sections do not add up to its totals");
    }
}

BENCHMARK(BM_RecapComptable)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecapComptable)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_recap.Reset(); });
    return g_recapFaux ? 1 : rc;
}
