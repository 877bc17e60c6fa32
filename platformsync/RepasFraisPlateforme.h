#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <functional>

class TEcole;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;

// The meal catalogue, the meals taken or reserved and the pupils' fee
// provisions for the platform. Each step runs the engine's upload frame
// without the platform-year test, version check on; true when the platform
// took the file. A writer error fails the step: nothing is uploaded.

bool EnvoieTypesRepas(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// False without any request while SYNCH_RPS was never set; on success the
// server time read at the start becomes SYNCH_RPS.
bool EnvoieHistoriqueRepas(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);
// The manual window's "frais provision".
bool EnvoieProvisionsFrais(TFrmSynchronisationAutomatique &moteur, TEcole &ecole);

using TProgressionRepas =
    std::function<void(int position, int maximum, const QString &detail, const QString &titre)>;

QString EcritTypesRepas(TFichierPlateforme &fichier, TEcole &ecole,
                        const TProgressionRepas &progression = {});
// The meals whose moment (DATE_ENREGISTREMENT, else DATE_REPAS + HEURE_REPAS)
// lies in [depuis, jusqua], then the meals deleted after `depuis`.
QString EcritHistoriqueRepas(TFichierPlateforme &fichier, TEcole &ecole, TDateTime depuis, TDateTime jusqua,
                             const TProgressionRepas &progression = {});
QString EcritProvisionsFrais(TFichierPlateforme &fichier, TEcole &ecole,
                             const TProgressionRepas &progression = {});
