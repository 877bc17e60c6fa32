// Printing one period of the in-year follow-up for a school's pupils against
// reading the same lists with bare prepared QSqlQuery statements.
//
// BM_ImpressionSuiviPeriode/n: n pupils with report cards, each with a class
// council of period 1 (two remediations), two disciplinary facts in period 1
// and one later, a morning of absence and a late arrival in period 1 and a
// learning-support record:
// - plain: the remediations with their type, the commitments, the facts of
//   the period, the absence rows of the period with their justification
//   (the day of each row read, half-days and late arrivals counted) and the
//   needs, each list in one prepared forward-only select for all the pupils
//   (bound as one list), in one transaction;
// - ours (the "Time" column): the print's data trees (LitDonneesSuivi for
//   the pupils, NoeudSuivi for each), the preview left out. The cards stay
//   read from one round to the next, as they do between two prints.
// Both sides must count the same lines (counters "lines_plain", "lines_ours").
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms".
//
// Where the time went (perf): reading pupil by pupil, five to six statements
// a pupil, each with its own bind, execution and, on SQLite, the schema
// check of a cached statement; the absence register alone (one read of the
// period per pupil) was a third. The print now reads each list for all its
// pupils in a few statements (absences through the pupils' preload, needs,
// facts, actions and commitments by lists of pupils); what remains is the
// register's and the trees' own work. On PostgreSQL the absence rows are
// half of ours, and half of that their timestamps: each is made a local
// date-time, and the C library reads the zone file again for every one of
// them (TZ unset).
// Measured on a shared machine (load 0.7-2), medians of 5 rounds: SQLite
// 12.6 ms beside 7.8 ms plain, ratio 1.6 (was 71 ms beside 19 ms read
// pupil by pupil); PostgreSQL 23.6-35.8 ms beside 11.6-18.6 ms, ratio
// 1.9-2.0.
//
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/SuiviEleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <memory>

namespace {

constexpr int kYearSuivi = 2024;
const QDateTime kDebutSuivi(QDate(kYearSuivi, 9, 1), QTime(0, 0));
const QDateTime kFinSuivi(QDate(kYearSuivi, 12, 21), QTime(0, 0)); // the day after the period

void RunSuivi(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct BenchEnvSuivi
{
    explicit BenchEnvSuivi(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kYearSuivi});
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        AddReportCards(school);
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS) "
                                 "VALUES (?, ?, 0)"));
        for (int t = 1; t <= 2; ++t) {
            q.bindValue(0, t);
            q.bindValue(1, QStringLiteral("Remédiation %1").arg(t));
            RunSuivi(q);
        }
        QSqlQuery conseil(conn), remediation(conn), fait(conn), absence(conn), info(conn);
        conseil.prepare(
            QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                           "PERIODE_BULLETIN) VALUES (?, ?, ?, 1)"));
        remediation.prepare(QStringLiteral("INSERT INTO REMEDIATION (REMEDIATION_ID, CONSEIL_CLASSE_ID, "
                                           "TYPE_REMEDIATION_ID, TEXTE) VALUES (?, ?, ?, NULL)"));
        fait.prepare(
            QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT) VALUES "
                           "(?, ?, ?, ?)"));
        absence.prepare(
            QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES "
                           "(?, ?, ?, ?)"));
        info.prepare(QStringLiteral("INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID, "
                                    "BESOINS_SPECIFIQUES) VALUES (?, ?, ?)"));
        int id = 700000;
        for (int eleve : std::as_const(school.studentIds)) {
            const int conseilId = ++id;
            conseil.bindValue(0, conseilId);
            conseil.bindValue(1, eleve);
            conseil.bindValue(2, kYearSuivi);
            RunSuivi(conseil);
            for (int t = 1; t <= 2; ++t) {
                remediation.bindValue(0, ++id);
                remediation.bindValue(1, conseilId);
                remediation.bindValue(2, t);
                RunSuivi(remediation);
            }
            const QDate jours[] = {QDate(kYearSuivi, 10, 7), QDate(kYearSuivi, 11, 12),
                                   QDate(kYearSuivi + 1, 5, 12)};
            for (const QDate &jour : jours) {
                fait.bindValue(0, ++id);
                fait.bindValue(1, eleve);
                fait.bindValue(2, QDateTime(jour, QTime(0, 0)));
                fait.bindValue(3, QStringLiteral("Fait du %1").arg(jour.toString(Qt::ISODate)));
                RunSuivi(fait);
            }
            for (int heure = 1; heure <= 5; ++heure) {
                absence.bindValue(0, eleve);
                absence.bindValue(1, QDateTime(QDate(kYearSuivi, 10, 8), QTime(0, 0)));
                absence.bindValue(2, heure);
                absence.bindValue(3, 1);
                RunSuivi(absence);
            }
            absence.bindValue(0, eleve);
            absence.bindValue(1, QDateTime(QDate(kYearSuivi, 10, 9), QTime(0, 0)));
            absence.bindValue(2, 1);
            absence.bindValue(3, 2);
            RunSuivi(absence);
            info.bindValue(0, ++id);
            info.bindValue(1, eleve);
            info.bindValue(2, QStringLiteral("Besoins de %1").arg(eleve));
            RunSuivi(info);
        }
        db.Commit();
    }
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnvSuivi, TdmComposant> g_suivi;

