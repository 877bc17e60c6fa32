// The restaurants: numbered from their own counter, read back whole, found by
// identifier, and a deletion that writes only what was stored.

#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"

namespace {

// Declared as the first base of the fixture, it registers the kiosks schema before the
// RepasAnneeDb part is constructed.
struct RestaurantsKiosquesDabord
{
    RestaurantsKiosquesDabord() { RegisterKiosksSchema(); }
};

class Restaurants : private RestaurantsKiosquesDabord, public RepasAnneeDb
{
protected:
    static int Compteur()
    {
        return FirstValue(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'RESTAURANT'"))
            .toInt();
    }
    // The restaurants' rows are in REPAS_BORNE, although their counter goes by the name
    // RESTAURANT.
    static int Lignes() { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_BORNE")).toInt(); }
};

TEST_F(Restaurants, NumberedFromTheirCounterAndReadBackWhole)
{
    // The starting value is read, not assumed, so the checks hold wherever the fixture left the
    // counter.
    const int avant = Compteur();
    {
        // The inner block destroys this collection before the next one is made, so what is read
        // back can only come from the database.
        TAllRestaurant restos;
        EXPECT_EQ(restos.Count(), 0);
        for (const char *nom : {"Réfectoire", "Cafétéria"}) {
            // The test never deletes the object: AddRestaurant hands it over to the collection.
            auto *r = new TRestaurant;
            r->LIBELLE = QString::fromUtf8(nom);
            restos.AddRestaurant(r);
        }
        ASSERT_TRUE(restos.Save());
    }
    // One number is drawn per restaurant: a counter at 5 would now stand at 7.
    EXPECT_EQ(Compteur(), avant + 2);

    TAllRestaurant relu;
    ASSERT_EQ(relu.Count(), 2);
    // Gathering the names by id and comparing them as a set leaves the order of the rows out of
    // the test.
    QHash<int, QString> noms;
    for (int i = 0; i < relu.Count(); ++i)
        noms.insert(relu.GetRestaurant(i)->Id, relu.GetRestaurant(i)->LIBELLE);
    EXPECT_EQ(QSet<QString>(noms.cbegin(), noms.cend()),
              (QSet<QString>{QStringLiteral("Réfectoire"), QStringLiteral("Cafétéria")}));
    for (auto it = noms.cbegin(); it != noms.cend(); ++it) {
        EXPECT_GT(it.key(), avant);
        ASSERT_NE(relu.FindRestaurant(it.key()), nullptr);
        EXPECT_EQ(relu.FindRestaurant(it.key())->LIBELLE, it.value());
    }
    EXPECT_EQ(relu.FindRestaurant(0), nullptr);
    EXPECT_EQ(relu.FindRestaurant(avant + 99), nullptr);

    // Renamed: only the name is written.
    relu.GetRestaurant(0)->LIBELLE = QStringLiteral("Salle B");
    relu.AddRestaurant(relu.GetRestaurant(0));
    ASSERT_TRUE(relu.Save());
    TAllRestaurant encore;
    EXPECT_EQ(encore.FindRestaurant(relu.GetRestaurant(0)->Id)->LIBELLE, QStringLiteral("Salle B"));
}

TEST_F(Restaurants, ADeletionWritesOnlyWhatWasStored)
{
    TAllRestaurant restos;
    auto *garde = new TRestaurant;
    garde->LIBELLE = QStringLiteral("Gardé");
    restos.AddRestaurant(garde);
    auto *stocke = new TRestaurant;
    stocke->LIBELLE = QStringLiteral("Supprimé");
    restos.AddRestaurant(stocke);
    ASSERT_TRUE(restos.Save());
    // Copied now, so that the lookup after the deletion need not read the deleted object.
    const int idStocke = stocke->Id;
    const int compteur = Compteur();

    auto *jamais = new TRestaurant;
    jamais->LIBELLE = QStringLiteral("Jamais enregistré");
    restos.AddRestaurant(jamais);
    // Removed before any save, it must leave neither a row nor a gap in the numbering, so adding
    // alone may not draw a number.
    restos.DeleteRestaurant(jamais);
    EXPECT_EQ(restos.Count(), 2);
    ASSERT_TRUE(restos.Save());
    EXPECT_EQ(Lignes(), 2);
    EXPECT_EQ(Compteur(), compteur);

    restos.DeleteRestaurant(stocke);
    EXPECT_EQ(restos.FindRestaurant(idStocke), nullptr);
    EXPECT_EQ(Lignes(), 2); // until the save
    ASSERT_TRUE(restos.Save());
    TAllRestaurant relu;
    ASSERT_EQ(relu.Count(), 1);
    EXPECT_EQ(relu.GetRestaurant(0)->LIBELLE, QStringLiteral("Gardé"));
}

} // namespace
