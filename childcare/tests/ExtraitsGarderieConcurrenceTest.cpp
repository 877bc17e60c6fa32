// A bank line booked into the childcare account on another workstation after
// this one loaded the year's payments, or while the other holds the money
// lock: the second booking is refused in French and the line pays once.

#include "childcare/ChildcareSchema.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/tests/DeuxPostesExtraits.h"
#include "model/student/Class_Garderies.h"

namespace {

class ExtraitsGarderieConcurrence : public DeuxPostesExtraits
{
protected:
    ExtraitsGarderieConcurrence() : DeuxPostesExtraits([] { RegisterChildcareSchema(); }, 2)
    {
        GlobalParams.PRJ_GARDERI = true;
        InstallChildcarePaiementsExtraits();
    }
    ~ExtraitsGarderieConcurrence() override { InstallePaiementsModule(TModulePaiement::Garderie, nullptr); }
};

} // namespace

TEST_F(ExtraitsGarderieConcurrence, AChildcareLineBookedOnAnotherWorkstationIsNotBookedTwice)
{
    VerifieReservationUneFois({5000, QStringLiteral("GARDERIE_PAIEMENT"), 3,
                               [](TEcole &y) { y.GetGarderies()->GetPaiements(); },
                               [](TEcole &annee, const TExtrait *l, int eleve) {
                                   return annee.GetGarderies()->AddPaiementExtrait(eleve, l);
                               }},
                              eleves, *autre);
}
