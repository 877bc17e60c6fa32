// The periodic PIA report's data of a school's pupils against reading the
// same codes with a bare prepared QSqlQuery.
//
// BM_GrillePeriodiquePIA/n: n pupils with report cards (four class subjects a
// grid, three PIA competences a class subject, a period-2 code for each,
// filed under the subject as the windows file them):
// - plain: the period-2 codes of the year (one prepared forward-only select in
//   one transaction), each row's four values converted by hand;
// - ours (the "Time" column): the print's walk for several pupils' grids:
//   the subjects of each pupil's card's first period read together
//   (TColonnesGrillesPIA, one select a lot of 256 pupils, no card kept), the
//   period's codes in one select (TCodesPeriodePIA), then FillPeriodicGrid
//   for each pupil (the subject columns, the distinct competences and their
//   cells), each pupil's caches released after.
// Both sides must see the same codes "NA" (counters "na_plain", "na_ours").
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The aim is 3x. Measured on a shared machine (load 4-6), each build run in
// turn with the one before: SQLite 3.7-6.5 ms beside 2.6-4.5 ms plain, ratio
// 1.4-1.6 (ratio 2.7-3.05 when the walk read the cards, 256 pupils together
// with their first period's lines: 7.3-9.5 ms beside 2.7-3.1 ms);
// PostgreSQL 8.0-10.8 ms beside 3.4-5.1 ms, ratio 2.05-2.45 (3.0-3.5 with
// the cards), once the tables have statistics. The cards' reading (every
// period row whole, every column of the lines, the cards' lists and their
// release) was about three quarters of ours; the grid shows only the
// subjects.
//
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/RapportsPIA.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kYearPIA = 2024;
constexpr int kPeriodePIA = 2;

void RunPIA(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct BenchEnvPIA
{
    explicit BenchEnvPIA(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kYearPIA});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        AddReportCards(school);
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE) "
                                 "VALUES (?, 'F', '', ?)"));
        for (int c = 1; c <= 6; ++c) {
            q.bindValue(0, c);
            q.bindValue(1, QStringLiteral("Compétence %1").arg(c));
            RunPIA(q);
        }
        // Three competences a class subject, and the grid's class subjects.
        // Codes are filed under the subject, the competences attached to
        // the class subject.
        QHash<QString, QList<QPair<int, int>>> parGrille;
        QSqlQuery mc(conn);
        mc.prepare(QStringLiteral("SELECT MATIERESCLASSEID, CODEETUDE, CODEGRILLE, MATIEREID FROM "
                                  "MATIERES_CLASSES WHERE ANNEESCOLAIRE = ? ORDER BY MATIERESCLASSEID"));
        mc.bindValue(0, kYearPIA);
        RunPIA(mc);
        QList<std::tuple<int, QString, int>> matieres;
        while (mc.next())
            matieres.append({mc.value(0).toInt(), mc.value(1).toString() + QLatin1Char('|') + mc.value(2).toString(),
                             mc.value(3).toInt()});
        QSqlQuery lien(conn);
        lien.prepare(
            QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, "
                           "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (?, ?, ?, ?)"));
        int lienId = 500000;
        for (const auto &[id, grille, matiere] : std::as_const(matieres)) {
            parGrille[grille].append({id, matiere});
            for (int p = 0; p < 3; ++p) {
                lien.bindValue(0, ++lienId);
                lien.bindValue(1, 1 + (id + p) % 6);
                lien.bindValue(2, id);
                lien.bindValue(3, p + 1);
                RunPIA(lien);
            }
        }
        QSqlQuery etudes(conn);
        etudes.prepare(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE "
                                      "ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"));
        etudes.bindValue(0, kYearPIA);
        RunPIA(etudes);
        QSqlQuery eval(conn);
        eval.prepare(QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, "
                                    "ELEVE_ID, ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, "
                                    "EVALUATION) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        int evalId = 600000;
        while (etudes.next()) {
            const QString grille = etudes.value(1).toString() + QLatin1Char('|') + etudes.value(2).toString();
            for (const auto &[id, matiere] : parGrille.value(grille))
                for (int p = 0; p < 3; ++p) {
                    eval.bindValue(0, ++evalId);
                    eval.bindValue(1, etudes.value(0).toInt());
                    eval.bindValue(2, kYearPIA);
                    eval.bindValue(3, kPeriodePIA);
                    eval.bindValue(4, matiere);
                    eval.bindValue(5, 1 + (id + p) % 6);
                    eval.bindValue(6, p == 1 ? QStringLiteral("A") : QStringLiteral("NA"));
                    RunPIA(eval);
                    ++codes;
                }
        }
        db.Commit();
        // A school's server analyses the tables it fills by itself, a minute
        // or so later; without statistics the planner takes the cards'
        // periods for a few rows and tests each against the whole list of
        // cards asked for. Both sides read after this.
        if (db.Profile().kind == SqlDialect::Kind::PostgreSQL)
            db.Execute(QStringLiteral("ANALYZE"));
    }
    int codes = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnvPIA, TdmComposant> g_pia;

