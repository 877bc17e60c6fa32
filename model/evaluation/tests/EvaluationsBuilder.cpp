/*
 * Builds evaluations and results in memory and writes them through their collections, so that the
 * tests start from stored rows with real identifiers. An evaluation joins the caller's list, while
 * a result goes through a temporary list tied to the pupil. Identifiers are read after the save.
 */
#include "model/evaluation/tests/EvaluationsBuilder.h"

#include "core/base/TDateTime.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/student/Class_Eleve.h"

namespace EvaluationsBuilder {

int AjouteEvaluation(TEvaluationsMatiere &liste, const QString &classe, const QString &sousClasse,
                     const Evaluation &evaluation)
{
    auto *e = new TEvaluationMatiere;
    e->MatiereId = evaluation.matiereId;
    e->PeriodeNum = evaluation.periode;
    e->TypeEvaluation = evaluation.type;
    e->PointMax = evaluation.pointMax;
    e->ProfesseurId = evaluation.professeurId;
    e->ClasseCode = classe;
    e->SousClasse = sousClasse;
    // The number follows the list's size before the addition: the first evaluation added to an
    // empty list is called "Évaluation 1".
    e->Libelle = QStringLiteral("Évaluation %1").arg(liste.Count() + 1);
    e->DateEvaluation = TDateTime::EncodeDateTime(2025, 10, 6, 0, 0, 0, 0);
    for (int id : evaluation.competences) {
        TCompetenceMatiere c;
        c.Id = id;
        e->AddCompetence(&c);
    }
    liste.Add(e);
    liste.Save();
    return e->Id;
}

int AjouteResultat(TEleve &eleve, int evaluationId, const QString &points, const QList<Niveau> &niveaux)
{
    TEvaluationsEleve resultats(&eleve);
    auto *r = new TEvaluationEleve;
    r->EvaluationMatiereId = evaluationId;
    r->Points = points;
    resultats.Add(r);
    // The result is saved before its levels are added and saved in turn, as they are stored under
    // its identifier.
    resultats.Save();
    for (const Niveau &n : niveaux) {
        auto *c = new TEvaluationEleveCompetence;
        c->CompetenceMatiereId = n.first;
        c->Resultat = static_cast<std::uint8_t>(n.second);
        r->GetCompetences()->Add(c);
    }
    r->GetCompetences()->Save();
    return r->Id;
}

} // namespace EvaluationsBuilder
