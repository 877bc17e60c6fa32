/*
 * Builds the two restaurants and two kiosks of the demo school. The restaurants are saved first,
 * because the identifiers they hold after the save go into the kiosks' RESTAURANT_ID. A save that
 * fails ends the build with an exception.
 */
#include "kiosks/DemoBornes.h"

#include "core/base/Exception.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/Class_Restaurant.h"

namespace {

// Turns a false Save into an exception, so that no later step uses identifiers that were not
// stored.
void DemoBornesSauve(TDistributor &d, const char *quoi)
{
    if (!d.Save())
        throw Exception(QStringLiteral("Les %1 de l'école de démonstration n'ont pas pu être enregistrés.")
                            .arg(QString::fromUtf8(quoi)));
}

} // namespace

TDemoBornesResult BuildDemoBornes()
{
    TDemoBornesResult r;
    TAllRestaurant restaurants;
    for (const char *libelle : {"Réfectoire", "Cafétéria"}) {
        auto *resto = new TRestaurant;
        resto->LIBELLE = QString::fromUtf8(libelle);
        restaurants.AddRestaurant(resto);
    }
    DemoBornesSauve(restaurants, "restaurants");
    // Positions 0 and 1 are taken below for "Réfectoire" and "Cafétéria", which supposes that the
    // table was empty when `restaurants` loaded it.
    for (int i = 0; i < restaurants.Count(); ++i)
        r.restaurantIds.append(restaurants.GetRestaurant(i)->Id);

    TRepasMachines machines;
    auto machine = [&](int type, const char *mac, const char *nom, const char *surnom, int restaurant) {
        auto *m = new TRepasMachine;
        m->TYPE_BORNE = type;
        m->ADRESSE_MAC = QString::fromLatin1(mac);
        m->NOM_MACHINE = QString::fromLatin1(nom);
        m->SURNOM_MACHINE = QString::fromLatin1(surnom);
        m->LOCALISATION = QStringLiteral("REZ-DE-CHAUSSEE");
        m->RESTAURANT_ID = restaurant;
        machines.AddMachine(m);
        return m;
    };
    TRepasMachine *borne = machine(1, "02:00:00:00:00:01", "BORNE-HALL", "HALL", r.restaurantIds.at(0));
    TRepasMachine *caisse = machine(2, "02:00:00:00:00:02", "CAISSE-CAFET", "CAISSE", r.restaurantIds.at(1));
    caisse->SCAN_ANDROID = true;
    DemoBornesSauve(machines, "bornes de repas");
    r.borneId = borne->Id;
    r.caisseId = caisse->Id;
    return r;
}
