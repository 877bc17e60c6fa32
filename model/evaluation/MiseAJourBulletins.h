#pragma once

#include <functional>

class TEleve;

// Brings a pupil's current report card in line with the class subjects of his
// grid (lines of class subjects gone are removed, missing ones added to every
// period, the card saved) and frees his cached cards. Raises when the pupil
// has no card or his grid no report-card model. Installed by the report-card
// library; empty until then, and callers then have nothing to bring up to date.
using TMiseAJourBulletinEleve = std::function<void(TEleve *eleve)>;

void InstallMiseAJourBulletinEleve(TMiseAJourBulletinEleve miseAJour);
const TMiseAJourBulletinEleve &MiseAJourBulletinEleve();

// The update through the report-card objects (TBulletinEleve::MetAJourMatieres),
// what the program installs.
void MetAJourBulletinEleve(TEleve *eleve);
