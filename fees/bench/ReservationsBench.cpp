// What memorising a bank file costs: n lines read from the file's bytes,
// matched against n stored lines (half of the year, half of the year before),
// the new ones saved and booked as fee top-ups (code 20000) of the demo
// pupils, beside a bare insert of the same rows (EXTRAITS and FRAIS_PAIEMENT,
// prepared statements of the driver, one transaction). Half of the file is
// already stored. The rows each round adds are deleted before the next,
// outside the timing.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within five times the plain side and grow linearly from
// 2,500 to 10,000 lines. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kReservYear = 2024;
bool g_reservFaux = false;

void ReservRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

TExtrait ReservLigne(int i, int annee, int eleveId)
{
    TExtrait l;
    l.DONNEUR_ORDRE = QStringLiteral("Famille %1").arg(i);
    l.DATE_VIREMENT = TDateTime::EncodeDate(annee, 9, 1) + (i % 300);
    l.MONTANT = Currency::FromRaw(100000 + (i % 37) * 2500);
    l.COMMUNICATION = GetCommunicationStructuree(20000, eleveId);
    l.NUM_CPT_DONNEUR = QStringLiteral("BE%1").arg(i, 14, 10, QLatin1Char('0'));
    l.NUM_COMPTE = QStringLiteral("BE00 ECOLE");
    return l;
}

struct ReservEnv
{
    explicit ReservEnv(int lines)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kReservYear});
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                                 "COMMUNICATION, NUM_CPT_DONNEUR, ANNEE_SCOLAIRE, NUM_COMPTE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        int id = 1;
        for (int i = 0; i < lines; ++i) {
            const int annee = i % 2 == 0 ? kReservYear : kReservYear - 1;
            const TExtrait l = ReservLigne(i, annee, Eleve(i));
            q.bindValue(0, id++);
            q.bindValue(1, l.DONNEUR_ORDRE);
            q.bindValue(2, l.DATE_VIREMENT.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            q.bindValue(3, l.MONTANT.ToSqlText());
            q.bindValue(4, l.COMMUNICATION);
            q.bindValue(5, l.NUM_CPT_DONNEUR);
            q.bindValue(6, annee);
            q.bindValue(7, l.NUM_COMPTE);
            ReservRun(q);
        }
        QSqlQuery c(db->Connection());
        c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = ? WHERE TABLE_NAME = 'EXTRAITS'"));
        c.bindValue(0, id + 10);
        ReservRun(c);
        db->Commit();
        // The file: every other line stored already (of Y or Y - 1), the
        // others new, one in the layout-1 form per line.
        for (int i = 0; i < lines; ++i) {
            const bool connue = i % 2 == 0;
            const int n = connue ? i / 2 * 2 + (i / 2 % 2) : lines + i;
            const int annee = connue && n % 2 == 1 ? kReservYear - 1 : kReservYear;
            const TExtrait l = ReservLigne(n, annee, Eleve(n));
            fichier << l;
            if (!connue)
                ++nouvelles;
        }
    }

    int Eleve(int i) const { return school.studentIds[i % 40]; }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QList<TExtrait> fichier;
    int nouvelles = 0;
};

std::unique_ptr<ReservEnv> g_reservEnv;
int g_reservSize = 0;

ReservEnv &ReservGet(int lines)
{
    if (g_reservSize != lines) {
        g_reservEnv.reset();
        g_reservEnv = std::make_unique<ReservEnv>(lines);
        g_reservSize = lines;
    }
    return *g_reservEnv;
}

// Takes out what a round added.
void ReservNettoie(int premierExtrait)
{
    TDatabase *db = DataModule1->DBItm;
    for (const char *sql :
         {"DELETE FROM FRAIS_PAIEMENT WHERE EXTRAIT_ID >= ?", "DELETE FROM EXTRAITS WHERE EXTRAIT_ID >= ?"}) {
        QSqlQuery q(db->Connection());
        q.prepare(QString::fromLatin1(sql));
        q.bindValue(0, premierExtrait);
        ReservRun(q);
    }
}

