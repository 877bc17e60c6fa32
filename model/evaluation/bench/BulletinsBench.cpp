// The cost of loading the report cards of 1,000 pupils one pupil at a time,
// as the printing does, against reading the same rows with bare QSqlQuery.
//
// BM_CartesEleves/n, both sides on the same database, round after round:
// - plain: the year's cards, all their periods, all their lines: three
//   prepared forward-only selects in all, each value converted by hand into
//   a row record under its card;
// - ours (the "Time" column): per pupil, TEleve::GetBulletin (the card, its
//   periods and lines as objects, the lines in the class subjects' order),
//   then ReleaseBulletins. The year, its definitions and the grids' class
//   subjects are loaded once, before the rounds, as the printing has them.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Loading should cost at most twice the bare read.
// Measured beside the three selects for the whole year (17 Dec, load 4-5 on
// 8 shared cores, medians of 5): SQLite 1.83 (plain 102 ms), PostgreSQL 1.88
// (plain 270 ms).
//
// BM_ImportCotes/n: a gradebook import of one grade per class subject of one
// period for each of the n pupils (10,000 grades for 1,000 pupils), round
// after round, each round with other grades so that every grade changes,
// timed whole on both sides, the cards' loads included:
// - plain, in one transaction: the year's cards, the period's rows and its
//   lines (the columns an import compares) each read by one prepared
//   forward-only select, then one prepared UPDATE of the grade and its stamp
//   bound per changed line;
// - ours, as the gradebook import does it: PrechargeBulletins of the period
//   (256 cards a statement per table), then per pupil GetBulletin,
//   TBulletinEleveMatiere::SetCote and TBulletinEleveMatieres::Add for each
//   line of the period and TBulletinElevePeriodes::SaveAll, all in one
//   transaction, then ReleaseBulletins.
// Counters: "ratio" (ours / plain, medians of the rounds; at most 3x),
// "plain_ms", "load_ms" (ours' preload and releases).
// Where the time went: the import was measured with a read of each pupil's
// card (three statements a pupil, the 40 lines of his four periods to import
// 10), which the import itself does not do: it preloads its pupils' cards
// with the imported period's lines only. Measured so, the whole import went
// from 9x to about 2.7x on SQLite. What remains (perf, SQLite): the UPDATEs
// themselves are as long as the plain ones; the rest is the save's own work,
// the WHERE text of each line's UPDATE built per row (its columns compared
// with the values read), the lines' write query opened on the rows read and
// freed at the release, the card objects' reads and frees. On PostgreSQL
// the round trips take it all: 1.0x.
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

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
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
    const QList<TEleve *> eleves = PupilsWithCards(ecole);
    TPlainYearCardsReader plainReader(conn);

    // Checked once: every pupil's card with its periods and lines, in order,
    // the same rows on both sides.
    const std::vector<PlainCard> plain = plainReader.Read(kYear, kYear);
    QHash<int, const PlainCard *> plainOf;
    for (const PlainCard &c : plain)
        plainOf.insert(c.pupil, &c);
    bool ok = eleves.size() == env.cards && plain.size() == size_t(env.cards);
    for (qsizetype i = 0; ok && i < eleves.size(); ++i) {
        TBulletinEleve *b = eleves[i]->GetBulletin();
        ok = b->GetPeriodes()->Count() == kPeriods;
        for (int p = 0; ok && p < kPeriods; ++p) {
            TBulletinEleveMatieres *l = b->GetPeriodes()->GetItem(p)->GetMatieres();
            ok = l->Count() == kSubjects && l->GetItem(0)->MatiereClasse->POS == 1;
        }
        const PlainCard *c = plainOf.value(eleves[i]->ELEVE_ID);
        ok = ok && c && c->id == b->Id && c->periods.size() == size_t(kPeriods) &&
             c->lines.size() == size_t(kPeriods * kSubjects);
        eleves[i]->ReleaseBulletins();
    }
    if (!ok) {
        state.SkipWithError("the cards do not hold the pupils' periods and lines");
        return;
    }

    RunPlainBesideOurs(
        state, eleves.size(),
        [&] {
            const std::vector<PlainCard> cards = plainReader.Read(kYear, kYear);
            benchmark::DoNotOptimize(cards.size());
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

// The plain way, in one transaction: the pupils' cards, the period's rows
// and its lines (as the import compares them) each read by one statement,
// then one prepared UPDATE of the grade and its stamp bound per changed line.
class TPlainImport
{
public:
    TPlainImport(QSqlDatabase &conn, const QList<TEleve *> &eleves, const QList<int> &definitions)
        : m_conn(conn), m_cards(conn), m_periods(conn), m_lines(conn), m_update(conn)
    {
        for (qsizetype i = 0; i < eleves.size(); ++i)
            m_definitionOf.insert(eleves[i]->ELEVE_ID, definitions[i]);
        for (QSqlQuery *q : {&m_cards, &m_periods, &m_lines})
            q->setForwardOnly(true);
        m_cards.prepare(QStringLiteral("SELECT BULLETINID, ELEVEID, BULLETINCLASSEID FROM BULLETIN_ELEVE WHERE "
                                       "ANNEESCOLAIRE = ? ORDER BY BULLETINID"));
        m_periods.prepare(QStringLiteral("SELECT p.BULLETINID FROM BULLETIN_ELEVE_PERIODE p JOIN BULLETIN_ELEVE "
                                         "b ON b.BULLETINID = p.BULLETINID WHERE b.ANNEESCOLAIRE = ? AND "
                                         "p.PERIODE_NUM = ?"));
        m_lines.prepare(QStringLiteral("SELECT l.BULLETINID, l.PERIODE_NUM, l.MATIEREID, l.COTE, "
                                       "l.COTE_COMPORTEMENT, l.REMARQUES, l.REMARQUE1, l.REMARQUE2, "
                                       "l.REMARQUE3, l.REMARQUE4 FROM BULLETIN_ELEVE_MATIERE l JOIN "
                                       "BULLETIN_ELEVE b ON b.BULLETINID = l.BULLETINID WHERE "
                                       "b.ANNEESCOLAIRE = ? AND l.PERIODE_NUM = ?"));
        m_update.prepare(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ?, DATE_MODIF = ? WHERE "
                                        "BULLETINID = ? AND PERIODE_NUM = ? AND MATIEREID = ?"));
    }

    // Returns the number of grades written.
    int Import(int round)
    {
        if (!m_conn.transaction())
            throw Exception(m_conn.lastError().text());
        QSet<int> cards;
        m_cards.bindValue(0, kYear);
        Run(m_cards);
        while (m_cards.next()) {
            const auto it = m_definitionOf.constFind(m_cards.value(1).toInt());
            if (it != m_definitionOf.cend() && *it == m_cards.value(2).toInt())
                cards.insert(m_cards.value(0).toInt());
        }
        m_cards.finish();
        QSet<int> periods;
        m_periods.bindValue(0, kYear);
        m_periods.bindValue(1, kImportPeriod);
        Run(m_periods);
        while (m_periods.next())
            periods.insert(m_periods.value(0).toInt());
        m_periods.finish();
        std::vector<PlainLine> lines;
        std::vector<int> lineCards;
        m_lines.bindValue(0, kYear);
        m_lines.bindValue(1, kImportPeriod);
        Run(m_lines);
        while (m_lines.next()) {
            const int card = m_lines.value(0).toInt();
            if (!cards.contains(card) || !periods.contains(card))
                continue;
            PlainLine l;
            l.periode = m_lines.value(1).toInt();
            l.matiere = m_lines.value(2).toInt();
            l.cote = m_lines.value(3).toString().trimmed();
            l.comportement = m_lines.value(4).toString().trimmed();
            l.remarques = m_lines.value(5).toString();
            for (int i = 0; i < 4; ++i)
                l.remarque[i] = m_lines.value(6 + i).toString();
            lines.push_back(std::move(l));
            lineCards.push_back(card);
        }
        m_lines.finish();
        const QDateTime stamp = QDateTime::currentDateTime();
        int written = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const QString grade = ImportGrade(round, lineCards[i], lines[i].matiere);
            if (grade == lines[i].cote)
                continue;
            m_update.bindValue(0, grade);
            m_update.bindValue(1, stamp);
            m_update.bindValue(2, lineCards[i]);
            m_update.bindValue(3, kImportPeriod);
            m_update.bindValue(4, lines[i].matiere);
            Run(m_update);
            ++written;
        }
        if (!m_conn.commit())
            throw Exception(m_conn.lastError().text());
        return written;
    }

private:
    QSqlDatabase &m_conn;
    QHash<int, int> m_definitionOf; // pupil -> his grid's definition
    QSqlQuery m_cards, m_periods, m_lines, m_update;
};

