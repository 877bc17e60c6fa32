#pragma once

#include "core/base/TDateTime.h"
#include "model/school/QUIOCLASSE.h"

#include <QList>

class TMatiere;
class TProfBulletin;

// The teacher tree of the grade-entry workspace, without a window: what its
// ordinary mode shows under each of the teacher's subjects.

// From 20 August (excluded) to 15 September (excluded) of the calendar year
// after the school year `annee`, only the pupils with a retake result
// (TYPE_RESULTAT 3) are listed: the others' year is over.
bool FenetreFinEte(TDateTime aujourdhui, int annee);

// One subject entry of the teacher (TProfBulletin::GetMatiere) and the
// pupils he grades in it, as "NOM Prénom" with the pupil. With
// `resultatSeul` the tree keeps only the pupils of TYPE_RESULTAT 3.
struct TSujetProfesseur
{
    TMatiere *Matiere = nullptr; // not owned: the entry of the TProfBulletin
    TEleveLines Eleves;
};
struct TArbreProfesseur
{
    QList<TSujetProfesseur> Sujets;
    bool ResultatSeul = false;
};

// The teacher's entries in his order, each with its pupils; the late-summer
// window is read from `aujourdhui` and the year `annee` (GlobalParams.ANNEE).
TArbreProfesseur ListeArbreProfesseur(TProfBulletin &professeur, TDateTime aujourdhui, int annee);

// Why a teacher's tree is empty, with the window that mends it: no
// report-card subject given to the teacher (none chosen: nullptr), no
// report-card model assigned to any grid of the year, or both. Empty when
// neither (the late-summer window, a subject without pupils).
QString AideArbreVide(TEcole &ecole, TProfBulletin *professeur);

// Whether the pupil stays in a tree built under that flag.
bool EleveRetenu(TEleve &eleve, bool resultatSeul);

// The loaded report-card models' periods of the year read again, so that a
// lock set meanwhile (6054) is seen: the periods are dropped and loaded on
// their next use.
void RechargePeriodesModeles(TEcole &ecole);
