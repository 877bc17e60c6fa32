/*
 * Gives one pupil a card with three subjects and, on request, a fixed set of PIA codes and
 * commitments. The free functions insert rows and can also be used outside the fixture: the
 * catalogue first, then a grid that refers to it, then evaluations, then commitments that name an
 * evaluation. The constructor stops after creating the card, so a test sees a pupil without codes
 * until it calls EvalueRap. That method writes behind the school's back and therefore releases the
 * pupil's PIA cache.
 */
#pragma once

// A general-class pupil whose card has French (a heading, "Lire", "Ecrire"),
// mathematics ("Calculer", "Lire") and sport without PIA competences; the
// PIA codes and commitments of the report tests.

#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureRemediations.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace FixtureRapportsPIA {

using namespace BulletinsBuilder;

inline constexpr int kAnneeRap = 2024;
inline constexpr int kFrancaisRap = 9501;
inline constexpr int kMathRap = 9502;
inline constexpr int kSportRap = 9503;
inline constexpr int kModeleRap = 330;
// The same numbers are written out in the SQL of InsereCatalogueRap and must agree with it.
inline constexpr int kLire = 1, kEcrire = 2, kTitre = 3, kCalculer = 4;

// `matiere` is the subject and not the class subject, so an offset given to InsereGrilleRap does
// not apply here. `code` is read as UTF-8.
inline void InsereEvalRap(int id, int eleve, int annee, int periode, int matiere, int competence,
                          const char *code)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, ELEVE_ID, "
                       "ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, EVALUATION) VALUES (:iId, "
                       ":iEleve, :iAnnee, :iPeriode, :iMatiere, :iCompetence, :sEvaluation)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(matiere);
    q.ParamByName(QStringLiteral("iCompetence")).SetAsInteger(competence);
    q.ParamByName(QStringLiteral("sEvaluation")).SetAsString(QString::fromUtf8(code));
    q.ExecSQL();
}

// `evaluation` is the identifier passed to InsereEvalRap, so that the commitment hangs on one
// competence, subject and period.
inline void InsereEngagementRap(int id, int eleve, int annee, int evaluation, const QString &e1,
                                const QString &e2)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO ENGAGEMENTS_ELEVE (ENGAGEMENTS_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                       "EVALUATION_COMPETENCE_PIA_ID, ENGAGEMENT1, ENGAGEMENT2) VALUES (:iId, :iEleve, "
                       ":iAnnee, :iEval, :sE1, :sE2)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iEval")).SetAsInteger(evaluation);
    q.ParamByName(QStringLiteral("sE1")).SetAsString(e1);
    q.ParamByName(QStringLiteral("sE2")).SetAsString(e2);
    q.ExecSQL();
}

// French (a heading, "Lire", "Ecrire"), mathematics ("Calculer", "Lire") and
// sport without PIA competences, on the card of a general-class pupil.
inline void InsereGrilleRap(const QString &classe, const QString &grille, int annee, int decalage)
{
    // The offset moves the class subject identifiers and leaves the subjects alone: with 10,
    // French becomes class subject 9511 for subject 9501. This lets the function run again for
    // another class or year.
    InsereMatieresClasse(classe, grille, annee,
                         {{kFrancaisRap + decalage, kFrancaisRap, 1},
                          {kMathRap + decalage, kMathRap, 2},
                          {kSportRap + decalage, kSportRap, 3}});
    const struct
    {
        int matiere;
        int competence;
    } liens[] = {{kFrancaisRap, kTitre},
                 {kFrancaisRap, kLire},
                 {kFrancaisRap, kEcrire},
                 {kMathRap, kCalculer},
                 {kMathRap, kLire}};
    // Numbers the competences within a subject. The links must stay grouped by subject, with
    // Calculer first in mathematics, because that pair is what restarts the count.
    int pos = 0;
    // The five links take 7001 to 7005 plus the offset, so offsets at least 5 apart keep both the
    // links and the class subjects distinct.
    int id = 7000 + decalage;
    for (const auto &l : liens) {
        // French gets 1, 2, 3; Calculer resets to 1 and the second Lire gets 2.
        pos = (l.matiere == kMathRap && l.competence == kCalculer) ? 1 : pos + 1;
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, "
                               "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (%1, %2, %3, %4)")
                    .arg(++id)
                    .arg(l.competence)
                    .arg(l.matiere + decalage)
                    .arg(pos));
    }
}

