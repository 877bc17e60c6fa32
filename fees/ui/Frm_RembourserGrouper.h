#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// "Remboursement groupé": refund every pupil of a fee in full, or keeping a
// retention. Its caller reads the choice back on OK.
class TFrmRemboursementGrouper : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmRemboursementGrouper(QWidget *parent = nullptr);

    QRadioButton *rbTotalite;
    QRadioButton *rbRetenue;
    QLineEdit *edRetenue;
    QRadioButton *rbPartiel; // never shown
    QLineEdit *edMontant;    // never shown
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void accept() override;
    void rbChoixClick();
};
