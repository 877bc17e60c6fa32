#pragma once

#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"

// What the rules and totals of a report card ask of its surroundings.
namespace BulletinContexte {

inline int TypeCalcul(const TBulletinEleve *b)
{
    const TModeleBulletin *m = b ? b->GetModeleBulletin() : nullptr;
    return m ? m->TYPE_TOTAL : 0;
}

// The same subject's line in another period of the card.
inline TBulletinEleveMatiere *LigneDansPeriode(const TBulletinEleveMatiere *l, TBulletinElevePeriode *p)
{
    if (!p || !l->MatiereClasse || !l->MatiereClasse->Matiere)
        return nullptr;
    return p->GetMatieres()->GetByMatiere(l->MatiereClasse->Matiere->Id);
}

} // namespace BulletinContexte
