// The competence evaluation workspace selecting a class group, against the
// same rows read bare.
//
// The school: teacher A's subject with 10 competences, A's 20 mixed
// evaluations of the open period each over the 10 competences, 30 pupils of
// the secondary model (type 14) with a result for every evaluation and a
// level for every competence (600 results, 6,000 levels).
//
// BM_SelectionGroupe: 6040 to TFrmBulletinProfesseur4 on "Toutes les
// évaluations", the group alternating between the same pupils in two orders
// (A's pupil first) so that every round is another group and reads again
// (results, levels, the first pupil's card).
// - plain: in one transaction, six prepared SELECTs: A's evaluations of the
//   year, their competences, the subject's competences, the group's results,
//   their levels (joined), and the first pupil's card lines; the rows kept
//   in plain structures;
// - ours (the "Time" column): the window's handling of 6040.
// Counters: "ratio" (ours / plain, medians; aim at most 3), "plain_ms".
// Measured (17 Dec, load 4-5 on 8 shared cores, medians of 5): SQLite 2.56
// (plain 3.4 ms), PostgreSQL 2.90 (plain 7.3 ms).
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "gradeentry/EvaluationsCompetences.h"
#include "gradeentry/tests/EvaluationsCompetencesFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseur4.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "shell/WindowMessages.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchRounds.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

#include "tests/support/main/BenchMain.h"