// The identifiers are fixed, so this belongs once in a database, whereas InsereGrilleRap can be
// repeated with another offset.
inline void InsereCatalogueRap()
{
    InsereMatiere({kFrancaisRap, QStringLiteral("Français")});
    InsereMatiere({kMathRap, QStringLiteral("Mathématique")});
    InsereMatiere({kSportRap, QStringLiteral("Sport")});
    // Lire is a single competence, linked to both French and mathematics by the grid. Titre is the
    // one row flagged as a heading.
    ExecSql(QStringLiteral(
        "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE, FLG_TITRE) VALUES "
        "(1, 'F', '', 'Lire', NULL), (2, 'F', '', 'Ecrire', NULL), (3, 'F', '', 'Titre', 1), "
        "(4, 'M', '', 'Calculer', NULL)"));
}

class RapportsPIAFixture : public ::testing::Test
{
protected:
    RapportsPIAFixture()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 24, .year = kAnneeRap});
        premier = PremierEleveGeneral(kAnneeRap);
        InsereCatalogueRap();
        // With an offset of 0, class subjects and subjects share their identifiers.
        InsereGrilleRap(premier.classe, premier.grille, kAnneeRap, 0);
        InsereModele({kModeleRap, QStringLiteral("Secondaire"), 5, TroisPeriodes(kAnneeRap)});
        // Opened after the catalogue, grid and model are written, so that it can load them.
        ecole = FixtureRemediations::OuvreEcole(kAnneeRap);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        definitions->CreeDepuisModele(premier.classe, premier.grille,
                                      ecole->GetModelesBulletins()->FindById(kModeleRap));
        // The saved definition is what the card is created from, so this comes before
        // CreeBulletin.
        EXPECT_TRUE(definitions->Save());
        eleve = ecole->GetEleveById(premier.eleveId);
        EXPECT_TRUE(eleve->CreeBulletin());
        // Lets go of the cards held since their creation, so a test starts by asking for them
        // again.
        eleve->ReleaseBulletins();
    }

    // Lire: French P1 "NA" (two commitments), P2 "A"; maths P1 "NA" (no
    // commitment). Ecrire: French P1 "CA". Calculer: maths P1 "A", P2 "NA"
    // (one commitment).
    void EvalueRap()
    {
        const int id = premier.eleveId;
        // The first argument is the row's identifier; 1 and 6 are named again by the commitments
        // below.
        InsereEvalRap(1, id, kAnneeRap, 1, kFrancaisRap, kLire, "NA");
        InsereEvalRap(2, id, kAnneeRap, 2, kFrancaisRap, kLire, "A");
        InsereEvalRap(3, id, kAnneeRap, 1, kMathRap, kLire, "NA");
        InsereEvalRap(4, id, kAnneeRap, 1, kFrancaisRap, kEcrire, "CA");
        InsereEvalRap(5, id, kAnneeRap, 1, kMathRap, kCalculer, "A");
        InsereEvalRap(6, id, kAnneeRap, 2, kMathRap, kCalculer, "NA");
        // Attached to evaluation 1, Lire in French in period 1. The blanks around the first text
        // are stored as they are, so a reader has to trim them.
        InsereEngagementRap(1, id, kAnneeRap, 1, QStringLiteral(" Je lis "), QStringLiteral("Je relis"));
        // Attached to evaluation 6, Calculer in period 2; the second commitment is left empty.
        InsereEngagementRap(2, id, kAnneeRap, 6, QStringLiteral("Je compte"), QString());
        // The rows were inserted directly, so a pupil who had already loaded PIA data would go on
        // showing the state from before them.
        eleve->Cache.Release(TCacheEleve::PIA);
    }

    // Destroyed last, since members go in reverse order; the school needs it until then.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
    // Comes from `ecole` and is not owned here; a test that replaces the school must fetch the
    // pupil again.
    TEleve *eleve = nullptr;
};

} // namespace FixtureRapportsPIA
