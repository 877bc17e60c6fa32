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

// Changes a justification (model, number, remarks) in memory; OK tells the
// caller to re-apply it to the pupil's year.
class TFrmDetailJustificatif : public QDialog
{
    Q_OBJECT

public:
    TFrmDetailJustificatif(TModeleJustificatifs *modeles, TJustificatifAbsence *justificatif,
                           QWidget *parent = nullptr);

    QComboBox *cmbJustificatif;
    QLineEdit *edNumero;
    QPlainTextEdit *memRemarques;
    QPushButton *BitBtn1, *BitBtn2;

public Q_SLOTS:
    void BitBtn1Click();

private:
    TModeleJustificatifs *m_modeles;
    TJustificatifAbsence *m_justificatif;
};
