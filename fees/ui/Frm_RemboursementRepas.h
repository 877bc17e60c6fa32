#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "Remboursement": the amount, date, means and remark of a refund that the
// meal and childcare windows write themselves.
class TFrmRemboursementRepas : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmRemboursementRepas(QWidget *parent = nullptr);

    // The amount typed, valid once the dialog was accepted.
    Currency Montant() const;
    // A refund row shown for a change: its amount typed positive, its day,
    // its remark and how it was paid back. A new refund keeps today and cash.
    void AfficheRemboursement(Currency montant, TDateTime date, const QString &remarque, bool virement);

    QLineEdit *edMontant;
    QDateEdit *dtpDatePaiement;
    QRadioButton *rbLiquide;
    QRadioButton *rbVirement;
    QPlainTextEdit *memoRemarque;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
};
