// The kiosk's prices of a meal type for the person served: the price the
// meal row records and the price the ticket shows.

#include "kiosks/PrixBorne.h"
#include "meals/Class_TypesRepas.h"

#include <gtest/gtest.h>

namespace {

// Montant is 3.50 and Tarifs[n - 1] is 3.5n, so index 0 holds 3.51 and index 5 holds 3.56. The
// seven amounts all differ, so a price in a failed check shows which entry was picked.
TTarifsTypeBorne PrixBorneType(int typeRepas)
{
    TTarifsTypeBorne t;
    t.TypeRepas = typeRepas;
    t.Montant = Currency::FromString(QStringLiteral("3.50"));
    for (int n = 1; n <= 6; ++n)
        t.Tarifs[std::size_t(n - 1)] = Currency::FromString(QStringLiteral("3.5%1").arg(n));
    return t;
}

// Each value names one set of buyer flags, which the switch in the test turns into a
// TAcheteurBorne.
enum class PrixBorneQui {
    Externe,
    Interne,
    InterneFondamental,
    Facture,
    Personnel,
    PersonnelGratuit,
    PersonnelFacture,
    Comptoir
};

// One row of the table. The two prices are kept apart because what is recorded and what is printed
// can differ for the same buyer.
struct PrixBorneCas
{
    const char *nom;
    PrixBorneQui qui;
    int categorie; // pupil's TypeEleve, staff's TypeTarif
    int typeRepas;
    bool flgTarif;
    // Amounts are text with a decimal point, turned into Currency before the comparison, so "0"
    // matches a zero amount however it is written.
    const char *enregistre;
    const char *ticket;
};

TEST(PrixBorne, RecordedAndTicketPrices)
{
    // Pupil category 2 gives 3.52, staff tariff 1 gives 3.54, staff tariff 2 gives 3.56 and the
    // counter gives 3.55. Category or tariff 0 falls back to Montant, as does a false flgTarif for
    // a buyer who pays.
    const PrixBorneCas cas[] = {
        {"externe, prix unique", PrixBorneQui::Externe, 2, kTypeRepasRepas, false, "3.50", "3.50"},
        {"externe, catégorie 2", PrixBorneQui::Externe, 2, kTypeRepasRepas, true, "3.52", "3.52"},
        {"externe, catégorie 0", PrixBorneQui::Externe, 0, kTypeRepasRepas, true, "3.50", "3.50"},
        {"interne non payant, repas", PrixBorneQui::Interne, 1, kTypeRepasRepas, true, "0", "0"},
        {"interne non payant, sandwich", PrixBorneQui::Interne, 1, kTypeRepasSandwich, false, "0", "0"},
        {"interne non payant, boisson", PrixBorneQui::Interne, 1, 3, true, "3.51", "3.51"},
        // Fundamental boarders are charged here (R_IF_PAYAN on in this table).
        {"interne fondamental payant", PrixBorneQui::InterneFondamental, 1, kTypeRepasRepas, true, "3.51",
         "3.51"},
        {"facturé à un organisme", PrixBorneQui::Facture, 3, kTypeRepasRepas, true, "3.53", "0"},
        {"facturé, boisson", PrixBorneQui::Facture, 3, 3, true, "3.53", "3.53"},
        {"personnel tarif 1", PrixBorneQui::Personnel, 1, kTypeRepasRepas, true, "3.54", "3.54"},
        {"personnel tarif 2", PrixBorneQui::Personnel, 2, kTypeRepasRepas, true, "3.56", "3.56"},
        {"personnel tarif 0", PrixBorneQui::Personnel, 0, kTypeRepasRepas, true, "3.50", "3.50"},
        {"personnel gratuit", PrixBorneQui::PersonnelGratuit, 1, kTypeRepasSandwich, true, "0", "0"},
        {"personnel facturé", PrixBorneQui::PersonnelFacture, 1, kTypeRepasRepas, true, "3.54", "3.54"},
        {"comptoir", PrixBorneQui::Comptoir, 0, kTypeRepasRepas, true, "3.55", "3.55"},
        {"comptoir, prix unique", PrixBorneQui::Comptoir, 0, kTypeRepasRepas, false, "3.50", "3.50"},
    };
    for (const PrixBorneCas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The buyer holds pointers to these two locals, so they must outlive it. They are rebuilt
        // for each row so that no flag carries over to the next.
        TEleveCds eleve;
        eleve.TypeEleve = c.categorie;
        TPersonnelCds personnel;
        personnel.TypeTarif = c.categorie;
        TAcheteurBorne a;
        // The pupil cases add flags by falling through: InterneFondamental also sets Interne, then
        // both end at Externe, which attaches the pupil.
        switch (c.qui) {
        case PrixBorneQui::InterneFondamental:
            eleve.IsFondamental = true;
            [[fallthrough]];
        case PrixBorneQui::Interne:
            eleve.Interne = true;
            [[fallthrough]];
        case PrixBorneQui::Externe:
            a.Eleve = &eleve;
            break;
        case PrixBorneQui::Facture:
            eleve.Interne = true; // billing wins over boarding
            eleve.Facturer = true;
            a.Eleve = &eleve;
            break;
        case PrixBorneQui::PersonnelGratuit:
            personnel.FlagFacturer = true; // free meals win over billing
            personnel.RepasGratuit = true;
            a.Personnel = &personnel;
            break;
        case PrixBorneQui::PersonnelFacture:
            personnel.FlagFacturer = true;
            [[fallthrough]];
        case PrixBorneQui::Personnel:
            a.Personnel = &personnel;
            break;
        case PrixBorneQui::Comptoir:
            personnel.RepasGratuit = true; // the customer's own flags play no part
            a.Personnel = &personnel;
            a.Comptoir = true;
            break;
        }
        // With these flags a fundamental boarder pays 3.51 where another boarder gets the meal and
        // the sandwich at 0. Type 3 is still charged to that other boarder.
        const TPricingFlags f = SetPricingFlags(a, /*payantFondamental*/ true, /*payantAutres*/ false);
        const TTarifsTypeBorne type = PrixBorneType(c.typeRepas);
        EXPECT_EQ(GetRecordedPrice(type, a, f, c.flgTarif),
                  Currency::FromString(QLatin1String(c.enregistre)));
        // The two prices part only for the billed pupil's meal, recorded at 3.53 and shown as 0.
        // Type 3 for the same pupil shows 3.53 on both sides.
        EXPECT_EQ(GetKioskPrice(type, a, f, c.flgTarif), Currency::FromString(QLatin1String(c.ticket)));
    }
}

} // namespace
