/*
 * Turns a meal type's price list and a buyer into the price a row stores and the price the ticket
 * shows. SetPricingFlags first reduces the buyer to two flags; GetRecordedPrice combines them with
 * the tariff columns, and GetKioskPrice adds one zero case before handing over to it. No state is
 * kept between calls, so the flags passed in must have been made for the same buyer.
 */
#include "kiosks/PrixBorne.h"

#include "core/GlobalRecords.h"
#include "meals/Class_TypesRepas.h"

namespace {

bool PrixBorneEstPrincipal(int typeRepas)
{
    return typeRepas == kTypeRepasRepas || typeRepas == kTypeRepasSandwich;
}

} // namespace

TTarifsTypeBorne TarifsTypeBorne(const TTypeRepas &type)
{
    TTarifsTypeBorne t;
    t.TypeRepas = type.TYPE_REPAS;
    t.Montant = type.MONTANT;
    t.Tarifs = {type.TARIF_1, type.TARIF_2, type.TARIF_3, type.TARIF_4, type.TARIF_5, type.TARIF_6};
    return t;
}

TPricingFlags SetPricingFlags(const TAcheteurBorne &acheteur, bool payantFondamental, bool payantAutres)
{
    TPricingFlags f;
    if (acheteur.Comptoir)
        return f;
    if (const TEleveCds *e = acheteur.Eleve) {
        if (e->Interne) {
            const bool payant = e->IsFondamental ? payantFondamental : payantAutres;
            f.MealsNotCharged = !payant;
            f.MealsFree = !payant;
        }
        // Comes after the boarder case so that outside billing wins: with payant false both flags
        // are on, and MealsFree goes off again here, so the row keeps its price while the ticket
        // shows 0.
        if (e->Facturer) {
            f.MealsNotCharged = true;
            f.MealsFree = false;
        }
    } else if (const TPersonnelCds *p = acheteur.Personnel) {
        if (p->FlagFacturer) {
            f.MealsNotCharged = true;
            f.MealsFree = false;
        }
        if (p->RepasGratuit) {
            f.MealsNotCharged = true;
            f.MealsFree = true;
        }
    }
    return f;
}

TPricingFlags SetPricingFlags(const TAcheteurBorne &acheteur)
{
    return SetPricingFlags(acheteur, GlobalParams.R_IF_PAYAN, GlobalParams.R_IS_PAYAN);
}

Currency GetRecordedPrice(const TTarifsTypeBorne &type, const TAcheteurBorne &acheteur,
                          const TPricingFlags &flags, bool flgTarif)
{
    if (flags.MealsFree && PrixBorneEstPrincipal(type.TypeRepas))
        return {};
    if (!flgTarif)
        return type.Montant;
    int colonne = 0; // 1-based TARIF_n; 0 keeps MONTANT
    if (acheteur.Comptoir)
        colonne = 5;
    else if (acheteur.Eleve) {
        if (acheteur.Eleve->TypeEleve >= 1 && acheteur.Eleve->TypeEleve <= 3)
            colonne = acheteur.Eleve->TypeEleve;
    } else if (acheteur.Personnel) {
        if (acheteur.Personnel->TypeTarif == 1)
            colonne = 4;
        else if (acheteur.Personnel->TypeTarif == 2)
            colonne = 6;
    }
    // Category 2 reads Tarifs[1], which is TARIF_2; a category outside 1 to 3 leaves colonne at 0
    // and gives MONTANT.
    return colonne == 0 ? type.Montant : type.Tarifs[std::size_t(colonne - 1)];
}

Currency GetKioskPrice(const TTarifsTypeBorne &type, const TAcheteurBorne &acheteur,
                       const TPricingFlags &flags, bool flgTarif)
{
    // Pupils only: a billed staff member's ticket still shows the recorded price.
    if (acheteur.Eleve && !acheteur.Comptoir && flags.MealsNotCharged &&
        PrixBorneEstPrincipal(type.TypeRepas))
        return {};
    return GetRecordedPrice(type, acheteur, flags, flgTarif);
}
