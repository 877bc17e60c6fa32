/*
 * Declares a dialog that collects a justification: InitSaisie prepares it from a request, it is
 * shown, then Reponse reads the controls.
 */
#pragma once

#include "absences/GrilleAbsences.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The older grid's dialog: dates, justification, remarks and kind.
class TFrmInfoAbsence : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmInfoAbsence(QWidget *parent = nullptr);

    // Call before showing; it decides which panels appear.
    void InitSaisie(const TDemandeJustificatif &demande);
    // Read after the dialog has ended, since ok comes from its result.
    TReponseJustificatif Reponse() const;

    QFrame *PanDate, *PanNumero, *PanRemarque, *PanTypeAbs, *PanButton;
    QDateEdit *dtpDate1, *dtpDate2;
    QComboBox *cmbJustificatif;
    QPlainTextEdit *memRemarques;
    QRadioButton *rbAbsence, *rbRetard;
    QPushButton *BitBtn1, *BitBtn2;

protected:
    void showEvent(QShowEvent *event) override;
};
