#pragma once

// The checks of a payment or refund typed in the payment dialog shared by
// the fee, meal and childcare accounts, apart from any window.

#include "core/base/Currency.h"

#include <QString>

// The amount of a text typed by the user: "12,50", "12.5", "-3"; false for
// anything else or more than two decimals.
bool LitMontantSaisi(const QString &texte, Currency &montant);

inline const QString kMontantInvalide = QStringLiteral("Veuillez indiquer un montant valide");
inline const QString kMontantSuperieurTropPercu =
    QStringLiteral("Veuillez indiquer un montant inférieur ou égal à la somme trop perçue.");
inline const QString kMontantSuperieurPaye =
    QStringLiteral("Veuillez indiquer un montant inférieur ou égal à la somme payée par l'élève.");

// What the dialog holds when "Valider" is pressed. A limit of 0 is none.
struct TSaisiePaiementDialogue
{
    QString Montant;             // the edit's text
    bool TropPercuCoche = false; // "Remboursement d'un montant trop perçu" shown and ticked
    Currency MontantTropPercu;
    Currency MontantPaye;
    Currency MontantRemboursable;
};

// The first failing check's message, in this order: a valid amount, the
// excess paid (when that refund is ticked), the amount paid, the
// refundable total; empty when every check passes. `montant` receives the
// amount read.
QString ControleSaisiePaiement(const TSaisiePaiementDialogue &saisie, Currency *montant = nullptr);
