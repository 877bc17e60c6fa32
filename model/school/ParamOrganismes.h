#pragma once

#include <QString>

class TOrganisme;
class TOrganismes;

// The writes of the "Organismes extérieurs" page of the school parameters,
// each saved at once through `organismes` (the year's collection, so that the
// pupil records choosing a body see the change). False with the French
// message to show when refused: nothing is written and the collection is
// left as it was. Without the settings right they raise EDroitRefuse before
// anything changes.

// Saves the body typed in `saisie` (its text members): a new one when `id`
// is 0, else the body of that identifier. The new body's identifier in `*nouvelId`.
bool EnregistreOrganisme(TOrganismes &organismes, int id, const TOrganisme &saisie, QString &message,
                         int *nouvelId = nullptr);
// Refused while a pupil's record names the body as its payer.
bool SupprimeOrganisme(TOrganismes &organismes, int id, QString &message);
