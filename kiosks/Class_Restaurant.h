#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// One restaurant (a kiosk location), a row of REPAS_BORNE. Id is BORNE_ID.
class TRestaurant : public TBaseObject
{
public:
    QString LIBELLE;
};

// Every restaurant, loaded at creation, in the order the server returns them.
// New rows are numbered from the counter "RESTAURANT".
class TAllRestaurant : public TDistributor
{
public:
    TAllRestaurant();

    TRestaurant *GetRestaurant(int index) const { return static_cast<TRestaurant *>(Items[index]); }
    // The first with that identifier; null when none.
    TRestaurant *FindRestaurant(int id) const;
    TRestaurant *AddRestaurant(TRestaurant *restaurant);
    // A stored row goes at the next Save; one never stored just leaves.
    void DeleteRestaurant(TRestaurant *restaurant);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }
};
