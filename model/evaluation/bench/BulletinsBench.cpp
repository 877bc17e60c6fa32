// The cost of loading the report cards of 1,000 pupils one pupil at a time,
// as the printing does, against reading the same rows with bare QSqlQuery.
//
// BM_CartesEleves/n, both sides on the same database, round after round:
// - plain: per pupil, three prepared forward-only selects (the card row, its
//   periods, its lines), each value converted by hand into a row record;
// - ours (the "Time" column): per pupil, TEleve::GetBulletin (the card, its
//   periods and lines as objects, the lines in the class subjects' order),
//   then ReleaseBulletins. The year, its definitions and the grids' class
//   subjects are loaded once, before the rounds, as the printing has them.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Loading should cost at most twice the bare read.
//
// BM_ImportCotes/n: a gradebook import of one grade per class subject of one
// period for each of the n pupils (10,000 grades for 1,000 pupils), round
// after round, each round with other grades so that every grade changes:
// - plain: the same bound UPDATE of BULLETIN_ELEVE_MATIERE's COTE per grade,
//   one prepared QSqlQuery, all of them in one transaction;
// - ours, per pupil: TEleve::GetBulletin, then TBulletinEleveMatiere::SetCote
//   and TBulletinEleveMatieres::Add for each line of the period, then
//   TBulletinElevePeriodes::SaveAll, then ReleaseBulletins; all pupils in
//   one transaction, as the plain side.
// The "Time" column and "ratio" are the setters and saves (ours / plain,
// medians of the rounds): at most 3x. The loads and releases of the cards,
// the cost of BM_CartesEleves, are timed apart ("load_ms") and
// "ratio_import" is the whole import over the plain updates.
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/bench/CardFixture.h"
#include "model/evaluation/bench/PlainCardReader.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include <memory>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;
constexpr int kSubjects = 10;
constexpr int kPeriods = 4;
constexpr int kFirstSubject = 80000;

void Run(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The school with a model of four periods (calculation type 5: the class
// subjects' period maximum of 20), a definition per grid, ten class subjects
// per grid and a graded card per pupil.
struct BenchEnv
{
    explicit BenchEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL) VALUES (320, "
                                 "'Secondaire', 5)"));
        Run(q);
        q.prepare(
            QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                           "TYPE_PERIODE, OUVERT) VALUES (320, ?, ?, 20, 1, '0')"));
        for (int p = 1; p <= kPeriods; ++p) {
            q.bindValue(0, p);
            q.bindValue(1, QStringLiteral("Période %1").arg(p));
            Run(q);
        }
        InsertCardSubjects(conn, kFirstSubject, kSubjects);
        // The grids of the year's pupils.
        const QList<QPair<QString, QString>> grids = YearGrids(conn, kYear);
        QSqlQuery mc(conn);
        mc.prepare(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
            "MATIEREID, POS, TYPE_MATIERE, MAX_PERIODE) VALUES (?, ?, ?, ?, ?, ?, '0', 20)"));
        QSqlQuery def(conn);
        def.prepare(
            QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                           "ANNEESCOLAIRE) VALUES (?, ?, ?, 320, ?)"));
        QSqlQuery defp(conn);
        defp.prepare(
            QStringLiteral("INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, LIBELLE, "
                           "COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT) VALUES (?, ?, ?, 20, 10, 1)"));
        QHash<QString, int> definitionOf;
        QHash<QString, int> firstClassSubject;
        int id = 900000;
        for (int i = 0; i < grids.size(); ++i) {
            const auto &[classe, grille] = grids[i];
            const QString key = GridKey(classe, grille);
            definitionOf.insert(key, i + 1);
            def.bindValue(0, i + 1);
            def.bindValue(1, classe);
            def.bindValue(2, grille);
            def.bindValue(3, kYear);
            Run(def);
            for (int p = 1; p <= kPeriods; ++p) {
                defp.bindValue(0, i + 1);
                defp.bindValue(1, p);
                defp.bindValue(2, QStringLiteral("Période %1").arg(p));
                Run(defp);
            }
            firstClassSubject.insert(key, id + 1);
            // Stored in reverse of the class subjects' order, as a grid edited
            // over the years has them.
            for (int m = 0; m < kSubjects; ++m) {
                mc.bindValue(0, ++id);
                mc.bindValue(1, classe);
                mc.bindValue(2, grille);
                mc.bindValue(3, kYear);
                mc.bindValue(4, kFirstSubject + m);
                mc.bindValue(5, kSubjects - m);
                Run(mc);
            }
        }
        QSqlQuery card(conn);
        card.prepare(QStringLiteral(
            "INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
            "VALUES (?, ?, ?, ?)"));
        QSqlQuery period(conn);
        period.prepare(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE, "
                           "REMARQUES_EDUCATEUR) VALUES (?, ?, 0, ?)"));
        QSqlQuery line(conn);
        line.prepare(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE, "
                           "COTE_COMPORTEMENT, REMARQUE1) VALUES (?, ?, ?, ?, ?, ?)"));
        int cardId = 0;
        ForEachYearPupil(conn, kYear, [&](int pupil, const QString &key) {
            card.bindValue(0, ++cardId);
            card.bindValue(1, pupil);
            card.bindValue(2, kYear);
            card.bindValue(3, definitionOf.value(key));
            Run(card);
            for (int p = 1; p <= kPeriods; ++p) {
                period.bindValue(0, cardId);
                period.bindValue(1, p);
                period.bindValue(2, QStringLiteral("Bonne période"));
                Run(period);
                for (int m = 0; m < kSubjects; ++m) {
                    line.bindValue(0, cardId);
                    line.bindValue(1, p);
                    line.bindValue(2, firstClassSubject.value(key) + m);
                    line.bindValue(
                        3, QString(QString::number(10 + (cardId + m + p) % 10) + QStringLiteral(",5")));
                    line.bindValue(4, QStringLiteral("8"));
                    line.bindValue(5, QStringLiteral("Remarque %1").arg(m));
                    Run(line);
                }
            }
        });
        db.Commit();
        cards = cardId;
    }
    int students;
    int cards = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnv, TdmComposant> g_bulletins;

