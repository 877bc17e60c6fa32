#pragma once

#include "core/base/Currency.h"
#include "fees/SaisiePaiement.h" // LitMontantSaisi, kMontantInvalide

#include <QDialog>

class QLabel;
class TEleve;
class QLineEdit;
class QPushButton;

// "Ajout d'un paiement ou d'un impayé": a label and an amount for a pupil's
// legacy fee row. A caller that changes a row sets the caption
// "Modification d'un paiement ou d'un impayé" and the button "Modifier".
// OK is refused, with a French message, while the amount is not a valid
// amount (decimal comma or point, at most two decimals).
class TFrmPaiement : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPaiement(QWidget *parent = nullptr);

    // Turns the dialog into its change form with the row's values.
    void PrepareModification(const QString &libelle, Currency montant);
    // The amount typed, valid once the dialog was accepted.
    Currency Montant() const;

    QLineEdit *edLibelle;
    QLineEdit *edMontant;
    QPushButton *btnAjout;
    QPushButton *btnCancel;

public Q_SLOTS:
    void accept() override;
};

// Asks a label and an amount and stores them as a typed row of the pupil's
// legacy fees, saved alone in its own transaction. False when the user
// cancels or the save fails (the failure shown, the row dropped).
bool AjouteMontantEleve(QWidget *parent, TEleve &eleve);
