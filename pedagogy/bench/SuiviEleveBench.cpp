// Printing one period of the in-year follow-up for a school's pupils against
// reading the same lists with bare prepared QSqlQuery statements.
//
// BM_ImpressionSuiviPeriode/n: n pupils with report cards, each with a class
// council of period 1 (two remediations), two disciplinary facts in period 1
// and one later, a morning of absence and a late arrival in period 1 and a
// learning-support record:
// - plain: for each pupil, the remediations with their type, the
//   commitments, the facts of the period, the absence rows of the period
//   (counted as half-days and late arrivals) and the needs (five prepared
//   forward-only selects, bound per pupil), in one transaction;
// - ours (the "Time" column): the print's data trees (LitDonneesSuivi and
//   NoeudSuivi for each pupil), the preview left out.
// Both sides must count the same lines (counters "lines_plain", "lines_ours").
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Measured on a shared machine (load 13-16): SQLite 68-91 ms beside 19-22 ms
// plain, ratio 3.6-3.8; PostgreSQL 127 ms beside 87 ms, ratio 1.4. Loading
// the whole discipline register and learning-support record per pupil made
// SQLite 14 times slower: both are now read with the two columns needed.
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
    QSqlQuery rem(conn), eng(conn), faits(conn), abs(conn), besoins(conn);
    for (QSqlQuery *q : {&rem, &eng, &faits, &abs, &besoins})
        q->setForwardOnly(true);
    rem.prepare(
        QStringLiteral("SELECT T.LIBELLE, T.TYPE_CHAMPS, R.TEXTE FROM CONSEIL_CLASSE C, REMEDIATION R, "
                       "TYPE_REMEDIATION T WHERE R.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID AND "
                       "T.TYPE_REMEDIATION_ID = R.TYPE_REMEDIATION_ID AND C.ELEVE_ID = ? AND "
                       "C.ANNEE_SCOLAIRE = ? AND C.PERIODE_BULLETIN = ?"));
    eng.prepare(
        QStringLiteral("SELECT E.MATIERE_ID, C.LIBELLE, G.ENGAGEMENT1, G.ENGAGEMENT2 FROM "
                       "EVALUATION_COMPETENCE_PIA E, COMPETENCES_PIA C, ENGAGEMENTS_ELEVE G WHERE "
                       "C.COMPETENCE_PIA_ID = E.COMPETENCE_ID AND G.EVALUATION_COMPETENCE_PIA_ID = "
                       "E.EVALUATION_COMPETENCE_PIA_ID AND E.ELEVE_ID = ? AND E.ANNEE_SCOLAIRE = ? AND "
                       "E.PERIODE_NUM = ? AND E.EVALUATION = 'NA' ORDER BY E.MATIERE_ID"));
    faits.prepare(
        QStringLiteral("SELECT RESUME_FAIT, DETAIL_FAIT FROM FAIT_DISCIPLINE WHERE ELEVE_ID = ? AND "
                       "DATE_FAIT >= ? AND DATE_FAIT < ?"));
    abs.prepare(QStringLiteral("SELECT DATE_ABS, HEURE, TYPE_ABSENCE FROM ABSENCES WHERE ELEVE_ID = ? AND "
                               "DATE_ABS >= ? AND DATE_ABS < ? ORDER BY DATE_ABS, HEURE"));
    besoins.prepare(QStringLiteral("SELECT BESOINS_SPECIFIQUES FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = ? "
                                   "ORDER BY INFO_APPRENTISSAGE_ID"));
    auto litPlain = [&] {
        int lignes = 0;
        db.StartTransaction();
        for (TEleve *e : std::as_const(eleves)) {
            QSet<QString> actions;
            for (QSqlQuery *q : {&rem, &eng}) {
                q->bindValue(0, e->ELEVE_ID);
                q->bindValue(1, kYearSuivi);
                q->bindValue(2, 1);
                RunSuivi(*q);
                while (q->next())
                    if (q == &rem)
                        actions.insert(q->value(0).toString());
                    else
                        lignes += 2 + (q->value(3).toString().isEmpty() ? 0 : 1);
                q->finish();
            }
            lignes += int(actions.size());
            faits.bindValue(0, e->ELEVE_ID);
            faits.bindValue(1, kDebutSuivi);
            faits.bindValue(2, kFinSuivi);
            RunSuivi(faits);
            while (faits.next()) {
                benchmark::DoNotOptimize(faits.value(0).toString());
                ++lignes;
            }
            faits.finish();
            abs.bindValue(0, e->ELEVE_ID);
            abs.bindValue(1, kDebutSuivi);
            abs.bindValue(2, kFinSuivi);
            RunSuivi(abs);
            int absents = 0, retards = 0;
            while (abs.next())
                ++(abs.value(2).toInt() == 1 ? absents : retards);
            benchmark::DoNotOptimize(absents + retards);
            abs.finish();
            lignes += 3;
            besoins.bindValue(0, e->ELEVE_ID);
            RunSuivi(besoins);
            if (besoins.next() && !besoins.value(0).toString().trimmed().isEmpty())
                ++lignes;
            besoins.finish();
        }
        db.Commit();
        return lignes;
    };
    auto ours = [&] {
        int lignes = 0;
        for (TEleve *e : std::as_const(eleves)) {
            lignes += CompteLignesSuivi(SuiviEleve::NoeudSuivi(SuiviEleve::LitDonneesSuivi(*e, 1), 1));
            // The next round reads afresh, as a new print does.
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
