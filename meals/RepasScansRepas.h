/*
 * Overrides the meal calls of TRepasScans, so that code holding only that base can record a
 * scanned meal, read balances or handle meal presences; the class adds no data of its own.
 */
#pragma once

#include "absences/RepasScans.h"

// The meals as the attendance scans see them (installed by InstallMeals).
class TRepasScansRepas : public TRepasScans
{
public:
    bool EnregistreRepasScan(TEcole *ecole, TEleve *eleve, TDateTime date) override;
    Currency SoldeRepas(TEleve *eleve) override;
    int CategorieTarif(TEleve *eleve) override;
    Currency SoldeRepasPersonnel(TPersonnel *personnel) override;
    void PresencesRepas(TEcole *ecole, QList<TEleve *> &liste, TDateTime date) override;
    void SupprimePresenceRepas(TEcole *ecole, TEleve *eleve, TDateTime date) override;
    void ElevesAvecPhoto(TEcole *ecole, QList<QPair<QString, TEleve *>> &liste) override;
};
