/*
 * Adds to the database a pupil's class councils, with observations and remediations, and then
 * completes that pupil's evaluations through the model objects. InsereConseils needs only the
 * pupil and teacher ids and writes rows by SQL, tied together by fixed ids: observations and
 * remediations name their council, remediations also their type. CompleteEvaluations works on an
 * opened school instead: it saves two more evaluations, then commitments that carry the Id of
 * existing evaluations. It relies on evaluations it does not create itself, so the pupil must
 * already have those of Comprendre and Calculer in period 1.
 */
#pragma once

// The PIA pupil of FixtureFenetrePIA with two class councils of period 1
// (observations and remediations of each field kind), one of period 2, one
// of another year, a third French competence to work in period 1 and
// commitments on two period-1 competences.

#include "model/school/Classe_Professeurs.h"
#include "pedagogy/tests/FixtureFenetrePIA.h"

namespace FixtureSuiviPer {

using namespace FixtureFenPIA;

// kTypeInconnu has no row in TYPE_REMEDIATION: InsereConseils uses it for one remediation, to give
// a reader a type that cannot be found.
constexpr int kTypeSimple = 9801, kTypeTexte = 9802, kTypeMatiere = 9803, kTypeProf = 9804,
              kTypeInconnu = 9899;

// Councils are inserted before the rows that name them, and types before the remediations. The ids
// tell the tables apart: 970x for councils, 971x for observations, 972x for remediations. The
// teacher appears in remediation 9725 alone.
inline void InsereConseils(int eleveId, int professeurId)
{
    const struct
    {
        int id, annee, periode;
    } conseils[] = {{9701, kAnneeFenPIA, 1},
                    {9702, kAnneeFenPIA, 1},
                    {9703, kAnneeFenPIA, 2},
                    {9704, kAnneeFenPIA - 1, 1}};
    // Each arg call fills the lowest numbered marker left, so the calls must follow the order of
    // the columns.
    for (const auto &c : conseils)
        ExecSql(QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                               "PERIODE_BULLETIN) VALUES (%1, %2, %3, %4)")
                    .arg(c.id)
                    .arg(eleveId)
                    .arg(c.annee)
                    .arg(c.periode));
    // Councils 9701 and 9702 make up period 1 of the year, so 9711 to 9713 belong to it, while
    // 9714 (period 2) and 9715 (the year before) must stay out. 9711 carries markup characters
    // inside its text, and 9713 names a subject id that stands for no known subject.
    const struct
    {
        int id, conseil, matiere;
        const char *texte;
    } observations[] = {{9711, 9701, kFrancaisFenPIA, "Lit <i>trop</i> vite"},
                        {9712, 9702, kMathFenPIA, "Progresse"},
                        {9713, 9702, 123456, "Matière inconnue"},
                        {9714, 9703, kMathFenPIA, "Période deux"},
                        {9715, 9704, kMathFenPIA, "Autre année"}};
    for (const auto &o : observations)
        ExecSql(
            QStringLiteral("INSERT INTO SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, MATIERE_ID, "
                           "OBSERVATION) VALUES (%1, %2, %3, '%4')")
                .arg(o.id)
                .arg(o.conseil)
                .arg(o.matiere)
                .arg(QString::fromUtf8(o.texte)));
    const struct
    {
        int id;
        const char *libelle;
        int champs;
    } types[] = {{kTypeSimple, "Étude dirigée", 0},
                 {kTypeTexte, "Rendez-vous", 1},
                 {kTypeMatiere, "Remédiation en", 2},
                 {kTypeProf, "Tutorat avec", 3}};
    for (const auto &t : types)
        ExecSql(
            QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS) VALUES "
                           "(%1, '%2', %3)")
                .arg(t.id)
                .arg(QString::fromUtf8(t.libelle))
                .arg(t.champs));
    // Each row fills the column its type calls for: nothing for kind 0, TEXTE for 1, MATIERE_ID
    // for 2, PROFESSEUR_ID for 3. 9721 and 9723 share a type across two councils of the same
    // period, which shows whether a reader repeats it. 9727 hangs on last year's council.
    const struct
    {
        int id, conseil, type, matiere, professeur;
        const char *texte;
    } remediations[] = {{9721, 9701, kTypeSimple, 0, 0, ""},
                        {9722, 9701, kTypeTexte, 0, 0, "avec le CPMS"},
                        {9723, 9702, kTypeSimple, 0, 0, ""}, // the same text again
                        {9724, 9702, kTypeMatiere, kMathFenPIA, 0, ""},
                        {9725, 9702, kTypeProf, 0, professeurId, ""},
                        {9726, 9702, kTypeInconnu, 0, 0, "type perdu"},
                        {9727, 9704, kTypeSimple, 0, 0, ""}};
    for (const auto &r : remediations)
        ExecSql(
            QStringLiteral("INSERT INTO REMEDIATION (REMEDIATION_ID, CONSEIL_CLASSE_ID, TYPE_REMEDIATION_ID, "
                           "MATIERE_ID, PROFESSEUR_ID, TEXTE) VALUES (%1, %2, %3, %4, %5, '%6')")
                .arg(r.id)
                .arg(r.conseil)
                .arg(r.type)
                .arg(r.matiere)
                .arg(r.professeur)
                .arg(QString::fromUtf8(r.texte)));
}

// Résumer NA in period 1 too (three French competences to work), and
// commitments on Comprendre (period 1) and Calculer (period 1, one blank).
inline void CompleteEvaluations(TEcole &ecole, int eleveId)
{
    // The pupil must be loaded in ecole, as everything below goes through this pointer.
    TEleve *eleve = ecole.GetEleveById(eleveId);
    TCompetencesPIA *catalogue = ecole.GetCompetencesPIA();
    TEvaluationsCompetencesPIA *ev = eleve->GetEvaluationsCompetencesPIA();
    ev->SetEvaluation(1, kFrancaisFenPIA, catalogue->FindById(kFenResumer), QStringLiteral("NA"));
    ev->SetEvaluation(1, kFrancaisFenPIA, catalogue->FindById(kFenRediger), QStringLiteral("NA"));
    // A failed ASSERT leaves this function but not the test that called it, so the caller goes on
    // with incomplete data unless it checks for a fatal failure.
    ASSERT_TRUE(ev->Save());
    TEngagementsEleve *engagements = eleve->GetEngagements();
    const struct
    {
        int competence, matiere;
        const char *un;
        const char *deux;
    } liste[] = {{kFenComprendre, kFrancaisFenPIA, "Je lis chaque soir", "Je pose des questions"},
                 {kFenCalculer, kMathFenPIA, "Je refais les exercices", ""}};
    for (const auto &l : liste) {
        auto *e = new TEngagementEleve;
        // Find must succeed here: these two evaluations are not among those set above, so they
        // have to come from the data already present.
        e->EVALUATION_COMPETENCE_PIA_ID = ev->Find(1, l.matiere, catalogue->FindById(l.competence))->Id;
        e->ENGAGEMENT1 = QString::fromUtf8(l.un);
        e->ENGAGEMENT2 = QString::fromUtf8(l.deux);
        // Add returns the object the list keeps. If that is another one, e was not taken over and
        // has to be freed here; otherwise the list holds it and deleting it would leave a dangling
        // pointer.
        if (engagements->Add(e) != e)
            delete e;
    }
    ASSERT_TRUE(engagements->Save());
    // Comes last, since ev and engagements were obtained through this pupil and are not used after
    // the release.
    eleve->ReleaseBulletins();
}

} // namespace FixtureSuiviPer
