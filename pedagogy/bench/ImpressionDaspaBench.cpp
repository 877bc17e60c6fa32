// The four sheets of the DASPA report card of a school's pupils against
// reading the same rows with bare prepared QSqlQuery statements.
//
// BM_FeuillesDaspa/n: n pupils with report cards (four class subjects a grid),
// a DASPA card placing DASPA periods 1 to 3 on the year's periods, three
// teachers' competences a subject and a result for each on DASPA period 1:
// - plain: in one transaction, one prepared forward-only select each of the
//   DASPA cards, the year's competence results, the competences, the cards'
//   periods and lines, the study rows and the period's absences, every value
//   converted by hand;
// - ours (the "Time" column): FeuillesEleves for "Bulletin complet période
//   DASPA 1" (information sheet, competences, complement, last page), which
//   releases what it read of each pupil.
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The aim is 3x. Measured (alternating with the earlier build, a loaded
// machine): SQLite ratio 2.47-2.61 (earlier 3.10-3.28); PostgreSQL 2.22-2.39
// (earlier 2.54-2.74).
//
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ImpressionDaspa.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <memory>
#include <vector>

namespace {

constexpr int kAnneeBenchDaspa = 2024;

void ExecDaspaBench(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct BenchEnvDaspa
{
    explicit BenchEnvDaspa(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterAbsencesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAnneeBenchDaspa});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        db.StartTransaction();
        AddReportCards(school);
        QSqlQuery matieres(conn);
        matieres.prepare(
            QStringLiteral("SELECT DISTINCT MATIEREID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = ?"));
        matieres.bindValue(0, kAnneeBenchDaspa);
        ExecDaspaBench(matieres);
        QList<int> sujets;
        while (matieres.next())
            sujets << matieres.value(0).toInt();
        QSqlQuery comp(conn);
        comp.prepare(QStringLiteral("INSERT INTO COMPETENCE_GENERALE (COMPETENCE_GENERALE_ID, MATIERE_ID, "
                                    "PROFESSEUR_ID, LIBELLE) VALUES (?, ?, 1, ?)"));
        QList<QPair<int, int>> competences; // subject, competence
        int compId = 700000;
        for (int m : std::as_const(sujets))
            for (int c = 0; c < 3; ++c) {
                comp.bindValue(0, ++compId);
                comp.bindValue(1, m);
                comp.bindValue(2, QStringLiteral("Compétence %1 de %2").arg(c).arg(m));
                ExecDaspaBench(comp);
                competences.append({m, compId});
            }
        QSqlQuery etudes(conn);
        etudes.prepare(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS NULL"));
        etudes.bindValue(0, kAnneeBenchDaspa);
        ExecDaspaBench(etudes);
        QList<int> presents;
        while (etudes.next())
            presents << etudes.value(0).toInt();
        QSqlQuery carte(conn);
        carte.prepare(QStringLiteral(
            "INSERT INTO BULLETIN_DASPA (BULLETIN_DASPA_ID, ELEVE_ID, NUM_PERIODE_DEPART, P1_ANNEE, "
            "P1_NUM_PERIODE, P2_ANNEE, P2_NUM_PERIODE, P3_ANNEE, P3_NUM_PERIODE, "
            "NIVEAU_FRANCAIS_RECEPT_ORALE, "
            "LANGUE1) VALUES (?, ?, 1, ?, 1, ?, 2, ?, 3, 2, 'Arabe')"));
        QSqlQuery resultat(conn);
        resultat.prepare(QStringLiteral(
            "INSERT INTO COMPETENCE_ELEVE (COMPETENCE_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, MATIERE_ID, "
            "COMPETENCE_GENERALE_ID, PERIODE_NUM, RESULTAT) VALUES (?, ?, ?, ?, ?, 1, ?)"));
        int carteId = 800000, resultatId = 900000;
        for (int e : std::as_const(presents)) {
            carte.bindValue(0, ++carteId);
            carte.bindValue(1, e);
            for (int k = 2; k <= 4; ++k)
                carte.bindValue(k, kAnneeBenchDaspa);
            ExecDaspaBench(carte);
            for (const auto &[m, c] : std::as_const(competences)) {
                resultat.bindValue(0, ++resultatId);
                resultat.bindValue(1, e);
                resultat.bindValue(2, kAnneeBenchDaspa);
                resultat.bindValue(3, m);
                resultat.bindValue(4, c);
                resultat.bindValue(5, QString::number(1 + (e + c) % 5));
                ExecDaspaBench(resultat);
                ++lignes;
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
    int lignes = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnvDaspa, TdmComposant> g_daspa;

struct PlainDaspaRow
{
    int a = 0, b = 0, c = 0;
    QString texte;
};

void BM_FeuillesDaspa(benchmark::State &state)
{
    const BenchEnvDaspa &env = g_daspa.Get(static_cast<int>(state.range(0)));
    TDatabase &db = *DataModule1->DBItm;
    TEcole ecole(QStringLiteral("0"), kAnneeBenchDaspa, QString(), false, TDateTime(), std::nullopt, false);
    QList<TEleve *> eleves;
    for (int id : env.school.studentIds)
        if (TEleve *e = ecole.GetEleveById(id); e && !e->FlgSortie)
            eleves << e;

    const QString selects[] = {
        QStringLiteral("SELECT ELEVE_ID, NUM_PERIODE_DEPART, P1_ANNEE, LANGUE1 FROM BULLETIN_DASPA"),
        QStringLiteral("SELECT ELEVE_ID, MATIERE_ID, COMPETENCE_GENERALE_ID, RESULTAT FROM COMPETENCE_ELEVE "
                       "WHERE ANNEE_SCOLAIRE = :a"),
        QStringLiteral(
            "SELECT COMPETENCE_GENERALE_ID, MATIERE_ID, PROFESSEUR_ID, LIBELLE FROM COMPETENCE_GENERALE"),
        QStringLiteral(
            "SELECT B.ELEVEID, P.PERIODE_NUM, P.BULLETINID, P.REMARQUES_EDUCATEUR FROM BULLETIN_ELEVE B "
            "JOIN BULLETIN_ELEVE_PERIODE P ON P.BULLETINID = B.BULLETINID WHERE B.ANNEESCOLAIRE = :a"),
        QStringLiteral("SELECT M.BULLETINID, M.PERIODE_NUM, M.MATIEREID, M.COTE FROM BULLETIN_ELEVE B JOIN "
                       "BULLETIN_ELEVE_MATIERE M ON M.BULLETINID = B.BULLETINID WHERE B.ANNEESCOLAIRE = :a"),
        QStringLiteral(
            "SELECT ELEVE_ID, ANNEE_SCOLAIRE, ETUDE_ID, CLASSE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = :a"),
        QStringLiteral(
            "SELECT A.ELEVE_ID, A.HEURE, A.TYPE_ABSENCE, J.REMARQUES FROM ABSENCES A LEFT JOIN "
            "JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID WHERE A.DATE_ABS >= :d AND A.DATE_ABS < :f"),
    };
    std::vector<std::unique_ptr<QSqlQuery>> plain;
    for (const QString &s : selects) {
        auto q = std::make_unique<QSqlQuery>(db.Connection());
        q->setForwardOnly(true);
        q->prepare(s);
        plain.push_back(std::move(q));
    }
    const QString debut = QStringLiteral("%1-09-01 00:00:00").arg(kAnneeBenchDaspa);
    const QString fin = QStringLiteral("%1-01-01 00:00:00").arg(kAnneeBenchDaspa + 1);
    auto litPlain = [&] {
        std::vector<PlainDaspaRow> lignes;
        db.StartTransaction();
        for (size_t i = 0; i < plain.size(); ++i) {
            QSqlQuery &q = *plain[i];
            if (i == 6) {
                q.bindValue(QStringLiteral(":d"), debut);
                q.bindValue(QStringLiteral(":f"), fin);
            } else if (selects[i].contains(QLatin1String(":a"))) {
                q.bindValue(QStringLiteral(":a"), kAnneeBenchDaspa);
            }
            ExecDaspaBench(q);
            while (q.next())
                lignes.push_back(
                    {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString()});
            q.finish();
        }
        db.Commit();
        return lignes;
    };
    auto ours = [&] {
        int details = 0;
        const QList<ImpressionDaspa::TFeuilleDaspa> feuilles =
            ImpressionDaspa::FeuillesEleves(ecole, 3, eleves, nullptr);
        for (const ImpressionDaspa::TFeuilleDaspa &f : feuilles)
            if (f.Modele == ImpressionDaspa::kModeleCompetences)
                for (const ImpressionDaspa::TLigneFeuille &l : f.Lignes)
                    for (const ImpressionDaspa::TLigneFeuille &d : l.Details())
                        details += !d.Valeur(QStringLiteral("RESULTAT")).isEmpty();
        state.counters["sheets"] = double(feuilles.size());
        return details;
    };

    // Checked once: every result row is printed on its pupil's sheet.
    const int resultats = ours();
    if (resultats != env.lignes) {
        state.SkipWithError("the sheets do not hold every result");
        return;
    }
    state.counters["results"] = resultats;
    RunPlainBesideOurs(
        state, env.lignes, [&] { benchmark::DoNotOptimize(litPlain().size()); },
        [&] { benchmark::DoNotOptimize(ours()); });
}

BENCHMARK(BM_FeuillesDaspa)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_daspa.Reset(); });
}
