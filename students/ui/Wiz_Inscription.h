#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class TEcole;
class TPageCloture;
class TPagePassage;
class TWizardPage;
class TWizardPages;

// The inscription date a chosen enrolment puts in the picker: for the
// current year, now from 10 September of `annee` on, else 1 September; for
// the next year, 1 September of `annee` + 1 when the picker is earlier.
TDateTime DateInscriptionAuChoix(bool anneeProchaine, int annee, TDateTime picker, TDateTime maintenant);
// The date the save keeps, or false when it is refused: the next year's
// moves an earlier date to 1 September of `annee` + 1 and ends on 30 June of
// `annee` + 2; the current year's runs from 1 September of `annee` to 30
// June of `annee` + 1.
bool DateInscriptionRetenue(bool anneeProchaine, int annee, TDateTime &date);

// The school office's docked enrolment tool: enrols a new pupil for the
// current or the next school year, changes the enrolment data of the pupil
// selected in the main window, moves the pupils into next year's classes and
// closes the active year. Everything is written at Finish.
class TWizInscription : public QWidget
{
    Q_OBJECT

public:
    explicit TWizInscription(QWidget *parent = nullptr);
    ~TWizInscription() override;

    // The school year the main window displays (used by the passage).
    void SetMode(int annee);
    int AnneeAffichee() const { return m_anneeAffichee; }
    // The active year (ANNEE), from show to close.
    TEcole *Ecole() const { return m_ecole.get(); }
    // The pupil to modify (ELEVE_ID), -1 for none.
    int EleveAModifier() const { return m_eleveId; }

    // Handlers.
    void FormShow();
    void wpMenuShow();
    void rbInscriptionProchaineClick(QRadioButton *choix);
    void rbModificationClick();
    void rbPassageClick();
    void rbCloturerClick();
    void wpDonneeGeneraleShow(bool enAvant);
    bool wpDonneeGeneraleCanHide(bool enAvant);
    bool wpDomicileLegalCanHide(bool enAvant);
    void cmbCodeClasseChange();
    void cmbCodeClasseExit();
    void cmbCodeGrilleExit();
    void wmWizard1Finish();
    void wmWizard1Cancel();
    // The save run by Finish; false leaves the wizard where it is.
    bool SauverClick();
    void EffacePages();

    TWizardPages *wmWizard1;
    TWizardPage *wpMenu;
    TWizardPage *wpDonneeGenerale;
    TWizardPage *wpDomicileLegal;
    TWizardPage *wpResponsable;
    TWizardPage *wpEtudePrecedente;
    TWizardPage *wpEtudeEnCours;
    TWizardPage *wpPassage;
    TWizardPage *wmCloture;

    QRadioButton *rbInscriptionCours;
    QRadioButton *rbInscriptionProchaine;
    QRadioButton *rbModification;
    QRadioButton *rbPassage;
    QRadioButton *rbCloturer;

    QLineEdit *edNom;
    QLineEdit *edPrenom;
    QLabel *lblMatricule;
    QLineEdit *edMatricule;
    QLineEdit *edNumNational;
    QComboBox *cmbSexe;
    QComboBox *cmbNationalite;
    QLineEdit *edDateNaissance;
    QLineEdit *edLocaliteNais;
    QComboBox *cmbPaysNais;

    QLineEdit *edRue;
    QLineEdit *edNumero;
    QLineEdit *edBoite;
    QLineEdit *edCP;
    QLineEdit *edLocalite;
    QComboBox *cmbPays;

    QLineEdit *edNomResp1;
    QLineEdit *edPrenomResp1;
    QLineEdit *edTelPrivResp1;
    QLineEdit *edTelBurResp1;
    QComboBox *cmbQualite;

    QLineEdit *edEcolePrecedent;
    QLineEdit *edNiveauPrecedent;
    QLineEdit *edTypeEnseignementPrecedent;
    QLineEdit *edAnneeEtudePrecedente;

    QComboBox *cmbimplantation;
    QComboBox *cmbCodeClasse;
    QLineEdit *edSousClasse;
    QComboBox *cmbCodeGrille;
    QLabel *lblDateInscription;
    QDateTimeEdit *dtInscription;
    QComboBox *cmbLM1;
    QComboBox *cmbLM2;
    QComboBox *cmbLM3;
    QComboBox *cmbReligion;

    // The bodies of the passage and closing pages.
    TPagePassage *pagePassage = nullptr;
    TPageCloture *pageCloture = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConstruitPages();
    void RemplitListes();
    void EleveSelectionne(class TEleve *eleve);
    bool ModePreInscription() const;
    // Modification needs the pupil announced by the main window.
    bool EleveAModifierChoisi() const;
    bool OperationInscription() const;
    void EnvoieAnneeChangee(int annee);
    void RetourMenu();
    QString CodePays(const QComboBox *combo) const;
    void ChoisitPays(QComboBox *combo, const QString &code) const;
    void Sauve();

    std::unique_ptr<TEcole> m_ecole;
    int m_anneeAffichee = 0;
    int m_eleveId = -1;
    int m_eleveAnnee = 0; // the school year the pupil was announced in
    bool m_envoiEnCours = false;
};

// The command "Inscriptions" of the Signalétique tab.
void RegisterInscriptionCommand();
