#pragma once

#include "core/base/TDateTime.h"
#include "students/ui/PageEtudiant.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;
class QDate;

// The page "Etudes en cours": the study row of the year and its flags. The
// row's options are written when a box is left, the flags when clicked.
class TPageEtudes : public TPageEtudiant
{
public:
    explicit TPageEtudes(TFrmEtudiant &fenetre);
    void Charge() override;
    // The language and philosophical lists, the year's current teachers.
    void AuAffichage() override;

    // Handlers.
    // Leaving a language, the titular or the previous school: the study row.
    void cmbLM1Exit();
    // A titular text that names no teacher is emptied.
    void cmbProfsAccept();
    void cbEleveLibreClick();
    void dtEleveLibreExit();
    void cbDispenseClick();
    // "Sortir un élève".
    void SpeedButton1Click();
    void btnCalendrierClick();
    void btnEffacerClick();
    void dtDateObtentionCertificatCloseUp(const QDate &date);
    void cmbAnneeDegreCefaChange();

    // Controls. Read-only values of the study row.
    QLineEdit *edCodeClasse;
    QLineEdit *edCodeGrille;
    QLineEdit *edSousClasse;
    QLineEdit *edOption;
    QLineEdit *edClasse;
    QLineEdit *edImplantation;
    QLineEdit *edAnnee;
    QLineEdit *edDateInscription;
    QLineEdit *edDateSortie;
    QLineEdit *edInterneExterne;
    QLineEdit *edAncienneEcole;
    // Languages: the first in a panel that stays disabled, the two others in
    // one enabled for the administration's vocational classes only.
    QWidget *panLangue1;
    QWidget *panLangues;
    QComboBox *cmbLM1;
    QComboBox *cmbLM2;
    QComboBox *cmbLM3;
    QWidget *panReligion;
    QComboBox *cmbReligion;
    QComboBox *cmbProfs;
    QCheckBox *cbEleveLibre;
    QDateEdit *dtEleveLibre;
    QCheckBox *cbDemandeRecouvrement;
    QCheckBox *cbDispense;
    QCheckBox *cbPasRecopierPhase;
    // Certificate of the upper years.
    QWidget *panCertificat;
    QDateEdit *dtDateObtentionCertificat;
    QLineEdit *edCertificatVide;
    QToolButton *btnCalendrier;
    QToolButton *btnEffacer;
    QLabel *lblAnneeDegreCefa;
    QComboBox *cmbAnneeDegreCefa;
    QWidget *panIntegration;
    QLineEdit *edDateIntegration;
    QPushButton *SpeedButton1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ActiveSaisies(bool actif);
    void EcritInfosEtude();
    void AfficheCertificat(bool avecDate);
    void SelectionneTitulaire();
    bool PeutEcrireEtude() const;

    // The dates shown, as SetInfosEtude finds the row by them.
    TDateTime m_dateInscription;
    TDateTime m_dateSortie;
};
