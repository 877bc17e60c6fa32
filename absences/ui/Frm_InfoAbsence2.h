#pragma once

#include "absences/GrilleAbsences.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The justification asked for a recording of the newer grid: an existing
// justification or a new one with remarks, its kind, and the half-day, day
// or period it covers.
class TFrmInfoAbsence2 : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmInfoAbsence2(QWidget *parent = nullptr);

    void InitSaisie(const TDemandeJustificatif &demande);
    // The answer after ShowModal.
    TReponseJustificatif Reponse() const { return m_reponse; }

    QFrame *PanTitre, *PanDate, *PanNumero, *PanRemarque, *PanTypeAbs, *PanButton;
    QLabel *lblAu;
    QRadioButton *rbDemiJournee, *rbJournee, *rbPeriode, *rbAbsence, *rbRetard;
    QDateEdit *dtpDate1B, *dtpDate2B;
    QComboBox *cmbJustificatif;
    QPlainTextEdit *memRemarques2;
    QPushButton *bntValider, *btnAnnuler;

public Q_SLOTS:
    void bntValiderClick();
    void btnAnnulerClick();
    void cmbJustificatifChange();
    void rbClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDemandeJustificatif m_demande;
    TReponseJustificatif m_reponse;
};

// Runs the dialog of a grid through ShowModal.
TReponseJustificatif DemandeJustificatif(TGrilleAbsences grille, const TDemandeJustificatif &demande,
                                         QWidget *parent);
