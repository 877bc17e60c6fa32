/*
 * Sets up one pupil's learning plan in three calls made in this order: InserePIA writes the
 * subjects, model, catalogue and attributions by SQL, OuvreEcolePIA loads a school for the same
 * year, and EvaluePIA uses that school to create the card, the codes and the commitments.
 * Attributions refer to class subjects whereas codes refer to subjects, and the two sets of
 * identifiers differ, so mixing them up finds nothing instead of passing by chance.
 */
#pragma once

// One pupil's individual learning plan: French with two headings and a
// competence the catalogue lost, mathematics with one competence, codes in
// several periods and the commitments of one evaluation.

#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/PIA.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace FixtureFenPIA {

constexpr int kAnneeFenPIA = 2024;
constexpr int kFrancaisFenPIA = 9601;
constexpr int kMathFenPIA = 9602;
constexpr int kModeleFenPIA = 330;
// The class subjects: codes are stored under the subject, never these.
constexpr int kFrancaisClasseFenPIA = 9611;
constexpr int kMathClasseFenPIA = 9612;
// Competence identifiers.
constexpr int kFenLire = 10, kFenComprendre = 11, kFenResumer = 12, kFenEcrire = 20, kFenRediger = 21, kFenCalculer = 30,
              kFenPerdue = 99;

inline void InserePIA(const BulletinsBuilder::EleveGrille &eleve)
{
    using namespace BulletinsBuilder;
    InsereMatiere({kFrancaisFenPIA, QStringLiteral("Français")});
    InsereMatiere({kMathFenPIA, QStringLiteral("Mathématique")});
    // Each entry gives the class subject, then its subject, then the position: 9611 stands for
    // subject 9601 in this class.
    InsereMatieresClasse(eleve.classe, eleve.grille, kAnneeFenPIA, {{kFrancaisClasseFenPIA, kFrancaisFenPIA, 1}, {kMathClasseFenPIA, kMathFenPIA, 2}});
    InsereModele({kModeleFenPIA, QStringLiteral("Secondaire"), 5, TroisPeriodes(kAnneeFenPIA)});
    // kFenPerdue is left out on purpose of the scenario: it is attributed below but has no
    // catalogue row. One label holds angle brackets and an ampersand, which a display that reads
    // markup has to escape.
    const struct
    {
        int id;
        const char *numero;
        const char *libelle;
        int parent;
        bool titre;
    } catalogue[] = {
        {kFenLire, "1", "Lire", 0, true},
        {kFenComprendre, "1.1", "Comprendre <un> texte & le dire", kFenLire, false},
        {kFenResumer, "1.2", "Résumer", kFenLire, false},
        {kFenEcrire, "2", "Ecrire", 0, true},
        {kFenRediger, "2.1", "Rédiger", kFenEcrire, false},
        {kFenCalculer, "1", "Calculer", 0, false},
    };
    // A parent of 0 and a false heading flag both become NULL, so "Calculer" is stored with
    // neither.
    for (const auto &c : catalogue)
        ExecSql(QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE, "
                               "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (%1, 'F', '%2', '%3', %4, %5)")
                    .arg(c.id)
                    .arg(QString::fromLatin1(c.numero), QString::fromUtf8(c.libelle))
                    .arg(c.parent > 0 ? QString::number(c.parent) : QStringLiteral("NULL"))
                    .arg(c.titre ? QStringLiteral("1") : QStringLiteral("NULL")));
    const struct
    {
        int competence;
        int matiere;
        // Counted within each class subject. The lost competence holds place 4 in French, between
        // "Résumer" and the second heading, and mathematics starts again at 1.
        int pos;
    } attributions[] = {{kFenLire, kFrancaisClasseFenPIA, 1},   {kFenComprendre, kFrancaisClasseFenPIA, 2},
                        {kFenResumer, kFrancaisClasseFenPIA, 3}, {kFenPerdue, kFrancaisClasseFenPIA, 4},
                        {kFenEcrire, kFrancaisClasseFenPIA, 5},  {kFenRediger, kFrancaisClasseFenPIA, 6},
                        {kFenCalculer, kMathClasseFenPIA, 1}};
    // Incremented before use, so the seven attributions get the keys 7001 to 7007.
    int id = 7000;
    for (const auto &a : attributions)
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPET_PIA (MATIERES_CLASSES_COMPET_PIA_ID, "
                               "MATIERESCLASSE_ID, COMPETENCE_ID, POS) VALUES (%1, %2, %3, %4)")
                    .arg(++id)
                    .arg(a.matiere)
                    .arg(a.competence)
                    .arg(a.pos));
}