int CompteLignesSuivi(const TNoeudDocument &n)
{
    int total = 0;
    for (const TNoeudDocument &s : n.Enfants)
        total += int(s.Enfants.size());
    return total;
}

void BM_ImpressionSuiviPeriode(benchmark::State &state)
{
    const BenchEnvSuivi &env = g_suivi.Get(static_cast<int>(state.range(0)));
    TDatabase &db = *DataModule1->DBItm;
    TEcole ecole(QStringLiteral("0"), kYearSuivi, QString(), false, TDateTime(), std::nullopt, false);
    QList<TEleve *> eleves;
    for (int id : env.school.studentIds)
        if (TEleve *e = ecole.GetEleveById(id); e && !e->FlgSortie)
            eleves << e;

    QSqlDatabase &conn = db.Connection();
    // The pupils as one bound list: a single statement reads each list.
    QString ids = QStringLiteral("[");
    for (TEleve *e : std::as_const(eleves))
        ids += (ids.size() > 1 ? QStringLiteral(",") : QString()) + QString::number(e->ELEVE_ID);
    ids += QLatin1Char(']');
    const QString dans =
        QStringLiteral(" IN (") + db.Dialect().IntegerListSql(QStringLiteral(":e")) + QStringLiteral(")");
    QSqlQuery rem(conn), eng(conn), faits(conn), abs(conn), besoins(conn);
    for (QSqlQuery *q : {&rem, &eng, &faits, &abs, &besoins})
        q->setForwardOnly(true);
    rem.prepare(QStringLiteral("SELECT C.ELEVE_ID, T.LIBELLE, T.TYPE_CHAMPS, R.TEXTE FROM CONSEIL_CLASSE C, "
                               "REMEDIATION R, TYPE_REMEDIATION T WHERE R.CONSEIL_CLASSE_ID = "
                               "C.CONSEIL_CLASSE_ID AND T.TYPE_REMEDIATION_ID = R.TYPE_REMEDIATION_ID AND "
                               "C.ANNEE_SCOLAIRE = :a AND C.PERIODE_BULLETIN = :p AND C.ELEVE_ID") +
                dans);
    eng.prepare(
        QStringLiteral("SELECT E.ELEVE_ID, E.MATIERE_ID, C.LIBELLE, G.ENGAGEMENT1, G.ENGAGEMENT2 FROM "
                       "EVALUATION_COMPETENCE_PIA E, COMPETENCES_PIA C, ENGAGEMENTS_ELEVE G WHERE "
                       "C.COMPETENCE_PIA_ID = E.COMPETENCE_ID AND G.EVALUATION_COMPETENCE_PIA_ID = "
                       "E.EVALUATION_COMPETENCE_PIA_ID AND E.ANNEE_SCOLAIRE = :a AND E.PERIODE_NUM = "
                       ":p AND E.EVALUATION = 'NA' AND E.ELEVE_ID") +
        dans);
    faits.prepare(QStringLiteral("SELECT ELEVE_ID, RESUMES, RESUME_FAIT, DETAILS, DETAIL_FAIT FROM "
                                 "FAIT_DISCIPLINE WHERE DATE_FAIT >= :d AND DATE_FAIT < :f AND ELEVE_ID") +
                  dans);
    abs.prepare(QStringLiteral("SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.TYPE_ABSENCE, A.HEURE_RETARD, "
                               "A.PROF_ID, A.CODE_USER, J.JUSTIF_ID, J.TYPE_JUSTIF_ID, J.JUSTIF_NUM FROM "
                               "ABSENCES A LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID WHERE "
                               "A.DATE_ABS >= :d AND A.DATE_ABS < :f AND A.ELEVE_ID") +
                dans);
    besoins.prepare(
        QStringLiteral("SELECT ELEVE_ID, BESOINS_SPECIFIQUES FROM INFO_APPRENTISSAGE WHERE ELEVE_ID") + dans +
        QStringLiteral(" ORDER BY ELEVE_ID, INFO_APPRENTISSAGE_ID"));
    auto litPlain = [&] {
        int lignes = 0;
        db.StartTransaction();
        QHash<int, QSet<QString>> actions;
        for (QSqlQuery *q : {&rem, &eng}) {
            q->bindValue(QStringLiteral(":a"), kYearSuivi);
            q->bindValue(QStringLiteral(":p"), 1);
            q->bindValue(QStringLiteral(":e"), ids);
            RunSuivi(*q);
            while (q->next())
                if (q == &rem)
                    actions[q->value(0).toInt()].insert(q->value(1).toString());
                else
                    lignes += 2 + (q->value(4).toString().isEmpty() ? 0 : 1);
            q->finish();
        }
        for (const QSet<QString> &a : std::as_const(actions))
            lignes += int(a.size());
        for (QSqlQuery *q : {&faits, &abs}) {
            q->bindValue(QStringLiteral(":d"), kDebutSuivi);
            q->bindValue(QStringLiteral(":f"), kFinSuivi);
            q->bindValue(QStringLiteral(":e"), ids);
        }
        RunSuivi(faits);
        while (faits.next()) {
            benchmark::DoNotOptimize(faits.value(1).toString());
            ++lignes;
        }
        faits.finish();
        RunSuivi(abs);
        // Half-days are counted per day and period: the day of each row is
        // read, as the register does.
        QHash<int, QSet<qint64>> demiJours;
        QHash<int, int> retards;
        while (abs.next()) {
            const int eleve = abs.value(0).toInt();
            // The day as cheaply as each driver gives it: SQLite's text cut
            // to its date, PostgreSQL's timestamp as the driver made it.
            const QVariant date = abs.value(1);
            const qint64 jour = (date.typeId() == QMetaType::QString
                                     ? QDate::fromString(date.toString().left(10), Qt::ISODate)
                                     : date.toDateTime().date())
                                    .toJulianDay();
            if (abs.value(3).toInt() == 1)
                demiJours[eleve].insert(jour * 2 + (abs.value(2).toInt() > 5 ? 1 : 0));
            else
                ++retards[eleve];
            benchmark::DoNotOptimize(abs.value(7).isNull());
        }
        benchmark::DoNotOptimize(demiJours.size() + retards.size());
        abs.finish();
        lignes += 3 * int(eleves.size());
        besoins.bindValue(QStringLiteral(":e"), ids);
        RunSuivi(besoins);
        int precedent = 0;
        while (besoins.next()) {
            const int id = besoins.value(0).toInt();
            if (id != precedent && !besoins.value(1).toString().trimmed().isEmpty())
                ++lignes;
            precedent = id;
        }
        besoins.finish();
        db.Commit();
        return lignes;
    };
    auto ours = [&] {
        int lignes = 0;
        for (const SuiviEleve::TDonneesSuivi &d : SuiviEleve::LitDonneesSuivi(eleves, 1))
            lignes += CompteLignesSuivi(SuiviEleve::NoeudSuivi(d, 1));
        // The next round reads afresh, as a new print does.
        for (TEleve *e : std::as_const(eleves)) {
            e->ReleaseRegistreDiscipline();
            e->ReleaseAbsences();
            e->ReleaseInfosApprentissage();
        }
        return lignes;
    };

    int plainLignes = 0, ourLignes = 0;
    try {
        plainLignes = litPlain();
        ourLignes = ours();
    } catch (const Exception &e) {
        state.SkipWithError(e.Message().toStdString().c_str());
        return;
    }
    if (plainLignes == 0 || ourLignes != plainLignes) {
        state.SkipWithError(QStringLiteral("the two sides do not see the same lines (%1 / %2)")
                                .arg(plainLignes)
                                .arg(ourLignes)
                                .toStdString()
                                .c_str());
        return;
    }
    state.counters["lines_plain"] = plainLignes;
    state.counters["lines_ours"] = ourLignes;

    RunPlainBesideOurs(
        state, int64_t(eleves.size()), [&] { benchmark::DoNotOptimize(litPlain()); },
        [&] { benchmark::DoNotOptimize(ours()); });
}

BENCHMARK(BM_ImpressionSuiviPeriode)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_suivi.Reset(); });
}
