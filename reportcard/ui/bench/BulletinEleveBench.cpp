// The cost of showing the report cards of 200 pupils one after the other in
// the window's "Aperçu Annuel", as a user walking the pupil tree does,
// against reading the same rows with bare QSqlQuery.
//
// BM_ParcoursAnnuel/n, round after round:
// - plain: in one transaction, the year's cards, their periods and lines
//   (three selects), the study rows with class and grid and the class
//   subjects with their labels, values converted by hand;
// - ours (the "Time" column): per pupil, the selection message (6024) to the
//   window in "Aperçu Annuel": the card loaded, the grid built and filled,
//   the header, results and comments view shown, the previous pupil's cards
//   released.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The model's load alone (TEleve::GetBulletin with its periods and lines)
// is timed apart: "model_ms", "ratio_model" (ours / model). Showing should
// cost at most twice the bare reads.
// Measured (17 Dec, load 4-5 on 8 shared cores, medians of 5): SQLite 5.7
// (window 36.9 ms, plain 6.4 ms, model 24.8 ms), PostgreSQL 3.4 (window
// 113 ms, plain 33 ms, model 88 ms): the 2x aim is missed against the floor.
// The model's own load is already 3.9x (SQLite) the bare reads: it reads
// pupil by pupil, three statements a card, where the floor reads the
// year's 200 cards in three; the window adds a third on top (the grid and
// the annual totals). Again on 17 Dec (load 2-3, medians of 5): SQLite 5.60
// (ratio_model 1.48), PostgreSQL 3.64 (ratio_model 1.40). The window reads
// the selected pupil's card when he is selected and releases the previous
// one, so that a card another workstation changed is shown fresh; reading
// the class ahead would keep the class's cards stale while the user walks.
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/bench/PlainCardWindowReads.h"
#include "shell/WindowMessages.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kAnneeBench = 2024;

struct BulletinBenchShared
{
    BulletinBenchShared()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        // The certificate settings the window reads with every pupil.
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
    }
    std::unique_ptr<TestDataModule> module;
};

struct BulletinBenchEnv
{
    explicit BulletinBenchEnv(int eleves)
    {
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE"));
        ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE"));
        school = BuildSchoolFixture({eleves, 15, kAnneeBench});
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = kAnneeBench;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeBench, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id))
                pupils.push_back(e);
        fenetre = std::make_unique<TFrmBulletinEleve>();
        fenetre->resize(1200, 800);
        fenetre->show();
        fenetre->InitBulletin(ecole.get(), false, 0, nullptr, -1, nullptr, false);
        fenetre->TabVue->setCurrentIndex(TFrmBulletinEleve::OngletAnnuel);
    }
    ~BulletinBenchEnv()
    {
        fenetre.reset();
        ecole.reset();
    }

    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::vector<TEleve *> pupils;
    std::unique_ptr<TFrmBulletinEleve> fenetre;
};

TBenchEnvCache<BulletinBenchEnv, BulletinBenchShared> g_bulletins;

// The lines the model reads for all the pupils.
int ChargeParLeModele(const std::vector<TEleve *> &pupils)
{
    int lignes = 0;
    for (TEleve *e : pupils) {
        TBulletinEleve *b = e->GetBulletin();
        TBulletinElevePeriodes *periodes = b->GetPeriodes();
        for (int p = 0; p < periodes->Count(); ++p)
            lignes += periodes->GetItem(p)->GetMatieres()->Count();
        e->ReleaseBulletins();
    }
    return lignes;
}

void BM_ParcoursAnnuel(benchmark::State &state)
{
    BulletinBenchEnv &env = g_bulletins.Get(int(state.range(0)));
    TFrmBulletinEleve &f = *env.fenetre;
    TPlainCardWindowReader plain(DataModule1->DBItm->Connection(), false);
    std::vector<double> ours, bare, model;
    int lignesModele = 0;
    size_t lignesBrutes = 0;
    int cartesAffichees = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const PlainCardWindowRows rows = plain.Read(kAnneeBench);
        bare.push_back(double(t.nsecsElapsed()) / 1e9);
        lignesBrutes = 0;
        for (const PlainCard &c : rows.cards)
            lignesBrutes += c.lines.size();
        cartesAffichees = 0;
        t.restart();
        for (TEleve *e : env.pupils) {
            TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(e),
                             TWindowMessage::FromPointer(e->Classe));
            QCoreApplication::sendEvent(&f, &m);
            cartesAffichees += f.BulletinAffiche != nullptr && f.grdBulletin->rowCount() > 1;
        }
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
        // The last pupil's cards go too, as the next round starts afresh.
        TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0, 0);
        QCoreApplication::sendEvent(&f, &aucun);
        t.restart();
        lignesModele = ChargeParLeModele(env.pupils);
        model.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(bare);
    state.counters["plain_ms"] = BenchMedian(bare) * 1e3;
    state.counters["model_ms"] = BenchMedian(model) * 1e3;
    state.counters["ratio_model"] = BenchMedian(ours) / BenchMedian(model);
    if (lignesModele == 0 || size_t(lignesModele) != lignesBrutes)
        state.SkipWithError("the plain side does not read the lines the model reads");
    else if (cartesAffichees != int(env.pupils.size()))
        state.SkipWithError("the window did not show every pupil's card");
}

BENCHMARK(BM_ParcoursAnnuel)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_bulletins.Reset(); });
}
