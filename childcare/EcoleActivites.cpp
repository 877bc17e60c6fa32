// The year's outings as the school-year object hands them out.

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolYearServices.h"

TAllActivite *TEcole::GetAllActivite()
{
    // Nothing is read in the accessor itself: the list for AnneeScolaire is made by the lambda
    // handed to the cache slot.
    return Cache(TCacheEcole::AllActivite).GetOrCreate<TAllActivite>([this] {
        return std::make_unique<TAllActivite>(AnneeScolaire);
    });
}

TAllActiviteEleve *TEcole::GetAllActiviteEleve()
{
    return Cache(TCacheEcole::AllActiviteEleve).GetOrCreate<TAllActiviteEleve>([this] {
        // Calling GetAllActivite() here brings the outings' list into being before the
        // participations that are given it.
        return std::make_unique<TAllActiviteEleve>(AnneeScolaire, nullptr, GetAllActivite());
    });
}

void TEcole::GetElevesActivite(const QList<TActiviteEleve *> &participations, QList<TEleve *> &liste) const
{
    // The list is not cleared first, so pupils are added to what the caller passed. A null
    // participation or a pupil unknown to the year is skipped, and a pupil with two participations
    // appears twice.
    for (const TActiviteEleve *p : participations)
        if (TEleve *e = p ? GetEleveById(p->ELEVE_ID) : nullptr)
            liste.append(e);
    SortPupilsByClassAndName(liste);
}

void TEcole::GetNomResponsableActivite(const TActivite *activite, QString &nom)
{
    nom.clear();
    if (!activite)
        return;
    // Without a teacher id the organiser is sought by code among the users; when neither lookup
    // succeeds, nom stays empty.
    if (activite->ORGANISATEUR_ID < 1) {
        const TAllUsers utilisateurs;
        if (const TQuioUser *u = utilisateurs.FindByCode(activite->ORGANISATEUR_CODE))
            nom = u->GetFullName();
        return;
    }
    if (const TProfesseur *p = GetProfesseurs()->FindById(activite->ORGANISATEUR_ID))
        nom = p->GetDisplayName();
}
