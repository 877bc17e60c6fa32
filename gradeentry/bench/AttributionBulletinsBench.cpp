// Assigning a report-card model to every grid of the large fixture school
// (120 classes, 3,000 pupils, four class subjects a grid, no definition
// before), against the same rows inserted bare.
//
// BM_AttributionModele/n (n pupils):
// - plain: in one transaction, prepared INSERTs bound row by row: each
//   grid's definition and its three periods, then each pupil's card, its
//   three periods and a line per period and class subject, identifiers from
//   a block drawn beforehand;
// - ours (the "Time" column): the grids ticked for the model in the
//   wizard's year (opened beforehand, as the wizard opens it), then
//   EnregistreAjoutModele: definitions and every pupil's card in one
//   transaction, each pupil's cards of the year read first and an earlier
//   card's values looked for.
// Both start from the same database: every round's rows are deleted after
// it, untimed. Counters: "ratio" (ours / plain, medians; aim at most 3),
// "plain_ms", "cards".
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/AttributionBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "tests/support/main/BenchMain.h"

namespace {

constexpr int kAnneeAttrib = 2024;
constexpr int kModeleAttrib = 9401;
// The fixture's model, the loops of the plain side and so the comparison of line counts all depend
// on this number.
constexpr int kPeriodesAttrib = 3;

// QSqlQuery reports a failure only through its return value; unthrown, a failed insert would pass
// for a fast one and falsify the plain time.
void ExecAttribBench(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

void ExecAttribBench(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.exec(sql))
        throw Exception(q.lastError().text());
}

// The database one pupil count is measured on: a school of 120 classes, one model with its
// periods, and no definition or card. What the rounds add is removed by Vide, so the costly build
// is done once per pupil count.
struct AttributionEnv
{
    explicit AttributionEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = eleves, .classes = 120, .year = kAnneeAttrib});
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        AddReportCards(school);
        db.Commit();
        // Removes the definitions and cards AddReportCards has just written, as the measure starts
        // from grids without any. The model is inserted afterwards, into tables Vide does not
        // empty, so it lasts through every round.
        Vide();
        ExecAttribBench(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, "
                                       "TYPE_ENSEIGNEMENT) VALUES (%1, 'Modèle du banc', 0, 1)")
                            .arg(kModeleAttrib));
        // arg() replaces every occurrence of its marker, so the second pass fills both the number
        // and the label: n = 2 gives period 2, labelled 'P2'.
        for (int n = 1; n <= kPeriodesAttrib; ++n)
            ExecAttribBench(
                QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, "
                               "COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, OUVERT, TYPE_PERIODE) VALUES "
                               "(%1, %2, 'P%2', 20, 10, 1, '0', 1)")
                    .arg(kModeleAttrib)
                    .arg(n));
    }

    // Empties whole tables, not just one round's rows. The order goes from the subject lines up to
    // the class definitions, so no row is deleted before those that refer to it.
    static void Vide()
    {
        for (const char *table : {"BULLETIN_ELEVE_MATIERE", "BULLETIN_ELEVE_PERIODE", "BULLETIN_ELEVE",
                                  "BULLETIN_CLASSE_PERIODE", "BULLETIN_CLASSE"})
            ExecAttribBench(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }

    // Declared before school, so destroyed after it.
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

std::unique_ptr<AttributionEnv> g_attribution;

AttributionEnv &EnvAttribution(int eleves)
{
    // Going from 300 to 3000 pupils rebuilds everything. The old environment is reset first,
    // because make_unique would otherwise build the new one, with its own data module, while the
    // old one still exists.
    if (!g_attribution || g_attribution->school.students != eleves) {
        g_attribution.reset();
        g_attribution = std::make_unique<AttributionEnv>(eleves);
    }
    return *g_attribution;
}

// A query that fails or returns no row throws, so a count of 0 really comes from the database.
int CompteAttribBench(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.exec(sql) || !q.next())
        throw Exception(q.lastError().text());
    return q.value(0).toInt();
}

