#pragma once

#include <QList>

// The kiosks of the demo school: two restaurants, a reservation kiosk in the
// first and a touch till in the second. Added to the first start's school
// with the meals (app/Install.cpp), since the meals' demo stands below the
// kiosks.
struct TDemoBornesResult
{
    QList<int> restaurantIds; // "Réfectoire", "Cafétéria"
    int borneId = 0;          // REPAS_MACHINE of type 1
    int caisseId = 0;         // REPAS_MACHINE of type 2
};

TDemoBornesResult BuildDemoBornes();