// The caller owns the school and must keep it alive while using the pupils or catalogue obtained
// from it.
inline std::unique_ptr<TEcole> OuvreEcolePIA()
{
    return std::make_unique<TEcole>(QStringLiteral("0"), kAnneeFenPIA, QString(), false, TDateTime(), std::nullopt,
                                    false);
}

// The pupil's card and codes: Comprendre NA then A (latest A), Résumer NA in
// period 2 with two commitments, Rédiger CA, Calculer NA.
inline void EvaluePIA(TEcole &ecole, const BulletinsBuilder::EleveGrille &premier)
{
    TClassesBulletins *definitions = ecole.GetClassesBulletins();
    definitions->CreeDepuisModele(premier.classe, premier.grille,
                                  ecole.GetModelesBulletins()->FindById(kModeleFenPIA));
    // A failed ASSERT returns from EvaluePIA at once, leaving the card and codes uncreated while
    // the calling test carries on.
    ASSERT_TRUE(definitions->Save());
    TEleve *eleve = ecole.GetEleveById(premier.eleveId);
    eleve->CreeBulletin();
    TCompetencesPIA *catalogue = ecole.GetCompetencesPIA();
    TEvaluationsCompetencesPIA *ev = eleve->GetEvaluationsCompetencesPIA();
    const struct
    {
        int competence;
        int periode;
        int matiere;
        const char *code;
    } codes[] = {{kFenComprendre, 1, kFrancaisFenPIA, "NA"}, {kFenComprendre, 2, kFrancaisFenPIA, "A"},
                 {kFenResumer, 2, kFrancaisFenPIA, "NA"},    {kFenRediger, 1, kFrancaisFenPIA, "CA"},
                 {kFenCalculer, 1, kMathFenPIA, "NA"}};
    // Each competence is looked up in the catalogue, so a new row here needs a catalogue entry;
    // kFenPerdue could not be resolved.
    for (const auto &c : codes)
        ev->SetEvaluation(c.periode, c.matiere, catalogue->FindById(c.competence), QString::fromLatin1(c.code));
    // Must come before the commitments, which refer to one of these evaluations by its Id.
    ASSERT_TRUE(ev->Save());
    auto *e = new TEngagementEleve;
    // Relies on the "Résumer" code of period 2 in the table above. If that row moves to another
    // period, this search has to follow, as its result is used without a null test.
    e->EVALUATION_COMPETENCE_PIA_ID = ev->Find(2, kFrancaisFenPIA, catalogue->FindById(kFenResumer))->Id;
    e->ENGAGEMENT1 = QStringLiteral("Je relis <b>deux</b> fois & je corrige");
    // Three spaces: not an empty string, yet nothing to show, unlike the first commitment.
    e->ENGAGEMENT2 = QStringLiteral("   ");
    TEngagementsEleve *engagements = eleve->GetEngagements();
    // Getting the same pointer back means the list kept e, and deleting it would free it twice.
    // Any other result leaves e with this function, which must delete it.
    if (engagements->Add(e) != e)
        delete e;
    ASSERT_TRUE(engagements->Save());
    eleve->ReleaseBulletins();
}

} // namespace FixtureFenPIA
