// The cost of filling the report variables of 1,000 cards, as the printing
// does one pupil after the other, against reading the same rows with bare
// QSqlQuery.
//
// BM_VariablesBulletins/n, both sides on the same database, round after round:
// - plain: the year's card rows, their periods and their lines, the year's
//   study rows with their class and grid, and the year's absence rows: five
//   prepared forward-only selects in all, values converted by hand and put
//   under their pupil;
// - ours (the "Time" column): as the printing walks its selection, the cards
//   read 256 pupils ahead (TCartesEnAvance), then per pupil
//   RemplitVariablesBulletin (common variables, families, periods with their
//   absences and remarks), then ReleaseBulletins. The year, its definitions
//   and the grids' class subjects are loaded once, before the rounds.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms" and
// "variables" (per card). Filling should cost at most three times the read.
// Measured beside the five selects (17 Dec, load 2-3 on 8 shared cores,
// medians of 5): SQLite 2.81 (plain 117 ms), PostgreSQL 2.37 (plain 260 ms);
// before the cards were read ahead, card by card (three statements a card),
// 3.70 and 3.43. What is left per pupil is the absences' read; in the
// profile (perf, SQLite) the cards' objects made and freed (allocation and
// destructors about 15%) and the figures' formatting (`EvalNumbers`, log10:
// about 8%) weigh more than SQLite itself (5%).
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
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
#include "reportcard/VariablesBulletin.h"
#include "reportcard/bench/CardVariablesBench.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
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
constexpr int kModel = 390;

