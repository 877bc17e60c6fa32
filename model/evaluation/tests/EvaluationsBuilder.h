#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

class TEleve;
class TEvaluationsMatiere;

// Teachers' evaluations and students' results for the tests, written
// through their own collections.
namespace EvaluationsBuilder {

struct Evaluation
{
    int matiereId = 0;
    int periode = 1;
    std::uint8_t type = 1; // 1 competences, 2 points, 3 both
    int pointMax = 0;
    int professeurId = 0;
    QList<int> competences;
};

// Adds and saves the evaluation for the collection's year in the class and
// sub-class; returns its identifier.
int AjouteEvaluation(TEvaluationsMatiere &liste, const QString &classe, const QString &sousClasse,
                     const Evaluation &evaluation);

// A competence and its level (0 to 4).
using Niveau = QPair<int, int>;

// Saves the student's result for the evaluation, then its levels; returns
// the result's identifier.
int AjouteResultat(TEleve &eleve, int evaluationId, const QString &points, const QList<Niveau> &niveaux = {});

} // namespace EvaluationsBuilder
