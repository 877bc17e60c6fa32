#pragma once

#include "core/base/Currency.h"
#include "kiosks/CacheBorne.h"

#include <array>

class TTypeRepas;

// The kiosk's prices of a meal type for the person in front of it: the price
// a meal row records and the price the ticket shows. The replay of the
// offline meals prices its rows with the same rule, for the line's own
// person.

// What the prices read of a meal type.
struct TTarifsTypeBorne
{
    int TypeRepas = 0; // 1 meal, 2 sandwich
    Currency Montant;
    std::array<Currency, 6> Tarifs{}; // TARIF_1 ... TARIF_6
};
TTarifsTypeBorne TarifsTypeBorne(const TTypeRepas &type);

// Who buys: a pupil, a staff member, or a counter sale (booked on a staff
// record, priced as a visitor).
struct TAcheteurBorne
{
    const TEleveCds *Eleve = nullptr;
    const TPersonnelCds *Personnel = nullptr;
    bool Comptoir = false;
};

struct TPricingFlags
{
    bool MealsNotCharged = false; // paid by someone else: the ticket shows 0
    bool MealsFree = false;       // meals and sandwiches recorded at 0
};

// A boarder's meals are free unless the school charges his level
// (`payantFondamental`: R_IF_PAYAN, `payantAutres`: R_IS_PAYAN); meals billed
// to an outside body are charged but not to the pupil; a staff member's free
// meals win over his billing. A counter sale has neither flag.
TPricingFlags SetPricingFlags(const TAcheteurBorne &acheteur, bool payantFondamental, bool payantAutres);
// With the school's settings of now.
TPricingFlags SetPricingFlags(const TAcheteurBorne &acheteur);

// COUT of the row: 0 for a free meal or sandwich; else MONTANT, or under
// FLG_TARIF the column of the pupil's category (1-3), of the staff member's
// tariff (1: TARIF_4, 2: TARIF_6) or of the counter (TARIF_5).
Currency GetRecordedPrice(const TTarifsTypeBorne &type, const TAcheteurBorne &acheteur,
                          const TPricingFlags &flags, bool flgTarif);
// The ticket's price: the recorded one, and 0 for a pupil's meal or sandwich
// that someone else pays.
Currency GetKioskPrice(const TTarifsTypeBorne &type, const TAcheteurBorne &acheteur,
                       const TPricingFlags &flags, bool flgTarif);
