// What a card costs at the ordering terminal, from the code read to the main
// menu, among the pupils of the school, each with a month of reservations.
//
// BM_Identification/pupils: one round is a card for a third of the pupils,
// each timed alone, the plain side's reads for another pupil just before
// ours; between cards the terminal goes back to its scan page (untimed).
// - ours: TControleurTerminal::HandleScanKey (parameters and machine row
//   read again, the pupil found, organisation, catalogue, closed days, his
//   rows of the year, balance, menu, day buttons, order count, action log);
// - plain: prepared QSqlQuery reads of the same tables in one transaction:
//   PARAM, REPAS_MACHINE, the pupil by his card, INFO_ELEVE, REPAS_TYPE,
//   CONGES, the pupil's REPAS_ELEVE rows of the year and the balance sums.
// Counters: "median_ms" and "p99_ms" of our cards, "plain_median_ms" and
// "ratio" (our median / the plain median), and "params_median_ms", the
// parameters' reload alone (already within ours, timed apart once more). A
// card that does not reach the main menu reports an error instead of a
// figure and the run fails. SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Clock.h"
#include "kiosks/bench/ScanBench.h"
#include "kiosks/terminal/ControleurTerminal.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kIdentBenchAnnee = 2024;

int IdentBenchRows(QSqlQuery &q)
{
    int n = 0;
    const int colonnes = q.record().count();
    while (q.next()) {
        for (int c = 0; c < colonnes; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++n;
    }
    return n;
}

TTypeRepas *IdentBenchType(const char *libelle, int typeRepas, int typeSupplement, const char *montant)
{
    auto *t = new TTypeRepas;
    t->LIBELLE = QString::fromUtf8(libelle);
    t->TYPE_REPAS = std::uint8_t(typeRepas);
    t->TYPE_SUPPLEMENT = std::uint8_t(typeSupplement);
    t->MONTANT = Currency::FromString(QString::fromLatin1(montant));
    t->FLG_RESTO = t->FLG_EXTERNE = t->FLG_INTERNE = t->FLG_FACTURER = t->FLG_PERSONNEL = true;
    t->FLG_RESERVATION = true;
    return t;
}

struct IdentBenchEnv
{
    explicit IdentBenchEnv(int eleves) : ecole(eleves, kIdentBenchAnnee)
    {
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0, 0));
        // In the database: every card reads the parameters again.
        DataModule1->SetParameter(QStringLiteral("ANNEE"), QString::number(kIdentBenchAnnee));
        DataModule1->SetParameter(QStringLiteral("REPA_LIMIT"), QStringLiteral("-1000"));
        DataModule1->SetParameter(QStringLiteral("REPA_HEURE"), QStringLiteral("11:00:00"));
        DataModule1->SetParameter(QStringLiteral("REPAS_LMV"), QStringLiteral("0"));
        {
            TTypesRepas types;
            auto *repas = IdentBenchType("Repas chaud", kTypeRepasRepas, 0, "3.50");
            types.Add(repas);
            types.Add(IdentBenchType("Sandwich", kTypeRepasSandwich, 0, "2.80"));
            types.Add(IdentBenchType("Crudités", kTypeRepasSandwich, 1, "0.40"));
            types.Add(IdentBenchType("Jus", 3, 0, "1.20"));
            types.Save();
            typeId = repas->Id;
        }
        // A hot meal reserved every school day from 23 December to 22 January
        // for every pupil: the fortnight past and the coming one.
        InsereRepasJours(
            ecole.school.studentIds, QDate(2024, 12, 23), QDate(2025, 1, 22), typeId, kIdentBenchAnnee,
            QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, "
                           "REPAS_TYPE_ID, DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, "
                           "TYPE_REPAS_PRIS, FLG_RESERVATION, TYPE_RESERVATION, FLG_FACTURER, "
                           "ANNEE_SCOLAIRE) VALUES (?, ?, 0, ?, ?, '1899-12-30 12:00:00', 3.5, 0, 0, "
                           "1, 1, 0, ?)"));
        dossier = std::make_unique<QTemporaryDir>();
        QFile ini(dossier->path() + QStringLiteral("/ParametreRepas.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            throw Exception(ini.errorString());
        ini.write("ModeBorneCommande=0\r\nSecondeAffichageSolde=3\r\nSecondeTimeOut="
                  "30\r\nSecondeRefreshEcole=60\r\n");
        ini.close();
        borne = std::make_unique<TControleurTerminal>(dossier->path());
        borne->Ini().Poste = {QStringLiteral("00-AA-BB-CC-DD-EF"), QStringLiteral("borne"),
                              QStringLiteral("BORNE-BENCH"), QStringLiteral("1.0")};
        if (!borne->Start())
            throw Exception(borne->StartMessage());
        for (int id : std::as_const(ecole.school.studentIds)) {
            const TEleve *e = borne->Ecole()->GetEleveById(id);
            if (e && !e->FlgSortie && !e->MATRICULE.trimmed().isEmpty())
                codes << e->MATRICULE.trimmed();
        }
        cartes = std::min<int>(int(codes.size()) / 2, eleves / 3);
    }
    ~IdentBenchEnv()
    {
        borne.reset();
        Clock::Reset();
    }

    // The plain reads of one card; the pupil's row count.
    int CarteNue(const QString &code)
    {
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT * FROM PARAM"));
        KioskBenchExec(q);
        IdentBenchRows(q);
        q.prepare(QStringLiteral("SELECT * FROM REPAS_MACHINE ORDER BY REPAS_MACHINE_ID"));
        KioskBenchExec(q);
        IdentBenchRows(q);
        q.prepare(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE = ?"));
        q.addBindValue(code);
        KioskBenchExec(q);
        const int eleve = q.next() ? q.value(0).toInt() : 0;
        q.prepare(QStringLiteral("SELECT ORGANISME_ID FROM INFO_ELEVE WHERE ELEVE_ID = ?"));
        q.addBindValue(eleve);
        KioskBenchExec(q);
        IdentBenchRows(q);
        q.prepare(QStringLiteral("SELECT * FROM REPAS_TYPE ORDER BY TYPE_REPAS, TYPE_SUPPLEMENT"));
        KioskBenchExec(q);
        IdentBenchRows(q);
        q.prepare(QStringLiteral("SELECT * FROM CONGES WHERE DATE_DEBUT >= ? AND DATE_DEBUT <= ?"));
        q.addBindValue(QStringLiteral("2024-09-01 00:00:00"));
        q.addBindValue(QStringLiteral("2025-06-30 00:00:00"));
        KioskBenchExec(q);
        IdentBenchRows(q);
        q.prepare(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID = ? "
                                 "ORDER BY DATE_REPAS, REPAS_ELEVE_ID"));
        q.addBindValue(kIdentBenchAnnee);
        q.addBindValue(eleve);
        KioskBenchExec(q);
        const int lignes = IdentBenchRows(q);
        q.prepare(
            QStringLiteral("SELECT (SELECT SUM(MONTANT) FROM REPAS_PAIEMENT WHERE ELEVE_ID = ? AND "
                           "ANNEE_SCOLAIRE = ?), (SELECT SUM(COUT) FROM REPAS_ELEVE WHERE ELEVE_ID = ? AND "
                           "ANNEE_SCOLAIRE = ?)"));
        q.addBindValue(eleve);
        q.addBindValue(kIdentBenchAnnee);
        q.addBindValue(eleve);
        q.addBindValue(kIdentBenchAnnee);
        KioskBenchExec(q);
        IdentBenchRows(q);
        db.commit();
        return lignes;
    }

    TKioskBenchSchool ecole;
    int typeId = 0;
    int cartes = 0;
    std::unique_ptr<QTemporaryDir> dossier;
    std::unique_ptr<TControleurTerminal> borne;
    QStringList codes;
};

