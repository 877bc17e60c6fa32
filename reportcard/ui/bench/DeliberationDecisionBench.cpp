// The cost of showing 200 pupils one after the other in "Délibérations",
// with the year-end decision panels (run-time decision buttons from the
// attestation catalogue, the fixed row, the stored decision), against
// reading the same rows with bare QSqlQuery.
//
// BM_ParcoursDeliberation/n, round after round:
// - plain: in one transaction, the year's cards, their periods and lines
//   (three selects), the study rows with their decisions, class and grid,
//   the class subjects with their labels and the attestation catalogue,
//   values converted by hand;
// - ours (the "Time" column): per pupil, the selection message (6024) to the
//   deliberation window.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// the same walk in the ordinary window's "Aperçu Annuel" is timed apart
// ("annuel_ms", "ratio_annuel" = ours / annual): the deliberation should
// cost at most 1.5 times the annual view.
// Measured (17 Dec, load 4-5 on 8 shared cores, medians of 5): SQLite 7.4
// (ours 57.5 ms, plain 7.2 ms; ratio_annuel 1.30), PostgreSQL 4.0 (ours
// 157 ms, plain 36 ms; ratio_annuel 1.42). Against the annual view the
// 1.5x aim holds; against the floor the walk pays the same per-pupil card
// loads as the annual view (see bulletin_eleve_bench) and the panels.
// Again on 17 Dec (load 2-3, medians of 5): SQLite 7.18 (ratio_annuel
// 1.27), PostgreSQL 4.11 (ratio_annuel 1.17); the cause is the annual
// view's, the card read at each selection.
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/bench/PlainCardWindowReads.h"
#include "shell/WindowMessages.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTabBar>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kAnneeDeliberation = 2024;

struct DeliberationBenchShared
{
    DeliberationBenchShared()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
    }
    std::unique_ptr<TestDataModule> module;
};

// A catalogue for the first two years (five decisions each, one of them in
// September only) so that the attestation panel builds its buttons.
void CatalogueDeliberation()
{
    ExecSql(QStringLiteral("DELETE FROM ATTESTATIONS"));
    int id = 0;
    for (const char *code : {"1G", "2G"})
        for (int decision : {1, 2, 4, 8, 24}) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral(
                "INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, LIBELLE_COURT, "
                "NUMERO_ANNEXE, REMARQUES, OBSOLETE, OPTIONS_TYPE, SESSION, AGE_MIN, AGE_MAX, "
                "TYPE_CERTIFICAT) "
                "VALUES (:iId, :sCode, :iRes, :sCourt, :sAnnexe, '', '0', 0, :iSession, 0, 0, 0)"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(++id);
            q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(code));
            q.ParamByName(QStringLiteral("iRes")).SetAsInteger(decision);
            q.ParamByName(QStringLiteral("sCourt"))
                .SetAsString(QStringLiteral("Attestation fictive %1").arg(id));
            q.ParamByName(QStringLiteral("sAnnexe")).SetAsString(QString::number(id));
            q.ParamByName(QStringLiteral("iSession")).SetAsInteger(decision == 24 ? 2 : 0);
            q.ExecSQL();
        }
}

struct DeliberationBenchEnv
{
    explicit DeliberationBenchEnv(int eleves)
    {
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE"));
        school = BuildSchoolFixture({eleves, 15, kAnneeDeliberation});
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        CatalogueDeliberation();
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = kAnneeDeliberation;
        GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeDeliberation, QString(), false,
                                         TDateTime(), std::nullopt, false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id))
                pupils.push_back(e);
        // Some pupils with a stored decision, as in a council under way.
        for (size_t i = 0; i < pupils.size(); i += 3) {
            if (school.leftIds.contains(pupils[i]->ELEVE_ID))
                continue;
            TRestriction vide[5];
            pupils[i]->SetResultat(1, i % 2 ? 1 : 4, vide, vide, 0, 0, true, QString(), QString());
        }
        annuel = std::make_unique<TFrmBulletinEleve>();
        annuel->resize(1200, 800);
        annuel->show();
        annuel->InitBulletin(ecole.get(), false, 0, nullptr, -1, nullptr, false);
        annuel->TabVue->setCurrentIndex(TFrmBulletinEleve::OngletAnnuel);
        deliberation = std::make_unique<TFrmBulletinEleve>();
        deliberation->resize(1200, 800);
        deliberation->show();
        deliberation->InitBulletin(ecole.get(), true, 1, nullptr, -1, nullptr, false);
    }
    ~DeliberationBenchEnv()
    {
        deliberation.reset();
        annuel.reset();
        ecole.reset();
    }

    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::vector<TEleve *> pupils;
    std::unique_ptr<TFrmBulletinEleve> annuel;
    std::unique_ptr<TFrmBulletinEleve> deliberation;
};

TBenchEnvCache<DeliberationBenchEnv, DeliberationBenchShared> g_deliberation;

// Walks the pupils in a window; the cards shown, and the decision buttons seen.
int Parcourt(TFrmBulletinEleve &f, const std::vector<TEleve *> &pupils, int *boutons)
{
    int cartes = 0;
    for (TEleve *e : pupils) {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(e),
                         TWindowMessage::FromPointer(e->Classe));
        QCoreApplication::sendEvent(&f, &m);
        cartes += f.BulletinAffiche != nullptr && f.grdBulletin->rowCount() > 1;
        if (boutons)
            *boutons += int(f.BoutonsDecision().size());
    }
    // The last pupil's cards go too, as the next round starts afresh.
    TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0, 0);
    QCoreApplication::sendEvent(&f, &aucun);
    return cartes;
}

void BM_ParcoursDeliberation(benchmark::State &state)
{
    DeliberationBenchEnv &env = g_deliberation.Get(int(state.range(0)));
    TPlainCardWindowReader plain(DataModule1->DBItm->Connection(), true);
    std::vector<double> ours, bare, annual;
    int cartesAnnuel = 0, cartesDeliberation = 0, boutons = 0;
    size_t cartesBrutes = 0, catalogue = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const PlainCardWindowRows rows = plain.Read(kAnneeDeliberation);
        bare.push_back(double(t.nsecsElapsed()) / 1e9);
        cartesBrutes = rows.cards.size();
        catalogue = size_t(rows.catalogue.size());
        boutons = 0;
        t.restart();
        cartesDeliberation = Parcourt(*env.deliberation, env.pupils, &boutons);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
        t.restart();
        cartesAnnuel = Parcourt(*env.annuel, env.pupils, nullptr);
        annual.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(bare);
    state.counters["plain_ms"] = BenchMedian(bare) * 1e3;
    state.counters["ratio_annuel"] = BenchMedian(ours) / BenchMedian(annual);
    state.counters["annuel_ms"] = BenchMedian(annual) * 1e3;
    const int attendu = int(env.pupils.size());
    if (cartesAnnuel != attendu || cartesDeliberation != attendu)
        state.SkipWithError("a window did not show every pupil's card");
    else if (cartesBrutes != size_t(attendu) || catalogue == 0)
        state.SkipWithError("the plain side does not read the shown cards and the catalogue");
    else if (boutons == 0)
        state.SkipWithError("no decision button was built");
}

BENCHMARK(BM_ParcoursDeliberation)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_deliberation.Reset(); });
}
