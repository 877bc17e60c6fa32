// What the student record window costs: 200 pupils of a school of 1,000,
// 3,000 or 9,000 (one class per 25 pupils) shown one after another, each
// with every page of the window opened once, beside plain reads of the rows
// the pages show.
//
// BM_FicheEleve/n, in each round:
// - plain: for each pupil, the rows of every table the window reads
//   (ELEVES, ADRESSE, INFO_ELEVE, the year's ETUDES row with its class and
//   grid, every ETUDES row with its class and grid, SORTIE_ELEVE,
//   PHOTO_ELEVE) through QSqlQuery statements prepared once for the round,
//   every value read as text;
// - ours: the same pupils selected in the window (6024), then each visible
//   page made the active one; a new year object each round, made outside
//   the timed part, so that no pupil's records are cached.
//
// The counter "ratio" is the median of ours over the median of plain; it
// should stay at most 2.5. The benchmark checks that each page showed its
// pupil and that the plain reads found values, and reports an error instead
// of a figure when not. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"
#include "students/ui/Frm_Etudiant.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kEtudiantBenchYear = 2024;
constexpr int kElevesAffiches = 200;

std::unique_ptr<TEcole> NouvelleAnnee()
{
    return std::make_unique<TEcole>(QStringLiteral("0"), kEtudiantBenchYear, QString(), false, TDateTime(),
                                    std::nullopt, false);
}

// One school at a time: a new size replaces the database of the previous one.
struct EtudiantBenchEnv
{
    explicit EtudiantBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, std::min(390, eleves / 25), kEtudiantBenchYear});
        GlobalParams.ANNEE = kEtudiantBenchYear;
        for (int i = 0; i < kElevesAffiches && i < school.studentIds.size(); ++i)
            ids << school.studentIds.at(i * school.studentIds.size() / kElevesAffiches);
        fenetre = std::make_unique<TFrmEtudiant>();
        fenetre->resize(1000, 700);
        fenetre->show();
    }
    ~EtudiantBenchEnv()
    {
        fenetre.reset();
        module.reset();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QList<int> ids;
    std::unique_ptr<TFrmEtudiant> fenetre;
};

TBenchEnvCache<EtudiantBenchEnv, TdmComposant> g_etudiant;

EtudiantBenchEnv &EtudiantEnv(int eleves)
{
    return g_etudiant.Get(eleves);
}

int LitTout(QSqlQuery &q, int eleveId)
{
    q.bindValue(0, eleveId);
    if (!q.exec())
        throw Exception(q.lastError().text());
    const int colonnes = q.record().count();
    int valeurs = 0;
    while (q.next())
        for (int c = 0; c < colonnes; ++c)
            valeurs += q.value(c).toString().size() > 0 ? 1 : 0;
    return valeurs;
}

// The rows the pages show, one statement per table; :nEleveId is the pupil.
QStringList RequetesFiche()
{
    const QString etudes = QStringLiteral(
        "SELECT E.*, C.NIVEAU, C.TYPE_ENSEIGNEMENT, G.DESCRIPTIF FROM ETUDES E "
        "LEFT JOIN CLASSE C ON C.CLASSE_CODE = E.CLASSE_CODE "
        "LEFT JOIN GRILLE G ON G.CLASSE_CODE = E.CLASSE_CODE AND G.GRILLE_CODE = E.GRILLE_CODE "
        "WHERE E.ELEVE_ID = :nEleveId");
    return {QStringLiteral("SELECT * FROM ELEVES WHERE ELEVE_ID = :nEleveId"),
            QStringLiteral("SELECT * FROM ADRESSE WHERE ELEVE_ID = :nEleveId"),
            QStringLiteral("SELECT * FROM INFO_ELEVE WHERE ELEVE_ID = :nEleveId"),
            etudes + QStringLiteral(" AND E.ANNEE_SCOLAIRE = %1").arg(kEtudiantBenchYear),
            etudes + QStringLiteral(" ORDER BY E.INSCRIPTION_DATE DESC"),
            QStringLiteral("SELECT * FROM SORTIE_ELEVE WHERE ELEVE_ID = :nEleveId"),
            QStringLiteral("SELECT * FROM PHOTO_ELEVE WHERE ELEVE_ID = :nEleveId")};
}

// The plain driver's reads of the pupils' rows: each statement prepared once.
int LecturesBrutes(const QList<int> &ids)
{
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    std::vector<std::unique_ptr<QSqlQuery>> requetes;
    for (QString sql : RequetesFiche()) {
        sql.replace(QStringLiteral(":nEleveId"), QStringLiteral("?"));
        auto q = std::make_unique<QSqlQuery>(conn);
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throw Exception(q->lastError().text());
        requetes.push_back(std::move(q));
    }
    int valeurs = 0;
    for (int id : ids)
        for (auto &q : requetes)
            valeurs += LitTout(*q, id);
    return valeurs;
}

double MedianeFiche(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every visible page of the window made active once for the pupil; false
// when the header does not show him.
bool AfficheToutesPages(TFrmEtudiant &fenetre, TEleve *eleve)
{
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                     TWindowMessage::FromPointer(eleve->Classe));
    QCoreApplication::sendEvent(&fenetre, &m);
    // The open page was filled by 6024: the others follow it round.
    QTabWidget *pages = fenetre.pgControl;
    const int ouverte = pages->currentIndex();
    for (int k = 1; k < pages->count(); ++k) {
        const int i = (ouverte + k) % pages->count();
        if (pages->isTabVisible(i))
            pages->setCurrentIndex(i);
    }
    return fenetre.edNom->text() == eleve->NOM && fenetre.DernierEleveId == eleve->ELEVE_ID;
}

void BM_FicheEleve(benchmark::State &state)
{
    EtudiantBenchEnv &env = EtudiantEnv(int(state.range(0)));
    bool juste = true;
    std::vector<double> nous, brut;
    for (auto _ : state) {
        std::unique_ptr<TEcole> ecole = NouvelleAnnee();
        env.fenetre->SetEcole(ecole.get());
        QElapsedTimer t;
        t.start();
        juste = LecturesBrutes(env.ids) > 0 && juste;
        brut.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        for (int id : env.ids)
            if (TEleve *e = ecole->GetEleveById(id))
                juste = AfficheToutesPages(*env.fenetre, e) && juste;
        nous.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(nous.back());
        TWindowMessage classe(MSG_CLASSE_SELECTIONNEE);
        QCoreApplication::sendEvent(env.fenetre.get(), &classe);
        env.fenetre->SetEcole(nullptr);
        ecole.reset();
    }
    if (!juste)
        state.SkipWithError("a page did not show its pupil, or the plain reads found no value");
    state.SetItemsProcessed(state.iterations() * env.ids.size());
    state.counters["ratio"] = MedianeFiche(nous) / MedianeFiche(brut);
    state.counters["plain_ms"] = MedianeFiche(brut) * 1e3;
}

BENCHMARK(BM_FicheEleve)->Arg(1000)->Arg(3000)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_etudiant.Reset(); });
}
