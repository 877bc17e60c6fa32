// The demo school's kiosks: a machine of each type, each in its restaurant,
// read back as the meal settings list them.

#include "kiosks/DemoBornes.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/MealsCatalogueFixture.h"

#include <algorithm>

namespace {

// Builds the demo kiosks, then reads the restaurants and machines back through new collections and
// finds each machine's restaurant by id. The two ids returned by BuildDemoBornes tell which
// machine is which. This struct is a private base placed ahead of the fixture because bases are
// constructed in the order listed: the kiosk schema is registered before MealsCatalogueDb is
// built.
struct DemoBornesKiosquesDabord
{
    DemoBornesKiosquesDabord() { RegisterKiosksSchema(); }
};

class DemoBornes : private DemoBornesKiosquesDabord, public MealsCatalogueDb
{
};

TEST_F(DemoBornes, UneMachineDeChaqueTypeDansSonRestaurant)
{
    const TDemoBornesResult r = BuildDemoBornes();
    TAllRestaurant restaurants;
    ASSERT_EQ(restaurants.Count(), 2);
    TRepasMachines machines;
    ASSERT_EQ(machines.Count(), 2);
    QList<int> types;
    for (int i = 0; i < machines.Count(); ++i) {
        const TRepasMachine *m = machines.GetMachine(i);
        types << m->TYPE_BORNE;
        const TRestaurant *resto = restaurants.FindRestaurant(m->RESTAURANT_ID);
        ASSERT_NE(resto, nullptr);
        EXPECT_EQ(resto->LIBELLE,
                  m->Id == r.borneId ? QStringLiteral("Réfectoire") : QStringLiteral("Cafétéria"));
        EXPECT_EQ(m->SCAN_ANDROID, m->Id == r.caisseId);
    }
    // Sorted because the order in which the machines are read back is not part of the check.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, QList<int>({1, 2}));
}

} // namespace
