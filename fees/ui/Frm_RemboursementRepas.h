#pragma once

#include "core/base/Currency.h"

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
