#pragma once

// The pupil's competence report: the competences of his subjects with their
// "A", "CA", "NA" in the card's first three periods, the subject totals, the
// four filters and the edits of an unlocked window. Built on the report
// card's competence panel, whose nodes, detail and marks it shares.

#include "reportcard/PanneauPIA.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TCompetence;
class TEcole;

namespace RapportCompetences {

// The report always shows three periods.
constexpr int kPeriodes = 3;

struct TFiltres
{
    bool Acquis = true;
    bool EnCours = true;
    bool NonAcquis = true;
    bool NonEvalue = true;
    // Headings left without competence under them go while one of the
    // first three is up.
    bool Elague() const { return !Acquis || !EnCours || !NonAcquis; }
};

// The header sections: the labels of the card's periods 1 to 3 (empty for a
// period the card lacks), then "Totaux".
QStringList EnTetes(TBulletinEleve *bulletin);

// Whether a year result is shown under the filters.
bool Visible(const QString &resultat, const TFiltres &filtres);

// Per period 1 to 3, the level shown in its three cells (n for caption n,
// else 0).
QList<int> Marques(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, const TCompetence *competence);

// Totals of the subject node: year results over the first three periods.
void Totaux(TBulletinEleveMatiere *ligne, int &acquis, int &enCours, int &nonAcquis);

// The subject nodes: the first period's lines whose class subject has
// competences, each with its competences in POS order as the filters keep
// them. Headings carry no evaluation and are never hidden by their own
// result; they go only when pruned.
QList<PanneauPIA::TNoeudMatiere> Arbre(TBulletinEleve *bulletin, const TFiltres &filtres);

// An edit through tree column `colonne` (1 to 9): a heading, a column
// outside the periods or a period without the subject's line change
// nothing; otherwise as the competence panel: the right asked first, an
// acquired competence refused to anything but Delete, the line saved at
// once.
PanneauPIA::TIssue Pose(TBulletinEleve *bulletin, TBulletinEleveMatiere *ligne, TCompetence *competence,
                        int colonne, PanneauPIA::TAction action, const std::function<bool()> &droit);

} // namespace RapportCompetences
