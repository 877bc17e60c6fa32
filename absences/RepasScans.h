#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class TEcole;
class TEleve;
class TPersonnel;

// What the scans and their recapitulations need of the meals, which lie
// above this library: the meals library installs its implementation at
// start (InstallMeals), tests install a fake.
class TRepasScans
{
public:
    virtual ~TRepasScans();
    // A scanned meal under the scanner's default meal type; false for a
    // duplicate or a year without meal types. Raises what the meals raise
    // (no default meal type, database errors).
    virtual bool EnregistreRepasScan(TEcole *ecole, TEleve *eleve, TDateTime date) = 0;
    virtual Currency SoldeRepas(TEleve *eleve) = 0;
    virtual int CategorieTarif(TEleve *eleve) = 0;
    virtual Currency SoldeRepasPersonnel(TPersonnel *personnel) = 0;
    // Appends the year's pupils with a meal presence that day.
    virtual void PresencesRepas(TEcole *ecole, QList<TEleve *> &liste, TDateTime date) = 0;
    // Raises when the presence cannot be removed.
    virtual void SupprimePresenceRepas(TEcole *ecole, TEleve *eleve, TDateTime date) = 0;
    // The photo stamps of the device lines ("yyyymmddhhnnss" with the pupil),
    // kept beside the meal devices' student lines; none by default.
    virtual void ElevesAvecPhoto(TEcole *ecole, QList<QPair<QString, TEleve *>> &liste);
};

// Null until installed: then meals are not recorded and balances read 0.
TRepasScans *RepasScans();
void SetRepasScans(std::unique_ptr<TRepasScans> repas);
