// The payment dialog's checks apart from the dialog: which one refuses
// first, the limits reached exactly, typed money kept to the cent.

#include "fees/SaisiePaiement.h"

#include <gtest/gtest.h>

namespace {

Currency EurSaisie(double e)
{
    return Currency::FromDouble(e);
}

TEST(SaisiePaiement, FirstFailingCheckInOrder)
{
    struct Cas
    {
        const char *montant;
        bool tropPercu;
        double limiteTropPercu, paye, remboursable;
        const QString &refus;
    };
    const QString ok;
    const Cas cas[] = {
        {"", false, 0, 0, 0, kMontantInvalide},
        {"   ", true, 0, 0, 0, kMontantInvalide},
        // A text that is no amount stops before any limit.
        {"1,2,3", true, 0, 5, 0, kMontantInvalide},
        {"12,505", false, 0, 0, 0, kMontantInvalide}, // a third decimal is refused, never rounded
        {"12,", false, 0, 0, 0, kMontantInvalide},
        {"1e3", false, 0, 0, 0, kMontantInvalide},
        {"12,50", false, 0, 12.5, 0, ok}, // the paid amount reached exactly
        {"12,51", false, 0, 12.5, 0, kMontantSuperieurPaye},
        {"12.5", false, 0, 12.5, 0, ok},
        {"-4", false, 0, 0, 0, ok}, // no limit: any number
        {"999999", false, 0, 0, 0, ok},
        {"0", true, 0, 0, 0, ok}, // nothing in excess: 0 or less only
        {"-1", true, 0, 0, 0, ok},
        {"0,01", true, 0, 0, 0, kMontantSuperieurTropPercu},
        // The excess check comes before the paid amount, even below it.
        {"8", true, 5, 100, 0, kMontantSuperieurTropPercu},
        {"8", true, 5, 6, 0, kMontantSuperieurTropPercu}, // both fail: the excess is told
        {"8", false, 5, 100, 0, ok},
        {"30", false, 0, 100, 20, kMontantSuperieurPaye}, // the refundable total, same message
        {"20", false, 0, 100, 20, ok},
        {"101", false, 0, 100, 200, kMontantSuperieurPaye},
    };
    for (const Cas &c : cas) {
        TSaisiePaiementDialogue s;
        s.Montant = QString::fromUtf8(c.montant);
        s.TropPercuCoche = c.tropPercu;
        s.MontantTropPercu = EurSaisie(c.limiteTropPercu);
        s.MontantPaye = EurSaisie(c.paye);
        s.MontantRemboursable = EurSaisie(c.remboursable);
        Currency lu;
        EXPECT_EQ(ControleSaisiePaiement(s, &lu), c.refus) << c.montant;
        if (c.refus.isEmpty())
            EXPECT_EQ(lu, Currency::FromString(QString::fromUtf8(c.montant))) << c.montant;
    }
}

} // namespace
