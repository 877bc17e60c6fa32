/*
 * Turns the text of a payment or refund dialog into an amount and tests it against the limits that
 * apply, stopping at the first one exceeded.
 */
#include "fees/SaisiePaiement.h"

bool LitMontantSaisi(const QString &texte, Currency &montant)
{
    const QString t = texte.trimmed();
    int separateur = t.indexOf(QLatin1Char(','));
    if (separateur < 0)
        separateur = t.indexOf(QLatin1Char('.'));
    // Money is typed in cents at most; "12," or "12." is not an amount.
    if (separateur >= 0) {
        // "12,505" has 6 characters with its comma at 2, so 3 decimals: refused.
        const qsizetype decimales = t.size() - separateur - 1;
        if (decimales < 1 || decimales > 2)
            return false;
    }
    bool ok = false;
    const Currency lu = Currency::FromString(t, &ok);
    if (!ok)
        return false;
    montant = lu;
    return true;
}

QString ControleSaisiePaiement(const TSaisiePaiementDialogue &saisie, Currency *montant)
{
    Currency m;
    if (saisie.Montant.trimmed().isEmpty() || !LitMontantSaisi(saisie.Montant, m))
        return kMontantInvalide;
    // Handed over before the limits are tested, so the caller has the amount even with a refusal.
    if (montant)
        *montant = m;
    // Once ticked, this limit holds even at 0.
    if (saisie.TropPercuCoche && m > saisie.MontantTropPercu)
        return kMontantSuperieurTropPercu;
    if (!saisie.MontantPaye.IsZero() && m > saisie.MontantPaye)
        return kMontantSuperieurPaye;
    if (!saisie.MontantRemboursable.IsZero() && m > saisie.MontantRemboursable)
        return kMontantSuperieurPaye;
    return {};
}
