/*
 * Hands each meal request of the attendance scans on to the school, pupil or staff object it
 * receives, and returns that object's answer unchanged where there is one. No pointer is tested
 * before use, so each must be non-null, and the lists are filled by the school's own methods.
 */
#include "meals/RepasScansRepas.h"

#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

bool TRepasScansRepas::EnregistreRepasScan(TEcole *ecole, TEleve *eleve, TDateTime date)
{
    // Type 0: the scanner's default meal type.
    return ecole->EnregistreRepasScan(eleve, 0, date, 0);
}

Currency TRepasScansRepas::SoldeRepas(TEleve *eleve)
{
    return eleve->GetSoldeRepas();
}

int TRepasScansRepas::CategorieTarif(TEleve *eleve)
{
    return eleve->GetCategorieTarif();
}

Currency TRepasScansRepas::SoldeRepasPersonnel(TPersonnel *personnel)
{
    return personnel->GetSoldeRepas();
}

void TRepasScansRepas::PresencesRepas(TEcole *ecole, QList<TEleve *> &liste, TDateTime date)
{
    ecole->GetElevesPresencesRepas(liste, date);
}

void TRepasScansRepas::SupprimePresenceRepas(TEcole *ecole, TEleve *eleve, TDateTime date)
{
    ecole->SupprimePresenceRepas(eleve, date);
}

void TRepasScansRepas::ElevesAvecPhoto(TEcole *ecole, QList<QPair<QString, TEleve *>> &liste)
{
    ecole->GetElevesAvecPhoto(liste);
}
