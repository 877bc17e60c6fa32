/*
 * Builds the data of a competence printout in two steps that must run in order.
 * InsereCompetencesCarte writes subjects, model and competences straight to the database;
 * EvalueCarte then works through the loaded school to create the grid's definition, the card and
 * its evaluations. The second step finds the model and the competences by the identifiers the
 * first one stored, so the constants and the numbers in both tables have to agree.
 */
#pragma once

// The report card of the competence printout: a pupil of a general class
// whose card evaluates French (1.1 not acquired, 1.2 acquired, 1.3 being
// acquired, under the heading 1) and mathematics (1 not acquired).

#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/PanneauPIA.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace FixtureRemediations {

// Serves as subject and as class subject identifier alike, which is why the same constant fits
// both the subject insert and the lookup by class subject in EvalueCarte.
constexpr int kFrancaisCarte = 9401;
constexpr int kMathCarte = 9402;
constexpr int kModeleCarte = 320;

// The subjects, the model and the competences of the pupil's grid.
inline void InsereCompetencesCarte(const BulletinsBuilder::EleveGrille &premier, int annee)
{
    using namespace BulletinsBuilder;
    InsereMatiere({kFrancaisCarte, QStringLiteral("Français")});
    InsereMatiere({kMathCarte, QStringLiteral("Mathématique")});
    InsereMatieresClasse(premier.classe, premier.grille, annee,
                         {{kFrancaisCarte, kFrancaisCarte, 1}, {kMathCarte, kMathCarte, 2}});
    InsereModele({kModeleCarte, QStringLiteral("Secondaire"), 5, TroisPeriodes(annee)});
    // Id, number, label, parent, heading, subject.
    const struct
    {
        int id;
        // Not unique: "1" is both the French heading and the mathematics competence, so rows are
        // told apart by id.
        const char *numero;
        const char *libelle;
        // 0 stands for no parent and is written as NULL. A parent is listed before its children.
        int parent;
        bool titre;
        int matiere;
    } competences[] = {
        {100, "1", "Lire", 0, true, kFrancaisCarte},
        {101, "1.1", "Comprendre", 100, false, kFrancaisCarte},
        {102, "1.2", "Résumer", 100, false, kFrancaisCarte},
        {103, "1.3", "Ecouter", 100, false, kFrancaisCarte},
        {201, "1", "Calculer", 0, false, kMathCarte},
    };
    // Runs on across subjects instead of restarting: the French rows get 1 to 4 and "Calculer"
    // gets 5.
    int pos = 0;
    for (const auto &c : competences) {
        // The readable text goes to LIBELLE2, while LIBELLE receives a single dot. Labels are
        // pasted between SQL quotes, so a new one must not contain an apostrophe.
        ExecSql(QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE, "
                               "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (%1, 'F', '%2', '%3', '.', %4, %5)")
                    .arg(c.id)
                    .arg(QString::fromLatin1(c.numero), QString::fromUtf8(c.libelle))
                    .arg(c.parent > 0 ? QString::number(c.parent) : QStringLiteral("NULL"))
                    .arg(c.titre ? QStringLiteral("1") : QStringLiteral("NULL")));
        // The key is derived from the competence, 101 giving 6101, and stays unique as long as the
        // ids above do.
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                               "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (%1, %2, %3, %4)")
                    .arg(6000 + c.id)
                    .arg(c.id)
                    .arg(c.matiere)
                    .arg(++pos));
    }
}

// The grid's definition, the pupil's card and its evaluations, saved; the
// card is released after.
inline void EvalueCarte(TEcole &ecole, const BulletinsBuilder::EleveGrille &premier, int annee)
{
    Q_UNUSED(annee);
    TClassesBulletins *definitions = ecole.GetClassesBulletins();
    definitions->CreeDepuisModele(premier.classe, premier.grille,
                                  ecole.GetModelesBulletins()->FindById(kModeleCarte));
    // EXPECT records a failure and lets the function go on, so later failures may only be
    // consequences of this one.
    EXPECT_TRUE(definitions->Save());
    TEleve *eleve = ecole.GetEleveById(premier.eleveId);
    TBulletinEleve *b = eleve->CreeBulletin();
    PanneauPIA::LieCompetences(b, &ecole);
    // Heading 100 gets no evaluation of its own. Only 103 is placed in period 2; the others are in
    // period 1.
    const struct
    {
        int competence;
        int periode;
        int matiere;
        const char *evaluation;
    } evaluations[] = {{101, 1, kFrancaisCarte, "NA"},
                       {102, 1, kFrancaisCarte, "A"},
                       {103, 2, kFrancaisCarte, "CA"},
                       {201, 1, kMathCarte, "NA"}};
    for (const auto &e : evaluations) {
        // The chain is followed without null tests: each row must name a period and a class
        // subject that the card has.
        TBulletinEleveMatiereCompetences *l = b->GetPeriodes()
                                                  ->FindPeriode(e.periode)
                                                  ->GetMatieres()
                                                  ->GetByMatiereClasseId(e.matiere)
                                                  ->GetCompetences();
        l->SetEvaluation(ecole.GetCompetences()->FindById(e.competence), QString::fromLatin1(e.evaluation));
        // Saved for each row, so the French lines of period 1 are saved twice, once for 101 and
        // once for 102.
        EXPECT_TRUE(l->Save());
    }
    // Comes last, because b and the collections reached through it belong to the card being
    // released.
    eleve->ReleaseBulletins();
}

} // namespace FixtureRemediations
