#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class TCheckedComboBox;
class TEcole;
class TLUCombo;

// "Historique des études": a year the pupil spent in another school.
class TFrmAjoutHistoriqueEtude : public QDialog
{
public:
    explicit TFrmAjoutHistoriqueEtude(QWidget *parent = nullptr);

    // The year whose list of schools the dialog offers; never owned.
    void SetEcole(TEcole *ecole);

    // What was entered, once closed with OK.
    QString ClasseCode() const;
    // 1 September of the year typed.
    TDateTime DateInscription() const;
    QString LibelleOption() const;
    // The school chosen, 0 when none.
    int EcoleId() const;

    // Handlers.
    void FormShow();
    void edAnneeScolaire1Change();
    void lblAideClick();
    void btnFermerClick();
    // Enter in the study-year box: a text that is no class code empties the
    // school box.
    void cmbAnneeEtudeAccept();

    // OK closes only with both boxes filled and a year of four digits.
    void done(int resultat) override;

    QLabel *lblTitre;
    TLUCombo *cmbAnneeEtude;
    QLineEdit *edAnneeScolaire1;
    QLineEdit *edAnneeScolaire2;
    QLineEdit *edLibelleOption;
    TLUCombo *cmbAncienneEcole;
    TCheckedComboBox *cmbCertificat;
    QLabel *lblAide;
    QWidget *panAide;
    QPushButton *btnFermer;
    QPushButton *btnOK;
    QPushButton *btnAnnuler;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TEcole *m_ecole = nullptr;
};