void Run(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

QDate PeriodStart(int p)
{
    return QDate(kYear, 9, 1).addMonths(2 * (p - 1));
}

// The school with a model of four periods of 20 (calculation type 0), a
// definition per grid, ten class subjects per grid (the last two activities)
// and a graded card per pupil with remarks, a titular comment and three
// absent periods a period.
struct BenchEnv
{
    explicit BenchEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL) VALUES (%1, "
                                 "'Secondaire', 0)")
                      .arg(kModel));
        Run(q);
        q.prepare(QStringLiteral("INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, "
                                 "TYPE_PERIODE, OUVERT, DATE_DEBUT, DATE_FIN) VALUES (%1, ?, ?, 20, 1, '0', ?, ?)")
                      .arg(kModel));
        for (int p = 1; p <= kPeriods; ++p) {
            q.bindValue(0, p);
            q.bindValue(1, QStringLiteral("Période %1").arg(p));
            q.bindValue(2, QDateTime(PeriodStart(p), QTime(0, 0)));
            q.bindValue(3, QDateTime(PeriodStart(p + 1).addDays(-1), QTime(0, 0)));
            Run(q);
        }
        InsertCardSubjects(conn, kFirstSubject, kSubjects);
        const QList<QPair<QString, QString>> grids = YearGrids(conn, kYear);
        QSqlQuery mc(conn);
        mc.prepare(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                                  "ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, NB_HEURE_MATIERE) VALUES (?, ?, ?, ?, "
                                  "?, ?, ?, 2)"));
        QSqlQuery def(conn);
        def.prepare(QStringLiteral("INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
                                   "ANNEESCOLAIRE) VALUES (?, ?, ?, %1, ?)")
                        .arg(kModel));
        QSqlQuery defp(conn);
        defp.prepare(QStringLiteral("INSERT INTO BULLETIN_CLASSE_PERIODE (BULLETINCLASSEID, PERIODENUM, LIBELLE, "
                                    "COTE_TOTAL, COTE_COMPOR, TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN) VALUES (?, ?, "
                                    "?, 20, 10, 1, ?, ?)"));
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
                defp.bindValue(3, QDateTime(PeriodStart(p), QTime(0, 0)));
                defp.bindValue(4, QDateTime(PeriodStart(p + 1).addDays(-1), QTime(0, 0)));
                Run(defp);
            }
            firstClassSubject.insert(key, id + 1);
            for (int m = 0; m < kSubjects; ++m) {
                mc.bindValue(0, ++id);
                mc.bindValue(1, classe);
                mc.bindValue(2, grille);
                mc.bindValue(3, kYear);
                mc.bindValue(4, kFirstSubject + m);
                mc.bindValue(5, m + 1);
                mc.bindValue(6, m < kSubjects - 2 ? QStringLiteral("0") : QStringLiteral("1"));
                Run(mc);
            }
        }
        QSqlQuery card(conn);
        card.prepare(QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, "
                                    "BULLETINCLASSEID) VALUES (?, ?, ?, ?)"));
        QSqlQuery period(conn);
        period.prepare(QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE, "
                                      "REMARQUES_EDUCATEUR, REMCOMPETTRANSVERS) VALUES (?, ?, 0, ?, ?)"));
        QSqlQuery line(conn);
        line.prepare(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE, "
                                    "COTE_COMPORTEMENT, REMARQUE1) VALUES (?, ?, ?, ?, ?, ?)"));
        QSqlQuery absence(conn);
        absence.prepare(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (?, ?, "
                                       "?, 1)"));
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
                period.bindValue(3, QStringLiteral("Continue ainsi"));
                Run(period);
                for (int m = 0; m < kSubjects; ++m) {
                    line.bindValue(0, cardId);
                    line.bindValue(1, p);
                    line.bindValue(2, firstClassSubject.value(key) + m);
                    line.bindValue(3, QString(QString::number(8 + (cardId + m + p) % 12) + QStringLiteral(",5")));
                    line.bindValue(4, QStringLiteral("8"));
                    line.bindValue(5, m % 3 == 0 ? QStringLiteral("Remarque %1").arg(m) : QString());
                    Run(line);
                }
                // A Monday of the period, three morning periods.
                QDate jour = PeriodStart(p).addDays(14);
                while (jour.dayOfWeek() != 1)
                    jour = jour.addDays(1);
                for (int h = 1; h <= 3; ++h) {
                    absence.bindValue(0, pupil);
                    absence.bindValue(1, QDateTime(jour, QTime(0, 0)));
                    absence.bindValue(2, h);
                    Run(absence);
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

TBenchEnvCache<BenchEnv, TdmComposant> g_variables;

struct PlainAbsence
{
    TDateTime date;
    int heure = 0, type = 0, justificatif = 0;
};

struct PlainPupilCard
{
    const PlainCard *card = nullptr;
    QStringList study;
    std::vector<PlainAbsence> absences;
};

struct PlainYearCards
{
    std::vector<PlainCard> cards;
    QHash<int, PlainPupilCard> pupils;
};

// The plain way: the year's cards by their three selects, then the year's
// study rows and absences, each row put under its pupil.
struct PlainReader
{
    explicit PlainReader(QSqlDatabase &conn) : cards(conn), study(conn), absences(conn)
    {
        for (QSqlQuery *q : {&study, &absences})
            q->setForwardOnly(true);
        study.prepare(QStringLiteral(
            "SELECT ETUDES.*, CLASSE.DEGRE, CLASSE.ANNEE, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, "
            "GRILLE.DESCRIPTIF, GRILLE.PHASE, GRILLE.SECTEUR_PROFESS, GRILLE.GROUPE_PROFESS, GRILLE.METIER "
            "FROM ETUDES LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = "
            "ETUDES.GRILLE_CODE LEFT JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE WHERE "
            "ETUDES.ANNEE_SCOLAIRE = ?"));
        absences.prepare(
            QStringLiteral("SELECT ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID FROM ABSENCES WHERE "
                           "DATE_ABS >= ? AND DATE_ABS < ? ORDER BY ELEVE_ID, DATE_ABS, HEURE"));
    }

    PlainYearCards Read()
    {
        PlainYearCards r;
        r.cards = cards.Read(kYear, kYear);
        r.pupils.reserve(qsizetype(r.cards.size()));
        for (const PlainCard &c : r.cards)
            r.pupils[c.pupil].card = &c;
        study.bindValue(0, kYear);
        Run(study);
        const int eleve = study.record().indexOf(QStringLiteral("ELEVE_ID"));
        const int descriptif = study.record().indexOf(QStringLiteral("DESCRIPTIF"));
        const int annee = study.record().indexOf(QStringLiteral("ANNEE"));
        while (study.next())
            r.pupils[study.value(eleve).toInt()].study << study.value(descriptif).toString()
                                                       << study.value(annee).toString();
        study.finish();
        absences.bindValue(0, QDateTime(QDate(kYear, 9, 1), QTime(0, 0)));
        absences.bindValue(1, QDateTime(QDate(kYear + 1, 7, 1), QTime(0, 0)));
        Run(absences);
        while (absences.next())
            r.pupils[absences.value(0).toInt()].absences.push_back(
                {BenchStoredDate(absences.value(1)), absences.value(2).toInt(), absences.value(3).toInt(),
                 absences.value(4).toInt()});
        absences.finish();
        return r;
    }

    TPlainYearCardsReader cards;
    QSqlQuery study, absences;
};

void BM_VariablesBulletins(benchmark::State &state)
{
    const BenchEnv &env = g_variables.Get(static_cast<int>(state.range(0)));
    Clock::SetFixed(TDateTime::EncodeDateTime(kYear + 1, 5, 20, 10, 0, 0));
    GlobalParams.TOTPERIODE = 8;
    GlobalParams.ABS_AM_FIN = 5;
    GlobalParams.ABS_PM_DEB = 6;
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt, false);
    const QList<TEleve *> eleves = PupilsWithCards(ecole);
    PlainReader plainReader(conn);

    // Checked once: every card gives its subjects, periods and absences, the
    // plain side the same pupils' rows.
    const PlainYearCards lu = plainReader.Read();
    bool ok = eleves.size() == env.cards && lu.pupils.size() == eleves.size();
    qsizetype variables = 0;
    for (qsizetype i = 0; ok && i < eleves.size(); ++i) {
        const QStringList v = FillCardVariables(eleves[i]);
        variables += v.size();
        const PlainPupilCard plain = lu.pupils.value(eleves[i]->ELEVE_ID);
        ok = plain.card && plain.card->lines.size() == size_t(kPeriods * kSubjects) && !plain.study.isEmpty() &&
             plain.absences.size() == size_t(3 * kPeriods) && v.contains(QStringLiteral("MAT8=Cours 7")) &&
             v.contains(QStringLiteral("ACT2=Cours 9")) && v.contains(QStringLiteral("ABSNJUSP1=1")) &&
             v.contains(QStringLiteral("P4CM=/20"));
    }
    if (!ok) {
        state.SkipWithError("the variables do not hold the cards' subjects, periods and absences");
        Clock::Reset();
        return;
    }

    RunPlainBesideVariables(state, eleves, variables, [&] {
        const PlainYearCards r = plainReader.Read();
        benchmark::DoNotOptimize(r.pupils.size());
    });
    Clock::Reset();
}

BENCHMARK(BM_VariablesBulletins)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_variables.Reset(); });
}