void BM_CartesEleves(benchmark::State &state)
{
    const BenchEnv &env = g_bulletins.Get(static_cast<int>(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt, false);
    QList<int> definitions;
    const QList<TEleve *> eleves = PupilsWithCards(ecole, &definitions);
    TPlainCardReader plainReader(conn, true);

    // Checked once: every pupil's card with its periods and lines, in order.
    bool ok = eleves.size() == env.cards;
    for (qsizetype i = 0; ok && i < eleves.size(); ++i) {
        TBulletinEleve *b = eleves[i]->GetBulletin();
        ok = b->GetPeriodes()->Count() == kPeriods;
        for (int p = 0; ok && p < kPeriods; ++p) {
            TBulletinEleveMatieres *l = b->GetPeriodes()->GetItem(p)->GetMatieres();
            ok = l->Count() == kSubjects && l->GetItem(0)->MatiereClasse->POS == 1;
        }
        const PlainCard plain = plainReader.Read(eleves[i]->ELEVE_ID, kYear, definitions[i]);
        ok = ok && plain.id == b->Id && plain.periods.size() == size_t(kPeriods) &&
             plain.lines.size() == size_t(kPeriods * kSubjects);
        eleves[i]->ReleaseBulletins();
    }
    if (!ok) {
        state.SkipWithError("the cards do not hold the pupils' periods and lines");
        return;
    }

    RunPlainBesideOurs(
        state, eleves.size(),
        [&] {
            for (qsizetype i = 0; i < eleves.size(); ++i) {
                PlainCard c = plainReader.Read(eleves[i]->ELEVE_ID, kYear, definitions[i]);
                benchmark::DoNotOptimize(c.lines.size());
            }
        },
        [&] {
            for (TEleve *eleve : eleves) {
                TBulletinEleve *b = eleve->GetBulletin();
                benchmark::DoNotOptimize(b->GetPeriodes()->Count());
                eleve->ReleaseBulletins();
            }
        });
}

BENCHMARK(BM_CartesEleves)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kImportPeriod = 2;

// The grade of a line in the given round of one side: every round of every
// side changes every grade, within the period maximum of 20.
QString ImportGrade(int round, int card, int line)
{
    return QString::number((round + card + line) % 20) + QStringLiteral(",5");
}

struct ImportRow
{
    int card = 0;
    int line = 0; // MATIEREID: the class subject
};

// The plain way: one prepared UPDATE, bound per grade, in one transaction.
void PlainImport(QSqlDatabase &conn, QSqlQuery &update, const std::vector<ImportRow> &rows, int round)
{
    if (!conn.transaction())
        throw Exception(conn.lastError().text());
    for (const ImportRow &r : rows) {
        update.bindValue(0, ImportGrade(round, r.card, r.line));
        update.bindValue(1, r.card);
        update.bindValue(2, kImportPeriod);
        update.bindValue(3, r.line);
        Run(update);
    }
    if (!conn.commit())
        throw Exception(conn.lastError().text());
}

struct ImportTimes
{
    double load = 0;  // GetBulletin and ReleaseBulletins
    double write = 0; // setters and saves
};

// Ours: each pupil's card loaded, the period's grades set through the
// setter, the card saved and released.
ImportTimes OurImport(const QList<TEleve *> &eleves, int round)
{
    ImportTimes times;
    QElapsedTimer t;
    t.start();
    TSaveTransaction tx;
    for (TEleve *eleve : eleves) {
        qint64 start = t.nsecsElapsed();
        TBulletinEleve *b = eleve->GetBulletin();
        TBulletinEleveMatieres *lignes = b->GetPeriodes()->FindPeriode(kImportPeriod)->GetMatieres();
        qint64 lap = t.nsecsElapsed();
        times.load += (lap - start) / 1e9;
        for (int i = 0; i < lignes->Count(); ++i) {
            TBulletinEleveMatiere *l = lignes->GetItem(i);
            l->SetCote(ImportGrade(round, b->Id, l->MATIEREID));
            lignes->Add(l);
        }
        b->GetPeriodes()->SaveAll();
        start = t.nsecsElapsed();
        times.write += (start - lap) / 1e9;
        eleve->ReleaseBulletins();
        times.load += (t.nsecsElapsed() - start) / 1e9;
    }
    const qint64 start = t.nsecsElapsed();
    tx.Commit();
    times.write += (t.nsecsElapsed() - start) / 1e9;
    return times;
}

// The rows of the period hold the round's grades, their stamps set or not.
bool ImportStored(QSqlDatabase &conn, const std::vector<ImportRow> &rows, int round, bool stamped)
{
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT BULLETINID, MATIEREID, COTE, DATE_MODIF FROM BULLETIN_ELEVE_MATIERE "
                             "WHERE PERIODE_NUM = ? ORDER BY BULLETINID, MATIEREID"));
    q.bindValue(0, kImportPeriod);
    Run(q);
    size_t n = 0;
    for (; q.next(); ++n) {
        if (n >= rows.size() || q.value(0).toInt() != rows[n].card || q.value(1).toInt() != rows[n].line ||
            q.value(2).toString() != ImportGrade(round, rows[n].card, rows[n].line) ||
            (stamped && q.value(3).isNull()))
            return false;
    }
    return n == rows.size();
}