// Collects the rows to write, runs each side once to compare their counts, then times both sides
// in every round.
void BM_AttributionModele(benchmark::State &state)
{
    EnvAttribution(static_cast<int>(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();

    // The rows both sides write: each grid's codes, pupils and class
    // subjects, as the wizard's year holds them.
    struct TGrilleBanc
    {
        QString classe, grille;
        QList<int> eleves;
        QList<int> cours;
    };
    // The block below copies only codes and identifiers, so the wizard state it opens is gone
    // before anything is timed.
    QList<TGrilleBanc> grilles;
    {
        TAttributionBulletinsEtat etat;
        etat.Ouvre(nullptr, kAnneeAttrib, false);
        for (TClasse *c : ClassesAvecGrille(*etat.Ecole, false)) {
            TGrilleBanc g{c->ClasseCode, c->GrilleCode, {}, {}};
            for (int k = 0; k < c->NbEleves(); ++k)
                g.eleves << c->GetEleve(k)->ELEVE_ID;
            QSqlQuery q(conn);
            q.prepare(QStringLiteral("SELECT MATIERESCLASSEID FROM MATIERES_CLASSES WHERE CODEETUDE = ? AND "
                                     "CODEGRILLE = ? AND ANNEESCOLAIRE = ? ORDER BY POS"));
            q.addBindValue(g.classe);
            q.addBindValue(g.grille);
            q.addBindValue(kAnneeAttrib);
            ExecAttribBench(q);
            while (q.next())
                g.cours << q.value(0).toInt();
            grilles << g;
        }
    }
    // One card per pupil of each grid; it sizes the identifier block, is the card count expected
    // of our side and gives the items processed.
    int cartes = 0;
    for (const TGrilleBanc &g : grilles)
        cartes += int(g.eleves.size());

    // Prepared once, outside the lambda, so the plain time holds only binding and execution.
    QSqlQuery definition(conn), periodeDefinition(conn), carte(conn), periodeCarte(conn), ligne(conn);
    definition.prepare(
        QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                       "ANNEESCOLAIRE) VALUES (?, ?, ?, ?, ?)"));
    periodeDefinition.prepare(
        QStringLiteral("INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, "
                       "LIBELLE, COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT) VALUES (?, ?, ?, ?, "
                       "?, ?)"));
    carte.prepare(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "VALUES (?, ?, ?, ?)"));
    periodeCarte.prepare(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM) VALUES (?, ?)"));
    ligne.prepare(QStringLiteral(
        "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES (?, ?, "
        "?)"));

    const auto plain = [&] {
        DataModule1->DBItm->StartTransaction();
        // The returned value is used as the first identifier of the block: for 120 grids and a
        // return of 501, the definitions take 501 to 620. One call replaces a draw per row.
        int idDefinition = DataModule1->NextCounters(QStringLiteral("BULLETIN_CLASSE"), int(grilles.size()));
        int idCarte = DataModule1->NextCounters(QStringLiteral("BULLETIN_ELEVE"), cartes);
        for (const TGrilleBanc &g : grilles) {
            const int d = idDefinition++;
            // Values are bound by position, in the order of the prepared column list; each exec
            // makes the next addBindValue start again at the first placeholder.
            definition.addBindValue(d);
            definition.addBindValue(g.classe);
            definition.addBindValue(g.grille);
            definition.addBindValue(kModeleAttrib);
            definition.addBindValue(kAnneeAttrib);
            ExecAttribBench(definition);
            for (int n = 1; n <= kPeriodesAttrib; ++n) {
                periodeDefinition.addBindValue(d);
                periodeDefinition.addBindValue(n);
                periodeDefinition.addBindValue(QStringLiteral("P%1").arg(n));
                periodeDefinition.addBindValue(20.0);
                periodeDefinition.addBindValue(10.0);
                periodeDefinition.addBindValue(1);
                ExecAttribBench(periodeDefinition);
            }
            // With four class subjects a pupil costs 1 card, 3 periods and 3 x 4 = 12 lines, so 16
            // inserts, or 48,000 for 3,000 pupils.
            for (int eleve : g.eleves) {
                const int b = idCarte++;
                carte.addBindValue(b);
                carte.addBindValue(eleve);
                carte.addBindValue(kAnneeAttrib);
                carte.addBindValue(d);
                ExecAttribBench(carte);
                for (int n = 1; n <= kPeriodesAttrib; ++n) {
                    periodeCarte.addBindValue(b);
                    periodeCarte.addBindValue(n);
                    ExecAttribBench(periodeCarte);
                    for (int cours : g.cours) {
                        ligne.addBindValue(b);
                        ligne.addBindValue(n);
                        ligne.addBindValue(cours);
                        ExecAttribBench(ligne);
                    }
                }
            }
        }
        DataModule1->DBItm->Commit();
    };

    // Shared by the next two lambdas: prepareOurs must run before each call of ours, which
    // dereferences it. A new state per round keeps the ticks and the saved definitions of one
    // round out of the next.
    std::unique_ptr<TAttributionBulletinsEtat> etat;
    const auto prepareOurs = [&] {
        etat = std::make_unique<TAttributionBulletinsEtat>();
        etat->Ouvre(nullptr, kAnneeAttrib, false);
    };
    const auto ours = [&] {
        // The model is looked up again in the current state, since a pointer from an earlier round
        // would belong to a state already destroyed.
        ChoisitModele(*etat, etat->Modeles->FindById(kModeleAttrib));
        for (TClasse *c : ClassesAvecGrille(*etat->Ecole, false))
            CocheGrilleAjout(*etat, c);
        EnregistreAjoutModele(*etat);
    };

    // One trial: both sides write the same number of cards and lines.
    const QString sqlLignes = QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE");
    // The tables are emptied between the two trials, so each count covers one side's rows only.
    plain();
    const int lignesPlain = CompteAttribBench(sqlLignes);
    AttributionEnv::Vide();
    prepareOurs();
    ours();
    const int lignesOurs = CompteAttribBench(sqlLignes);
    const int cartesOurs = CompteAttribBench(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE"));
    // Done before the comparison, so the early return below also leaves the tables empty for the
    // next pupil count.
    AttributionEnv::Vide();
    // Lines are compared with those the plain side wrote, cards with the number of pupils
    // collected above. A difference skips the measure, as a ratio between unequal work would mean
    // nothing.
    if (lignesOurs != lignesPlain || cartesOurs != cartes) {
        const std::string message =
            QStringLiteral("not the same rows: %1 lines and %2 cards beside %3 and %4")
                .arg(lignesOurs)
                .arg(cartesOurs)
                .arg(lignesPlain)
                .arg(cartes)
                .toStdString();
        state.SkipWithError(message.c_str());
        return;
    }

    std::vector<double> ourTimes, plainTimes;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plain();
        // Read before Vide, so the deletion stays out of the plain time.
        plainTimes.push_back(t.nsecsElapsed() / 1e9);
        AttributionEnv::Vide();
        prepareOurs();
        // Restarted after prepareOurs, so opening the year is not counted in our time.
        t.restart();
        ours();
        ourTimes.push_back(t.nsecsElapsed() / 1e9);
        // Only our side is handed to the library as the iteration's time; the plain side shows up
        // through the counters alone.
        state.SetIterationTime(ourTimes.back());
        // The state is destroyed after the timer is read and before its rows are deleted.
        etat.reset();
        AttributionEnv::Vide();
    }
    state.SetItemsProcessed(state.iterations() * cartes);
    // The medians are taken separately, not round by round: ours at 0.9, 1.0 and 1.4 s beside
    // plain at 0.4, 0.5 and 0.6 s gives 1.0 / 0.5 = 2.
    state.counters["ratio"] = BenchMedian(ourTimes) / BenchMedian(plainTimes);
    state.counters["plain_ms"] = BenchMedian(plainTimes) * 1e3;
    state.counters["cards"] = cartes;
}

// UseManualTime makes the library report the value given to SetIterationTime instead of its own
// clock, which would also count the plain side and the deletions. The iterations are fixed at
// three because each round writes the whole school twice.
BENCHMARK(BM_AttributionModele)
    ->Arg(300)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The callback lets the environment be released explicitly, instead of leaving it to the
    // destruction of globals after main returns.
    return RunBenchmarksMain(argc, argv, [] { g_attribution.reset(); });
}