int ReservPlain(const ReservEnv &env, int premier)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery e(db->Connection());
    e.prepare(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                             "COMMUNICATION, NUM_CPT_DONNEUR, ANNEE_SCOLAIRE, NUM_COMPTE) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery p(db->Connection());
    p.prepare(QStringLiteral(
        "INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, DATE_PAIEMENT, "
        "TYPE_PAIEMENT, FRAIS_ID, EXTRAIT_ID, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, 1, 0, ?, ?)"));
    int id = premier, n = 0;
    for (int i = 1; i < env.fichier.size(); i += 2) {
        const TExtrait &l = env.fichier[i];
        const QString date = l.DATE_VIREMENT.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        e.bindValue(0, id);
        e.bindValue(1, l.DONNEUR_ORDRE);
        e.bindValue(2, date);
        e.bindValue(3, l.MONTANT.ToSqlText());
        e.bindValue(4, l.COMMUNICATION);
        e.bindValue(5, l.NUM_CPT_DONNEUR);
        e.bindValue(6, kReservYear);
        e.bindValue(7, l.NUM_COMPTE);
        ReservRun(e);
        p.bindValue(0, id);
        p.bindValue(1, env.Eleve(env.fichier.size() + i));
        p.bindValue(2, l.MONTANT.ToSqlText());
        p.bindValue(3, date);
        p.bindValue(4, id);
        p.bindValue(5, kReservYear);
        ReservRun(p);
        ++id;
        ++n;
    }
    db->Commit();
    return n;
}

int ReservOurs(const ReservEnv &env)
{
    TEcole annee(QStringLiteral("0"), kReservYear, QString(), false, TDateTime(), std::nullopt, false);
    TEcole precedente(QStringLiteral("0"), kReservYear - 1, QString(), false, TDateTime(), std::nullopt,
                      false);
    TExtraits lignes(kReservYear);
    QList<TLigneImport> liste;
    for (const TExtrait &l : env.fichier) {
        if (lignes.FindSame(l) || lignes.FindSameInPreviousYear(l))
            continue;
        TLigneImport ligne;
        ligne.Movement = lignes.Add(new TExtrait(l));
        liste << ligne;
    }
    const TResultatMemorisation m = SaveAndBookMovements({&annee, &precedente, nullptr, &lignes}, liste);
    return m.Reservation.Comptabilises;
}

int ReservMaxExtrait()
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("select max(EXTRAIT_ID) from EXTRAITS"));
    q.Open();
    return q.Fields(0).AsInteger();
}

void BM_MemoriseFichier(benchmark::State &state)
{
    ReservEnv &env = ReservGet(int(state.range(0)));
    GlobalParams.FLG_LIMITA = false;
    CurrentUser.SessionOuverte = false;
    std::vector<double> ourTimes, plainTimes;
    int plain = 0, ours = 0;
    for (auto _ : state) {
        const int premier = ReservMaxExtrait() + 1;
        QElapsedTimer t;
        t.start();
        plain = ReservPlain(env, premier + 1000000);
        plainTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        ReservNettoie(premier);
        t.restart();
        ours = ReservOurs(env);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        ourTimes.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        ReservNettoie(premier);
    }
    state.counters["plain_ms"] = BenchMedian(plainTimes);
    state.counters["ratio"] = BenchMedian(ourTimes) / std::max(BenchMedian(plainTimes), 1e-9);
    state.SetItemsProcessed(int64_t(state.iterations()) * env.fichier.size());
    if (plain != env.nouvelles || ours != env.nouvelles) {
        g_reservFaux = true;
        state.SkipWithError("a side did not book every new line");
    }
}

BENCHMARK(BM_MemoriseFichier)->Arg(2500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemoriseFichier)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_reservEnv.reset(); });
    return g_reservFaux ? 1 : rc;
}