void BM_ImportCotes(benchmark::State &state)
{
    const BenchEnv &env = g_bulletins.Get(static_cast<int>(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt, false);
    const QList<TEleve *> eleves = PupilsWithCards(ecole);
    std::vector<ImportRow> rows;
    {
        QSqlQuery q(conn);
        q.setForwardOnly(true);
        q.prepare(
            QStringLiteral("SELECT BULLETINID, MATIEREID FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = "
                           "? ORDER BY BULLETINID, MATIEREID"));
        q.bindValue(0, kImportPeriod);
        Run(q);
        while (q.next())
            rows.push_back({q.value(0).toInt(), q.value(1).toInt()});
    }
    QSqlQuery update(conn);
    update.prepare(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ? WHERE BULLETINID = ? AND "
                                  "PERIODE_NUM = ? AND MATIEREID = ?"));

    // Checked once: both sides write every grade of the period, ours stamps
    // the lines it writes.
    int round = 0;
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = NULL"));
    PlainImport(conn, update, rows, round);
    bool ok = eleves.size() == env.cards && rows.size() == size_t(env.cards * kSubjects) &&
              ImportStored(conn, rows, round, false);
    ++round;
    OurImport(eleves, round);
    ok = ok && ImportStored(conn, rows, round, true);
    if (!ok) {
        state.SkipWithError("the import does not write the period's grades");
        return;
    }

    std::vector<double> ours, plain, loads, whole;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        PlainImport(conn, update, rows, ++round);
        plain.push_back(t.nsecsElapsed() / 1e9);
        const ImportTimes times = OurImport(eleves, ++round);
        ours.push_back(times.write);
        loads.push_back(times.load);
        whole.push_back(times.write + times.load);
        state.SetIterationTime(times.write);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["ratio_import"] = BenchMedian(whole) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
    state.counters["load_ms"] = BenchMedian(loads) * 1e3;
}

BENCHMARK(BM_ImportCotes)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_bulletins.Reset(); });
}