struct ImportTimes
{
    double whole = 0;
    double load = 0; // the preload and the releases
};

// Ours, as the gradebook import does it: the pupils' cards preloaded with
// the period's lines only, the grades set through the setter, each card
// saved, all in one transaction, then the cards released.
ImportTimes OurImport(const QList<TEleve *> &eleves, int round)
{
    ImportTimes times;
    QElapsedTimer t;
    t.start();
    PrechargeBulletins(eleves, kImportPeriod);
    times.load = t.nsecsElapsed() / 1e9;
    TSaveTransaction tx;
    for (TEleve *eleve : eleves) {
        TBulletinEleve *b = eleve->GetBulletin();
        TBulletinEleveMatieres *lignes = b->GetPeriodes()->FindPeriode(kImportPeriod)->GetMatieres();
        for (int i = 0; i < lignes->Count(); ++i) {
            TBulletinEleveMatiere *l = lignes->GetItem(i);
            l->SetCote(ImportGrade(round, b->Id, l->MATIEREID));
            lignes->Add(l);
        }
        b->GetPeriodes()->SaveAll();
    }
    tx.Commit();
    const qint64 lap = t.nsecsElapsed();
    for (TEleve *eleve : eleves)
        eleve->ReleaseBulletins();
    times.whole = t.nsecsElapsed() / 1e9;
    times.load += (t.nsecsElapsed() - lap) / 1e9;
    return times;
}

