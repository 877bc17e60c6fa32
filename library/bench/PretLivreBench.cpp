// 1,000 copies (10 books of 100) scanned at the lending desk, 10 a pupil for
// 100 pupils of a school of 300, each scan its own commit as at the desk.
//
// BM_ScansSortie: each round runs the plain side, then ours, the loans of
// the round removed between them (untimed).
// - plain: prepared statements, per loan: the copy's book by its number, the
//   open loans of the copy, then in a transaction the counter's next value
//   and the loan's row, committed;
// - ours (the "Time" column): per loan the desk's path: the book of the
//   number (TBibliotheque::FindByNumeroSerie), its copy, then
//   PreteExemplaire (the rights, the pupil's open loans read on his first
//   scan, the refusal checks, the loan saved in its transaction).
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Within 5 times. Wrong rows report an error instead of a figure and the run
// fails. SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.
//
// Findings (medians of 5 repetitions, shared machine): SQLite 572 ms beside
// 477 (ratio 1.18), PostgreSQL 1,340 ms beside 1,262 (1.05). A scan is
// bound by its commit on both sides; the desk adds the pupil's open loans
// read at his first scan and the rights check.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "library/Class_Bibliotheque.h"
#include "library/LibrarySchema.h"
#include "library/PretLivre.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneePretBench = 2024;
constexpr int kLivresPretBench = 10;
constexpr int kElevesPretBench = 100;

struct PretBenchScan
{
    QString numero;
    int eleve = 0;
};

struct PretBenchEnv
{
    explicit PretBenchEnv(int scans)
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterFeesSchema();
        RegisterLibrarySchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({300, 0, kAnneePretBench});
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 10, 0, 0));
        CurrentUser = UtilisateurTousDroits();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneePretBench, QString(), false, TDateTime(),
                                         std::nullopt, false);
        bib = std::make_unique<TBibliotheque>();
        for (int i = 0; i < kLivresPretBench; ++i) {
            auto *l = new TLivre;
            l->Titre = QStringLiteral("Livre %1").arg(i + 1);
            bib->Add(l);
            l->SetNombreExemplaires(scans / kLivresPretBench);
        }
        if (!bib->Save())
            throw Exception(QStringLiteral("books not saved"));
        for (int i = 0; i < bib->Count(); ++i)
            bib->GetItem(i)->GetExemplaires(); // read once, as the desk keeps them
        QList<int> eleves;
        for (int id : school.studentIds)
            if (ecole->GetEleveById(id) && eleves.size() < kElevesPretBench)
                eleves.append(id);
        for (int k = 0; k < scans; ++k) {
            TLivre *l = bib->GetItem(k % kLivresPretBench);
            scansRound.push_back({l->GetExemplaires()->GetItem(k / kLivresPretBench)->NumeroSerie,
                                  eleves[(k / kLivresPretBench) % eleves.size()]});
        }
    }
    ~PretBenchEnv()
    {
        bib.reset();
        ecole.reset();
        CurrentUser = TUser();
        Clock::Reset();
    }

    void Vide()
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        if (!q.exec(QStringLiteral("DELETE FROM EMPRUNT_LIVRE")))
            throw Exception(q.lastError().text());
        for (const PretBenchScan &s : scansRound)
            ecole->GetEleveById(s.eleve)->ReleaseEmprunts();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TBibliotheque> bib;
    std::vector<PretBenchScan> scansRound;
};

TBenchEnvCache<PretBenchEnv, TdmComposant> g_pretBench;
bool g_pretFaux = false;

// The same loans by the plain driver: what the desk reads and writes per scan.
int PretBenchNu(const PretBenchEnv &env)
{
    TDatabase *db = DataModule1->DBItm;
    QSqlDatabase c = db->Connection();
    QSqlQuery livre(c), ouvert(c), compteur(c), ajout(c);
    livre.prepare(QStringLiteral("SELECT LIVRE_ID FROM EXEMPLAIRES WHERE NUMERO_SERIE = ?"));
    ouvert.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE EXEMPLAIRE_NUM = ? AND DATE_ENTREE IS NULL"));
    compteur.prepare(QStringLiteral(
        "UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'EMPRUNT_LIVRE' RETURNING VALUE"));
    ajout.prepare(
        QStringLiteral("INSERT INTO EMPRUNT_LIVRE (EMPRUNT_LIVRE_ID, ELEVE_ID, EXEMPLAIRE_NUM, DATE_SORTIE) "
                       "VALUES (?, ?, ?, ?)"));
    const QDateTime jour(QDate(2024, 10, 15), QTime(0, 0));
    int ecrits = 0;
    auto run = [](QSqlQuery &q) {
        if (!q.exec())
            throw Exception(q.lastError().text());
    };
    for (const PretBenchScan &s : env.scansRound) {
        livre.bindValue(0, s.numero);
        run(livre);
        if (!livre.next())
            continue;
        ouvert.bindValue(0, s.numero);
        run(ouvert);
        if (!ouvert.next() || ouvert.value(0).toInt() > 0)
            continue;
        c.transaction();
        run(compteur);
        compteur.next();
        const int id = compteur.value(0).toInt();
        compteur.finish();
        ajout.bindValue(0, id);
        ajout.bindValue(1, s.eleve);
        ajout.bindValue(2, s.numero);
        ajout.bindValue(3, jour);
        run(ajout);
        c.commit();
        ++ecrits;
    }
    return ecrits;
}

int PretBenchOurs(PretBenchEnv &env)
{
    int ecrits = 0;
    for (const PretBenchScan &s : env.scansRound) {
        TLivre *livre = env.bib->FindByNumeroSerie(s.numero);
        if (!livre)
            continue;
        TExemplaire *exemplaire = livre->FindExemplaire(s.numero);
        if (!exemplaire)
            continue;
        if (PreteExemplaire(*env.ecole, *livre, *exemplaire, *env.ecole->GetEleveById(s.eleve)).Emprunt)
            ++ecrits;
    }
    return ecrits;
}

void BM_ScansSortie(benchmark::State &state)
{
    PretBenchEnv &env = g_pretBench.Get(int(state.range(0)));
    env.Vide();
    std::vector<double> nous, nu;
    int ecritsNu = 0, ecritsNous = 0;
    const QString compte = QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE DATE_ENTREE IS NULL");
    int lignesNu = 0, lignesNous = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ecritsNu = PretBenchNu(env);
        nu.push_back(t.nsecsElapsed() / 1e9);
        lignesNu = FirstValue(compte).toInt();
        env.Vide();
        t.restart();
        ecritsNous = PretBenchOurs(env);
        nous.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(nous.back());
        lignesNous = FirstValue(compte).toInt();
        env.Vide();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = BenchMedian(nous) / BenchMedian(nu);
    state.counters["plain_ms"] = BenchMedian(nu) * 1e3;
    if (ecritsNu != state.range(0) || lignesNu != state.range(0)) {
        g_pretFaux = true;
        state.SkipWithError("the plain side did not write every loan");
    } else if (ecritsNous != state.range(0) || lignesNous != state.range(0)) {
        g_pretFaux = true;
        state.SkipWithError("the desk did not lend every copy");
    }
}

BENCHMARK(BM_ScansSortie)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain<QCoreApplication>(argc, argv, [] { g_pretBench.Reset(); });
    return g_pretFaux ? 1 : rc;
}
