// The print data of the competence report cards of n pupils of the fixture
// school over its two models (secondary and primary, both by competences),
// period 2, against plain queries reading the same rows.
//
// BM_ImpressionBulletinsCompetence/n:
// - plain: in one transaction, prepared SELECTs of the period's card lines
//   of those pupils (with the class subject's type and subject), the year's
//   evaluations of the classes, the pupils' results and levels, the
//   competences of the class codes and the pupils' absence rows of the
//   period, each row kept in a hash by hand;
// - ours (the "Time" column): ComposeBulletins over the pupils of the year
//   object (loaded beforehand, as the main window holds it): cards read 32
//   pupils at a time with that period's lines, absences read per period
//   dates, evaluations one statement per table, every variable built, each
//   pupil's cached cards released.
// Every pupil gets two evaluations a subject (both kinds), a result to each
// with two levels, and a morning absent in the period.
// Counters: "ratio" (ours / plain, medians; aim at most 3), "plain_ms",
// "pupils", "variables".
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/ImpressionBulletinCompetence.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchRounds.h"

#include <QDate>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "tests/support/main/BenchMain.h"

namespace {

// The card period and the absences fall in the calendar year after this one, hence the "+ 1" where
// dates are built.
constexpr int kAnneeImpression = 2024;

// Throws on failure, so that neither the set-up nor a timed round goes on with missing rows.
void ExecImpression(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// Runs one statement and returns all its rows in memory, the values in the order of the columns.
// It serves the set-up only; it uses the module's connection, so it also sees rows the open
// transaction has not committed yet.
QList<QVariantList> LignesImpression(const QString &sql, const QVariantList &valeurs = {})
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(sql);
    for (const QVariant &v : valeurs)
        q.addBindValue(v);
    ExecImpression(q);
    QList<QVariantList> lignes;
    while (q.next()) {
        QVariantList l;
        for (int i = 0; i < q.record().count(); ++i)
            l << q.value(i);
        lignes << l;
    }
    return lignes;
}

// A school with evaluations, results, levels and absences, built afresh for each call of the
// benchmark. It leaves in ids the pupils that have a card and have not left.
struct ImpressionEnv
{
    // Everything is inserted in one transaction. The steps follow the references between rows:
    // school, cards, competences, evaluations, and only then the pupils' results, which need the
    // numbers of both.
    explicit ImpressionEnv(int nombre)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        module = std::make_unique<TestDataModule>();
        // The second figure has a floor of 16: 100 pupils give max(16, 4) = 16, 1,000 give 40.
        school = BuildSchoolFixture({nombre, std::max(16, nombre / 25), kAnneeImpression});
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        AddReportCards(school);
        QSqlQuery q(db.Connection());
        // No WHERE: the secondary and the primary model both get this total type and a layout of a
        // single empty page.
        q.prepare(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 14, LAYOUT = ?"));
        q.addBindValue(QByteArray(R"({"pages": [{}]})"));
        ExecImpression(q);

        // Three competences and two evaluations (competences and mixed) a
        // subject and class code of period 2.
        const QList<QVariantList> cours = LignesImpression(
            QStringLiteral(
                "SELECT DISTINCT CODEETUDE, MATIEREID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ?"),
            {kAnneeImpression});
        // One pair of evaluations a subject for each class and sub-class.
        const QList<QVariantList> groupes = LignesImpression(
            QStringLiteral("SELECT DISTINCT CLASSE_CODE, COALESCE(SOUS_CLASSE, '') FROM ETUDES WHERE "
                           "ANNEE_SCOLAIRE = ? AND CLASSE_CODE IS NOT NULL"),
            {kAnneeImpression});
        // The bar keeps the two parts of the key apart: without it, class "1" with sub-class "12"
        // and class "11" with sub-class "2" would share a key.
        QHash<QString, QList<QPair<int, QList<int>>>>
            evaluationsClasse; // class|sub-class -> (evaluation, competences)
        QSqlQuery comp(db.Connection());
        comp.prepare(
            QStringLiteral("INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, "
                           "NUMERO, LIBELLE) VALUES (?, ?, ?, ?, ?)"));
        QSqlQuery eval(db.Connection());
        eval.prepare(
            QStringLiteral("INSERT INTO EVALUATION_MATIERE (EVALUATION_MATIERE_ID, MATIERE_ID, PERIODE_NUM, "
                           "LIBELLE, POINT_MAX, CLASSE_CODE, SOUS_CLASSE, EVALUATION_NUM, TYPE_EVALUATION, "
                           "PROFESSEUR_ID, ANNEE_SCOLAIRE) VALUES (?, ?, 2, ?, 20, ?, ?, ?, ?, ?, ?)"));
        // The number returned is used as the first of a reserved block, three for each row of
        // cours, and counted up by hand below.
        int competence =
            DataModule1->NextCounters(QStringLiteral("COMPETENCE_MATIERE"), int(cours.size()) * 3);
        // Reserves for every pairing of a subject with a class group, though only those with the
        // same class code are inserted. The numbers left over are simply not used.
        int evaluation = DataModule1->NextCounters(QStringLiteral("EVALUATION_MATIERE"),
                                                   int(cours.size() * groupes.size()) * 2);
        for (const QVariantList &c : cours) {
            // The three competences of this subject, kept so that the evaluations below can refer
            // to them.
            QList<int> competences;
            for (int k = 0; k < 3; ++k) {
                comp.addBindValue(competence);
                comp.addBindValue(c[1]);
                comp.addBindValue(c[0]);
                comp.addBindValue(QStringLiteral("C%1").arg(k + 1));
                comp.addBindValue(QStringLiteral("Compétence %1").arg(k + 1));
                ExecImpression(comp);
                competences << competence++;
            }
            for (const QVariantList &g : groupes) {
                // A subject belongs to one class code, so the groups of other classes are passed
                // over. The sub-classes of one code each get their own pair of evaluations.
                if (g[0].toString() != c[0].toString())
                    continue;
                for (int k = 0; k < 2; ++k) {
                    eval.addBindValue(evaluation);
                    eval.addBindValue(c[1]);
                    eval.addBindValue(QStringLiteral("Evaluation %1").arg(k + 1));
                    eval.addBindValue(c[0]);
                    eval.addBindValue(g[1]);
                    eval.addBindValue(k + 1);
                    // The first evaluation is by competences (1), the second mixed (3).
                    eval.addBindValue(k == 0 ? 1 : 3);
                    eval.addBindValue(school.teacherIds.at(0));
                    eval.addBindValue(kAnneeImpression);
                    ExecImpression(eval);
                    // mid(k, 2) gives the first evaluation competences 1 and 2 and the second 2
                    // and 3, so the middle one is assessed twice. The number moves on only here,
                    // once the row that uses it is inserted.
                    evaluationsClasse[g[0].toString() + QLatin1Char('|') + g[1].toString()]
                        << qMakePair(evaluation++, competences.mid(k, 2));
                }
            }
        }

        // COALESCE turns a missing sub-class into an empty text, as in groupes; the key built from
        // these columns has to match the one used above.
        const QList<QVariantList> eleves = LignesImpression(
            QStringLiteral("SELECT DISTINCT e.ELEVE_ID, e.CLASSE_CODE, COALESCE(e.SOUS_CLASSE, '') FROM "
                           "ETUDES e JOIN BULLETIN_ELEVE b ON "
                           "b.ELEVEID = e.ELEVE_ID AND b.ANNEESCOLAIRE = e.ANNEE_SCOLAIRE WHERE "
                           "e.ANNEE_SCOLAIRE = ? AND e.DATE_SORTIE IS NULL"),
            {kAnneeImpression});
        // 8 results a pupil allow for four subjects with two evaluations each. A class with more
        // subjects would run past the reserved block, so this figure must follow the fixture.
        int resultat = DataModule1->NextCounters(QStringLiteral("EVALUATION_ELEVE"), int(eleves.size()) * 8);
        // Two levels for each of those 8 results.
        int niveau =
            DataModule1->NextCounters(QStringLiteral("EVALUATION_ELEVE_COMPETENCE"), int(eleves.size()) * 16);
        QSqlQuery r(db.Connection());
        r.prepare(
            QStringLiteral("INSERT INTO EVALUATION_ELEVE (EVALUATION_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                           "EVALUATION_MATIERE_ID, POINTS) VALUES (?, ?, ?, ?, ?)"));
        QSqlQuery n(db.Connection());
        n.prepare(
            QStringLiteral("INSERT INTO EVALUATION_ELEVE_COMPETENCE (EVALUATION_ELEVE_COMPETENCE_ID, "
                           "EVALUATION_ELEVE_ID, COMPETENCE_MATIERE_ID, RESULTAT) VALUES (?, ?, ?, ?)"));
        QSqlQuery a(db.Connection());
        a.prepare(QStringLiteral(
            "INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (?, ?, ?, 1)"));
        for (const QVariantList &e : eleves) {
            const int id = e[0].toInt();
            ids << id;
            // A class without evaluations gives an empty list, and its pupils then get absences
            // but no results.
            for (const auto &[ev, competences] :
                 evaluationsClasse.value(e[1].toString() + QLatin1Char('|') + e[2].toString())) {
                r.addBindValue(resultat);
                r.addBindValue(id);
                r.addBindValue(kAnneeImpression);
                r.addBindValue(ev);
                // Spreads the points from 8 to 19, under the maximum of 20: pupil 5 and evaluation
                // 10 give 8 + 15 % 12 = 11.
                r.addBindValue(QString::number(8 + (id + ev) % 12));
                ExecImpression(r);
                for (int c : competences) {
                    n.addBindValue(niveau++);
                    n.addBindValue(resultat);
                    n.addBindValue(c);
                    // Levels run from 1 to 4: pupil 5 and competence 10 give 1 + 15 % 4 = 4.
                    n.addBindValue(1 + (id + c) % 4);
                    ExecImpression(n);
                }
                // Moves on only after the levels, which refer to the result by this number.
                ++resultat;
            }
            // Hours 1 to 4 of 4 February 2025, one row each; the date lies within the range that
            // the plain absence query reads.
            for (int h = 1; h <= 4; ++h) {
                a.addBindValue(id);
                a.addBindValue(QStringLiteral("%1-02-04 00:00:00").arg(kAnneeImpression + 1));
                a.addBindValue(h);
                ExecImpression(a);
            }
        }
        // Committed here because the plain round opens a transaction of its own.
        db.Commit();
    }

    // Declared first, so it is destroyed after the other members.
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    // Filled by the constructor, in the order in which the pupils were read.
    QList<int> ids;
};

// Loads the pupils, prepares the plain statements, checks one untimed run of each side and then
// times them together.
void BM_ImpressionBulletinsCompetence(benchmark::State &state)
{
    ImpressionEnv env(static_cast<int>(state.range(0)));
    // GlobalParams is shared by the whole process; the copy is put back on both ways out of the
    // function.
    const TQuioGlobalParams sauve = GlobalParams;
    // Set before the year object is made, so that the loading and the composing see the same
    // values.
    GlobalParams.TOTPERIODE = 8;
    GlobalParams.ABS_AM_FIN = 5;
    GlobalParams.ABS_PM_DEB = 6;
    TEcole ecole(QStringLiteral("0"), kAnneeImpression, QString(), false, TDateTime(), std::nullopt, false);
    QList<TEleve *> eleves;
    QStringList codes;
    // A pupil the year object does not know is left out for both sides, since the plain queries
    // bind this same list. Looking the pupils up here also keeps that work out of the timing.
    for (int id : std::as_const(env.ids))
        if (TEleve *e = ecole.GetEleveById(id)) {
            eleves << e;
            // Each class code once, for the marks of the queries that go by class.
            if (!codes.contains(e->CLASSE_CODE))
                codes << e->CLASSE_CODE;
        }

    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    // One mark for each pupil. The count is fixed at preparation, so eleves must not change
    // afterwards.
    const QString dans = [&]() -> QString {
        QStringList marques;
        for (int i = 0; i < eleves.size(); ++i)
            marques << QStringLiteral("?");
        return marques.join(QLatin1Char(','));
    }();
    // The same for the class codes: codes must stay as it is once the statements are prepared.
    const QString classes = [&]() -> QString {
        QStringList marques;
        for (int i = 0; i < codes.size(); ++i)
            marques << QStringLiteral("?");
        return marques.join(QLatin1Char(','));
    }();
    QSqlQuery lignes(conn), evaluations(conn), resultats(conn), niveaux(conn), competences(conn),
        absences(conn);
    // Each result is read once from first to last, so the driver need not keep rows for going
    // back.
    for (QSqlQuery *q : {&lignes, &evaluations, &resultats, &niveaux, &competences, &absences})
        q->setForwardOnly(true);
    // The join on the period repeats the period's total on each line of the card, which saves a
    // separate statement.
    lignes.prepare(
        QStringLiteral(
            "SELECT b.ELEVEID, l.MATIEREID, mc.MATIEREID, mc.TYPE_MATIERE, l.COTE_3, l.REMARQUE1, "
            "p.COTETOTALE FROM "
            "BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON b.BULLETINID = l.BULLETINID JOIN "
            "BULLETIN_ELEVE_PERIODE p ON p.BULLETINID = l.BULLETINID AND p.PERIODE_NUM = l.PERIODE_NUM JOIN "
            "MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = l.MATIEREID WHERE l.PERIODE_NUM = 2 AND "
            "b.ANNEESCOLAIRE = ? "
            "AND b.ELEVEID IN (") +
        dans + QStringLiteral(") ORDER BY b.ELEVEID, mc.POS"));
    evaluations.prepare(
        QStringLiteral("SELECT EVALUATION_MATIERE_ID, MATIERE_ID, PERIODE_NUM, POINT_MAX, "
                       "TYPE_EVALUATION, CLASSE_CODE, SOUS_CLASSE FROM EVALUATION_MATIERE WHERE "
                       "ANNEE_SCOLAIRE = ? AND CLASSE_CODE IN (") +
        classes + QLatin1Char(')'));
    resultats.prepare(
        QStringLiteral("SELECT ELEVE_ID, EVALUATION_MATIERE_ID, POINTS FROM EVALUATION_ELEVE WHERE "
                       "ANNEE_SCOLAIRE = ? AND ELEVE_ID IN (") +
        dans + QLatin1Char(')'));
    // The level rows hold only the number of the result, so the join brings in the pupil and the
    // evaluation that form the key of the hash.
    niveaux.prepare(
        QStringLiteral("SELECT ee.ELEVE_ID, ee.EVALUATION_MATIERE_ID, c.COMPETENCE_MATIERE_ID, c.RESULTAT "
                       "FROM EVALUATION_ELEVE_COMPETENCE c JOIN EVALUATION_ELEVE ee ON "
                       "ee.EVALUATION_ELEVE_ID = c.EVALUATION_ELEVE_ID WHERE ee.ANNEE_SCOLAIRE = ? AND "
                       "ee.ELEVE_ID IN (") +
        dans + QLatin1Char(')'));
    competences.prepare(
        QStringLiteral("SELECT CODE_ETUDE, MATIERE_ID FROM COMPETENCE_MATIERE WHERE OBSOLETE IS NULL "
                       "AND CODE_ETUDE IN (") +
        classes + QLatin1Char(')'));
    // The two dates come before the pupils in the text, and have to be bound in that order.
    absences.prepare(
        QStringLiteral("SELECT ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID FROM ABSENCES WHERE "
                       "DATE_ABS >= ? AND DATE_ABS <= ? AND ELEVE_ID IN (") +
        dans + QLatin1Char(')'));
    // From 6 January to 31 March 2025, both ends included; the fixture's absences of 4 February
    // fall inside.
    const QDate debut(kAnneeImpression + 1, 1, 6), fin(kAnneeImpression + 1, 3, 31);
    // Binds by position and runs the statement: first the leading values, then the pupils, then
    // the class codes. A statement's marks must come in that order. After a run, addBindValue
    // starts again at the first mark, so the same statement can be bound anew each round.
    auto lie = [&](QSqlQuery &q, const QVariantList &avant, bool pupils, bool codesClasse) {
        for (const QVariant &v : avant)
            q.addBindValue(v);
        if (pupils)
            for (TEleve *e : std::as_const(eleves))
                q.addBindValue(e->ELEVE_ID);
        if (codesClasse)
            for (const QString &c : std::as_const(codes))
                q.addBindValue(c);
        ExecImpression(q);
    };
    // Filled by the plain round; zero after the trial means that it read nothing.
    qint64 rangs = 0;
    // Runs the six reads in one transaction and keeps the rows in hashes that last only for the
    // round, so that each round builds them again.
    const auto plain = [&] {
        DataModule1->DBItm->StartTransaction();
        // A list for each pupil, as a card has several lines.
        QHash<int, QList<QVariantList>> parEleve;
        lie(lignes, {kAnneeImpression}, true, false);
        while (lignes.next())
            parEleve[lignes.value(0).toInt()]
                << QVariantList{lignes.value(1), lignes.value(2), lignes.value(3),
                                lignes.value(4), lignes.value(5), lignes.value(6)};
        QHash<int, QVariantList> evals;
        lie(evaluations, {kAnneeImpression}, false, true);
        while (evaluations.next())
            evals.insert(evaluations.value(0).toInt(),
                         {evaluations.value(1), evaluations.value(2), evaluations.value(3),
                          evaluations.value(4), evaluations.value(5), evaluations.value(6)});
        QHash<qint64, QString> points;
        lie(resultats, {kAnneeImpression}, true, false);
        // Pupil in the upper 32 bits, evaluation in the lower: pupil 3 and evaluation 7 give 3 *
        // 2^32 + 7 = 12884901895. This keeps pairs apart as long as the ids are not negative.
        while (resultats.next())
            points.insert((qint64(resultats.value(0).toInt()) << 32) | resultats.value(1).toInt(),
                          resultats.value(2).toString());
        QHash<qint64, QList<QPair<int, int>>> lv;
        lie(niveaux, {kAnneeImpression}, true, false);
        // The same key as for the points, but with a list, since one result carries several
        // levels.
        while (niveaux.next())
            lv[(qint64(niveaux.value(0).toInt()) << 32) | niveaux.value(1).toInt()]
                << qMakePair(niveaux.value(2).toInt(), niveaux.value(3).toInt());
        QHash<QString, int> nombre;
        lie(competences, {}, false, true);
        // Counts the competences by class code and subject; the control character between the two
        // keeps different pairs from forming the same text.
        while (competences.next())
            ++nombre[competences.value(0).toString() + QChar(1) + competences.value(1).toString()];
        QHash<int, QList<QVariantList>> abs;
        // The bounds are bound as text with a time of midnight, the form in which the fixture
        // wrote the dates, for instance "2025-01-06 00:00:00".
        lie(absences,
            {QStringLiteral("%1 00:00:00").arg(debut.toString(Qt::ISODate)),
             QStringLiteral("%1 00:00:00").arg(fin.toString(Qt::ISODate))},
            true, false);
        while (absences.next())
            abs[absences.value(0).toInt()]
                << QVariantList{BenchStoredDate(absences.value(1)).Value(), absences.value(2),
                                absences.value(3), absences.value(4)};
        DataModule1->DBItm->Commit();
        // Adds up the entries of the hashes, not the rows read: a pupil with many lines counts
        // once in parEleve. It also gives the hashes a use, so the work of filling them has a
        // result.
        rangs = parEleve.size() + evals.size() + points.size() + lv.size() + nombre.size() + abs.size();
    };
    ImpressionBulletinCompetence::TDemandeImpression d;
    // The request holds a pointer to the local year object, so it must not outlive this function.
    d.Ecole = &ecole;
    d.Eleves = eleves;
    d.Periode = 2;
    ImpressionBulletinCompetence::TResultatImpression resultat;
    // One untimed run of each side, to have something to check before the timing.
    plain();
    resultat = ImpressionBulletinCompetence::ComposeBulletins(d);
    // Both models must show up, the secondary and the primary; with one missing, the timing would
    // cover only part of the work.
    if (resultat.Bulletins.size() != eleves.size() || resultat.Modeles.size() != 2 || rangs == 0) {
        const std::string message = QStringLiteral("ours printed %1 of %2 pupils over %3 models")
                                        .arg(resultat.Bulletins.size())
                                        .arg(eleves.size())
                                        .arg(resultat.Modeles.size())
                                        .toStdString();
        state.SkipWithError(message.c_str());
        GlobalParams = sauve;
        return;
    }
    // Each round replaces the previous result, so the last one is still there for the count below.
    RunPlainBesideOurs(state, int64_t(eleves.size()), plain, [&] {
        resultat = ImpressionBulletinCompetence::ComposeBulletins(d);
        benchmark::DoNotOptimize(resultat.Bulletins.size());
    });
    // Counted after the timing, over the cards of the last round.
    int variables = 0;
    for (const auto &b : std::as_const(resultat.Bulletins))
        variables += int(b.Variables.size());
    state.counters["pupils"] = double(eleves.size());
    state.counters["variables"] = double(variables);
    GlobalParams = sauve;
}

} // namespace

// The rounds report their own time, as one round runs both sides and only ours is meant for the
// "Time" column.
BENCHMARK(BM_ImpressionBulletinsCompetence)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// No callback to release anything: the school is a local of the benchmark function and goes when
// that returns.
int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv);
}