namespace {

using namespace competencesfixture;

constexpr int kElevesGroupe = 30;
constexpr int kEvaluationsGroupe = 20;
constexpr int kCompetencesGroupe = 10;

void ExecGroupe(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct GroupeEnv
{
    GroupeEnv()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        module = std::make_unique<TestDataModule>();
        c = ConstruitEcoleCompetences(kCompetencesGroupe);
        eleves = IdsEspace(QStringLiteral("SELECT e.ELEVE_ID FROM ETUDES e JOIN BULLETIN_ELEVE b ON b.ELEVEID = "
                                          "e.ELEVE_ID JOIN BULLETIN_CLASSE d ON d.BULLETINCLASSEID = "
                                          "b.BULLETINCLASSEID WHERE e.ANNEE_SCOLAIRE = ? AND d.MODELEID = ? AND "
                                          "e.DATE_SORTIE IS NULL AND e.ELEVE_ID <> ? ORDER BY e.ELEVE_ID"),
                           {kAnneeEspace, kModeleCompetences, c.espace.elevesA.at(0)});
        eleves.prepend(c.espace.elevesA.at(0));
        eleves = eleves.mid(0, kElevesGroupe);
        for (int i = 0; i < kEvaluationsGroupe; ++i)
            evaluations << AjouteEvaluationCompetences(c, c.espace.profA, kPeriodeOuverteCompetences,
                                                       kEvaluationMixte, 20, c.competences,
                                                       QStringLiteral("Evaluation %1").arg(i + 1));
        RemplitResultats(eleves, evaluations, c.competences, QStringLiteral("12,5"));
    }

    std::unique_ptr<TestDataModule> module;
    TEcoleCompetences c;
    QList<int> eleves;
    QList<int> evaluations;
};

std::unique_ptr<GroupeEnv> g_groupe;

struct NiveauLu
{
    int competence;
    int resultat;
};

void BM_SelectionGroupe(benchmark::State &state)
{
    if (!g_groupe)
        g_groupe = std::make_unique<GroupeEnv>();
    GroupeEnv &env = *g_groupe;
    if (env.eleves.size() < kElevesGroupe) {
        state.SkipWithError("the fixture lacks 30 pupils of the secondary model");
        return;
    }
    GlobalParams.ANNEE = kAnneeEspace;
    TEcole ecole(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(), std::nullopt, false);
    // The same pupils in two orders, A's pupil first (the evaluations are
    // those of the first pupil's class): two groups for the window, the
    // same rows.
    TListeEleves listes[2];
    for (int id : env.eleves) {
        listes[0].Lignes.append({QString(), ecole.GetEleveById(id)});
        if (id == env.eleves.first())
            listes[1].Lignes.prepend({QString(), ecole.GetEleveById(id)});
        else
            listes[1].Lignes.insert(1, {QString(), ecole.GetEleveById(id)});
    }
    GlobalVar.MatiereSelectionnee = ecole.GetMatieres()->FindById(env.c.matiere);
    TFrmBulletinProfesseur4 f;
    f.Init(&ecole, env.c.espace.profA);
    f.TabVue->setCurrentIndex(1);
    int tour = 0;
    const auto ours = [&] {
        GlobalVar.ElevesGroupe = &listes[tour++ % 2];
        TWindowMessage m(MSG_GROUPE_SELECTIONNE);
        QCoreApplication::sendEvent(&f, &m);
    };
    // Every pupil with his competences, every cell of a level filled once.
    const auto complet = [&] {
        int niveaux = 0;
        for (int i = 0; i < f.TreePIA->topLevelItemCount(); ++i)
            for (int k = 0; k < f.TreePIA->topLevelItem(i)->childCount(); ++k)
                for (int col = 1; col < f.TreePIA->columnCount(); ++col)
                    niveaux +=
                        f.NiveauColonne(col) > 0 && !f.TreePIA->topLevelItem(i)->child(k)->text(col).isEmpty();
        return f.TreePIA->topLevelItemCount() == kElevesGroupe && f.Selection().size() == kEvaluationsGroupe &&
               niveaux == kElevesGroupe * kEvaluationsGroupe * kCompetencesGroupe;
    };
    ours();
    if (!complet()) {
        state.SkipWithError("the workspace does not show every result");
        return;
    }
    // The other order is another group: the window reads it again.
    ours();
    if (!complet() || f.TreePIA->topLevelItem(1)->text(0) != listes[1].Lignes.at(1).second->GetNomPrenom()) {
        state.SkipWithError("the second group is not read");
        return;
    }

    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    const auto plain = [&] {
        conn.transaction();
        QSqlQuery evals(conn);
        evals.prepare(QStringLiteral("SELECT EVALUATION_MATIERE_ID, PERIODE_NUM, MATIERE_ID, CLASSE_CODE, SOUS_CLASSE, "
                                     "EVALUATION_NUM, LIBELLE, DATE_EVALUATION, TYPE_EVALUATION, POINT_MAX FROM "
                                     "EVALUATION_MATIERE WHERE ANNEE_SCOLAIRE = ? AND PROFESSEUR_ID = ?"));
        evals.addBindValue(kAnneeEspace);
        evals.addBindValue(env.c.espace.profA);
        ExecGroupe(evals);
        QList<int> ids;
        QStringList libelles;
        while (evals.next()) {
            ids << evals.value(0).toInt();
            libelles << evals.value(6).toString();
        }
        QSqlQuery liens(conn);
        liens.prepare(QStringLiteral("SELECT l.EVALUATION_MATIERE_ID, l.COMPETENCE_MATIERE_ID FROM "
                                     "EVALUATION_MATIERE_COMPETENCE l JOIN EVALUATION_MATIERE m ON "
                                     "m.EVALUATION_MATIERE_ID = l.EVALUATION_MATIERE_ID WHERE m.ANNEE_SCOLAIRE = ? "
                                     "AND m.PROFESSEUR_ID = ?"));
        liens.addBindValue(kAnneeEspace);
        liens.addBindValue(env.c.espace.profA);
        ExecGroupe(liens);
        QHash<int, QList<int>> competencesEval;
        while (liens.next())
            competencesEval[liens.value(0).toInt()] << liens.value(1).toInt();
        QSqlQuery comps(conn);
        comps.prepare(QStringLiteral("SELECT COMPETENCE_MATIERE_ID, NUMERO, LIBELLE FROM COMPETENCE_MATIERE WHERE "
                                     "MATIERE_ID = ?"));
        comps.addBindValue(env.c.matiere);
        ExecGroupe(comps);
        QHash<int, QString> textes;
        while (comps.next())
            textes.insert(comps.value(0).toInt(), comps.value(1).toString() + QLatin1Char(' ') +
                                                      comps.value(2).toString());
        // The group's pupils, one placeholder each.
        const QString groupe = QStringList(env.eleves.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        QSqlQuery resultats(conn);
        resultats.prepare(QStringLiteral("SELECT EVALUATION_ELEVE_ID, EVALUATION_MATIERE_ID, POINTS, DATE_MODIF FROM "
                                         "EVALUATION_ELEVE WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID IN (") +
                          groupe + QLatin1Char(')'));
        QSqlQuery lus(conn);
        lus.prepare(QStringLiteral("SELECT n.EVALUATION_ELEVE_ID, n.COMPETENCE_MATIERE_ID, n.RESULTAT FROM "
                                   "EVALUATION_ELEVE_COMPETENCE n JOIN EVALUATION_ELEVE r ON r.EVALUATION_ELEVE_ID = "
                                   "n.EVALUATION_ELEVE_ID WHERE r.ANNEE_SCOLAIRE = ? AND r.ELEVE_ID IN (") +
                    groupe + QLatin1Char(')'));
        for (QSqlQuery *q : {&resultats, &lus}) {
            q->addBindValue(kAnneeEspace);
            for (int eleve : env.eleves)
                q->addBindValue(eleve);
        }
        QHash<int, QList<NiveauLu>> niveauxLus;
        QHash<int, QString> points;
        ExecGroupe(resultats);
        while (resultats.next())
            points.insert(resultats.value(0).toInt(), resultats.value(2).toString());
        ExecGroupe(lus);
        while (lus.next())
            niveauxLus[lus.value(0).toInt()].append({lus.value(1).toInt(), lus.value(2).toInt()});
        QSqlQuery lignes(conn);
        lignes.prepare(QStringLiteral("SELECT l.MATIEREID, l.COTE, l.COTE_3, l.REMARQUE1 FROM BULLETIN_ELEVE_MATIERE l "
                                      "JOIN BULLETIN_ELEVE b ON b.BULLETINID = l.BULLETINID WHERE b.ELEVEID = ? AND "
                                      "b.ANNEESCOLAIRE = ?"));
        lignes.addBindValue(env.eleves.first());
        lignes.addBindValue(kAnneeEspace);
        ExecGroupe(lignes);
        QStringList cotes;
        while (lignes.next())
            cotes << lignes.value(2).toString();
        conn.commit();
        benchmark::DoNotOptimize(niveauxLus.size() + points.size() + textes.size() + cotes.size());
        return std::pair{points.size(), niveauxLus.size()};
    };
    // The plain side reads every result of the group and their levels.
    const auto [resultatsLus, avecNiveaux] = plain();
    if (resultatsLus != kElevesGroupe * kEvaluationsGroupe || avecNiveaux != resultatsLus) {
        state.SkipWithError("the plain side does not read the group's results and levels");
        return;
    }
    RunPlainBesideOurs(state, kElevesGroupe, plain, ours);
    GlobalVar.ElevesGroupe = nullptr;
    GlobalVar.MatiereSelectionnee = nullptr;
}

BENCHMARK(BM_SelectionGroupe)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_groupe.reset(); });
}
