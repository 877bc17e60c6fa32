/*
 * Reads a pupil's report card into the plain figures that PanneauBulletin shows. An Exception
 * while fetching the card or its annual percentage gives no summary, while one on a subject drops
 * only that subject.
 */
#include "students/SyntheseDirection.h"

#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/student/Class_Eleve.h"

std::optional<TSyntheseBulletin> SyntheseBulletinEleve(TEleve &eleve)
{
    TSyntheseBulletin synthese;
    TBulletinEleve *bulletin = nullptr;
    try {
        bulletin = eleve.GetBulletin();
        synthese.PourcentageAnnuel = bulletin->GetPourcentageAnnuel();
    } catch (const Exception &) {
        return std::nullopt;
    }
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    // A card without periods still gives its annual percentage, with an empty subject list.
    if (periodes->Count() == 0)
        return synthese;
    TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        try {
            const double maximum = ligne->GetTotalMax();
            // Leaves the subject out before the division below; 45 out of 60 gives 75.
            if (maximum == 0)
                continue;
            TSyntheseMatiere matiere;
            matiere.Libelle = ligne->GetLibelleMatiere();
            matiere.Pourcentage = ligne->GetTotal() / maximum * 100;
            matiere.Echec = ligne->IsEchecAnnuel();
            synthese.Matieres << matiere;
        } catch (const Exception &) {
            // A subject whose figures cannot be computed is left out.
        }
    }
    return synthese;
}
