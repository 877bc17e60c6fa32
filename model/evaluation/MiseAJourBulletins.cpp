#include "model/evaluation/MiseAJourBulletins.h"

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
