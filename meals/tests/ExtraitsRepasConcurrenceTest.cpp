// A bank line booked into the meal account on another workstation after
// this one loaded the year's payments, or while the other holds the money
// lock: the second booking is refused in French and the line pays once.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/tests/DeuxPostesExtraits.h"
#include "meals/MealsSchema.h"
#include "meals/PaiementsRepasExtraits.h"

namespace {

class ExtraitsRepasConcurrence : public DeuxPostesExtraits
{
protected:
    ExtraitsRepasConcurrence()
        : DeuxPostesExtraits(
              [] {
                  RegisterAbsencesSchema();
                  RegisterChildcareSchema();
                  RegisterMealsSchema();
              },
              2)
    {
        InstallePaiementsRepasExtraits();
    }
    ~ExtraitsRepasConcurrence() override { InstallePaiementsModule(TModulePaiement::Repas, nullptr); }
};

} // namespace

TEST_F(ExtraitsRepasConcurrence, AMealLineBookedOnAnotherWorkstationIsNotBookedTwice)
{
    VerifieReservationUneFois({99, QStringLiteral("REPAS_PAIEMENT"), 2,
                               [](TEcole &y) { y.GetRepasPaiements(); },
                               [](TEcole &annee, const TExtrait *l, int eleve) {
                                   return annee.EnregistrePaiementRepasExtrait(eleve, l, kReservationEleve);
                               }},
                              eleves, *autre);
}
