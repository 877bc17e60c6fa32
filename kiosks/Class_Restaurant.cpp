/*
 * Maps the restaurants between REPAS_BORNE rows and objects. The constructor loads the whole
 * table, and the base distributor supplies the query that the overrides read from and write to.
 */
#include "kiosks/Class_Restaurant.h"

#include "core/SqlValues.h"

TAllRestaurant::TAllRestaurant()
{
    Load();
}

void TAllRestaurant::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM REPAS_BORNE");
    KeyField = QStringLiteral("BORNE_ID");
    CounterName = QStringLiteral("RESTAURANT");
}

void TAllRestaurant::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *r = new TRestaurant;
        Items.append(r);
        r->Id = q.FieldByName(QStringLiteral("BORNE_ID")).AsInteger();
        r->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        q.Next();
    }
}

void TAllRestaurant::WriteItem(int index)
{
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), GetRestaurant(index)->LIBELLE);
}

TRestaurant *TAllRestaurant::FindRestaurant(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetRestaurant(i)->Id == id)
            return GetRestaurant(i);
    return nullptr;
}

TRestaurant *TAllRestaurant::AddRestaurant(TRestaurant *restaurant)
{
    TDistributor::Add(restaurant);
    return restaurant;
}

void TAllRestaurant::DeleteRestaurant(TRestaurant *restaurant)
{
    // Worked out before Delete changes the list. Only an object that is in this list and still has
    // Id -1 is freed here; a stored one stays alive after Delete.
    const bool jamaisEnregistre = restaurant->Id == -1 && Items.contains(restaurant);
    TDistributor::Delete(restaurant);
    if (jamaisEnregistre)
        delete restaurant;
}