// The rows of the period hold the round's grades, their stamps set.
bool ImportStored(QSqlDatabase &conn, const std::vector<ImportRow> &rows, int round)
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
            q.value(2).toString() != ImportGrade(round, rows[n].card, rows[n].line) || q.value(3).isNull())
            return false;
    }
    return n == rows.size();
}

void BM_ImportCotes(benchmark::State &state)
{
    const BenchEnv &env = g_bulletins.Get(static_cast<int>(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt, false);
    QList<int> definitions;
    const QList<TEleve *> eleves = PupilsWithCards(ecole, &definitions);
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
    TPlainImport plainImport(conn, eleves, definitions);

    // Checked once: both sides write and stamp every grade of the period.
    int round = 0;
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = NULL"));
    bool ok = eleves.size() == env.cards && rows.size() == size_t(env.cards * kSubjects) &&
              plainImport.Import(round) == int(rows.size()) && ImportStored(conn, rows, round);
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET DATE_MODIF = NULL"));
    ++round;
    OurImport(eleves, round);
    ok = ok && ImportStored(conn, rows, round);
    if (!ok) {
        state.SkipWithError("the import does not write the period's grades");
        return;
    }

    std::vector<double> ours, plain, loads;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plainImport.Import(++round);
        plain.push_back(t.nsecsElapsed() / 1e9);
        const ImportTimes times = OurImport(eleves, ++round);
        ours.push_back(times.whole);
        loads.push_back(times.load);
        state.SetIterationTime(times.whole);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
    state.counters["load_ms"] = BenchMedian(loads) * 1e3;
}

BENCHMARK(BM_ImportCotes)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_bulletins.Reset(); });
}