TBenchEnvCache<IdentBenchEnv, TdmComposant> g_ident;
bool g_identFaux = false;

void BM_Identification(benchmark::State &state)
{
    IdentBenchEnv &env = g_ident.Get(int(state.range(0)));
    TControleurTerminal &borne = *env.borne;
    std::vector<double> nos, nus, params;
    bool faux = false;
    for (auto _ : state) {
        double tour = 0;
        for (int i = 0; i < env.cartes; ++i) {
            QElapsedTimer t;
            t.start();
            const int lignesNues = env.CarteNue(env.codes[env.cartes + i]);
            nus.push_back(t.nsecsElapsed() / 1e9);
            t.restart();
            const TIssueIdentification issue = borne.HandleScanKey(Qt::Key_Return, env.codes[i]);
            const bool menu = borne.Page() == TPageTerminal::MenuPrincipal;
            nos.push_back(t.nsecsElapsed() / 1e9);
            tour += nos.back();
            // Every pupil holds the month: both sides read the same rows.
            const int lignes = borne.PersonMeals() ? borne.PersonMeals()->Count() : -1;
            faux =
                faux || issue != TIssueIdentification::Eleve || !menu || lignes != lignesNues || lignes == 0;
            borne.FinishClick();
            // The share of the parameters read again at every card, apart.
            t.restart();
            DataModule1->LoadParameters();
            params.push_back(t.nsecsElapsed() / 1e9);
        }
        state.SetIterationTime(tour);
    }
    ReportCardCounters(state, nos, nus);
    state.counters["params_median_ms"] = BenchMedian(params) * 1e3;
    if (faux) {
        g_identFaux = true;
        state.SkipWithError("a card did not reach the main menu with the pupil's month of reservations");
    }
}

BENCHMARK(BM_Identification)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Identification)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_ident.Reset(); });
    return g_identFaux ? 1 : rc;
}
