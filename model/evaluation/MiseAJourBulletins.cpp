#include "model/evaluation/MiseAJourBulletins.h"

#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/student/Class_Eleve.h"

namespace {
TMiseAJourBulletinEleve &MiseAJourInstallee()
{
    static TMiseAJourBulletinEleve installee;
    return installee;
}
} // namespace

void InstallMiseAJourBulletinEleve(TMiseAJourBulletinEleve miseAJour)
{
    MiseAJourInstallee() = std::move(miseAJour);
}

const TMiseAJourBulletinEleve &MiseAJourBulletinEleve()
{
    return MiseAJourInstallee();
}

void MetAJourBulletinEleve(TEleve *eleve)
{
    if (!eleve)
        return;
    // Read again: the class subjects have just changed.
    eleve->ReleaseBulletins();
    eleve->GetBulletin()->MetAJourMatieres();
    eleve->ReleaseBulletins();
}