struct PlainCode
{
    int eleve, matiere, competence;
    QString code;
};

void BM_GrillePeriodiquePIA(benchmark::State &state)
{
    const BenchEnvPIA &env = g_pia.Get(static_cast<int>(state.range(0)));
    TDatabase &db = *DataModule1->DBItm;
    TEcole ecole(QStringLiteral("0"), kYearPIA, QString(), false, TDateTime(), std::nullopt, false);
    ecole.GetCompetencesPIA();
    QList<TEleve *> eleves;
    for (int id : env.school.studentIds)
        if (TEleve *e = ecole.GetEleveById(id); e && !e->FlgSortie)
            eleves << e;

    QSqlQuery plain(db.Connection());
    plain.setForwardOnly(true);
    plain.prepare(QStringLiteral("SELECT ELEVE_ID, MATIERE_ID, COMPETENCE_ID, EVALUATION FROM "
                                 "EVALUATION_COMPETENCE_PIA WHERE ANNEE_SCOLAIRE = ? AND PERIODE_NUM = ?"));
    auto litPlain = [&] {
        std::vector<PlainCode> lignes;
        lignes.reserve(size_t(env.codes));
        db.StartTransaction();
        plain.bindValue(0, kYearPIA);
        plain.bindValue(1, kPeriodePIA);
        RunPIA(plain);
        while (plain.next())
            lignes.push_back({plain.value(0).toInt(), plain.value(1).toInt(), plain.value(2).toInt(),
                              plain.value(3).toString()});
        plain.finish();
        db.Commit();
        return lignes;
    };
    auto ours = [&] {
        int marques = 0;
        const RapportsPIA::TCodesPeriodePIA codes(kYearPIA, kPeriodePIA);
        const RapportsPIA::TColonnesGrillesPIA colonnes(eleves);
        RapportsPIA::PourChaqueEleve(
            eleves, nullptr,
            [&](TEleve *e) {
                const RapportsPIA::TGrillePeriodique g =
                    RapportsPIA::FillPeriodicGrid(e, &ecole, kPeriodePIA, false, &codes, &colonnes);
                for (const QStringList &ligne : g.Cellules)
                    marques += int(ligne.count(QStringLiteral("NA")));
                RapportsPIA::LibereEleve(e, nullptr);
            },
            false);
        return marques;
    };

    // Checked once: both sides see the same codes "NA", each of ours in
    // one cell of its pupil's grid.
    int naPlain = 0;
    for (const PlainCode &c : litPlain())
        naPlain += c.code == QLatin1String("NA");
    const int naOurs = ours();
    if (naPlain == 0 || naOurs != naPlain) {
        state.SkipWithError("the two sides do not see the same codes");
        return;
    }
    state.counters["na_plain"] = naPlain;
    state.counters["na_ours"] = naOurs;

    RunPlainBesideOurs(
        state, env.codes, [&] { benchmark::DoNotOptimize(litPlain().size()); },
        [&] { benchmark::DoNotOptimize(ours()); });
}

BENCHMARK(BM_GrillePeriodiquePIA)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_pia.Reset(); });
}
