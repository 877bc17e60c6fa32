#pragma once

#include "internships/ReglesConvention.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class TEcole;
class TEleve;
class TEmployeur;
class TEmployeurs;
class TStage;
class TWizardPage;
class TWizardPages;

// The final modal result when the user asked for the agreement to be printed.
constexpr int ResultatImprimerConvention = 6;

// "Rédaction du contrat de Stage": writes one internship of a pupil (a new
// one, or the one given by SetStage) through the pupil's internship list.
// Nothing is written before "Terminer"; the wizard fills no document.
class TFrmConvention : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmConvention(QWidget *parent = nullptr);
    ~TFrmConvention() override;

    void SetEleve(TEleve *eleve);
    // The internship to change, an item of the pupil's internship list.
    void SetStage(TStage *stage);
    // The internship written; null until "Terminer" wrote one.
    TStage *Stage() const { return m_stage; }

    // Shows the wizard modally through the program's ShowModal (a test
    // answers it with a ScopedModalHandler): 6 when finished with
    // "Imprimer le contrat de stage" ticked, Accepted when finished without,
    // Rejected when cancelled.
    int Execute();

    void FormShow();
    // The employer list changed or completed typed text.
    void ShowEmployeur();
    void ShowRepresentant();
    void ShowTuteur();
    void ChoixLieuChange();
    void wpAdresseLieuShow();
    void LoadStage();
    // "Terminer": false (with a message, nothing written) when a field is
    // refused.
    bool SaveStage();

    // The employer of the first page's list; null when none is chosen.
    TEmployeur *EmployeurChoisi() const;
    // The selected place of work; null when none.
    TEmployeur *LieuChoisi() const;
    TEmployeurs *Employeurs() const { return m_employeurs; }

    TWizardPages *Wizard1;
    TWizardPage *wpEntreprise;
    TWizardPage *wpLieu;
    TWizardPage *wpAdresseLieu;
    TWizardPage *wpRepresentants;
    TWizardPage *wpEleve;
    TWizardPage *wpEcole;
    TWizardPage *wpDuree;
    TWizardPage *wpIndemnites;
    TWizardPage *wpModele;
    TWizardPage *wpFin;

    // "L'entreprise d'accueil"
    QComboBox *cmbEmployeur;
    QLabel *lblAdresse1, *lblAdresse2, *lblTelephone, *lblFax, *lblTVA, *lblONSS, *lblCommission,
        *lblNbSalaries, *lblNACE, *lblNbStagiaires, *lblCompte, *lblAssurance, *lblPolice;

    // "Lieu de formation"
    QRadioButton *rbSiegeSocial;
    QRadioButton *rbLieuExploitation;
    QRadioButton *rbLieuParticulier;
    QListWidget *lstLieux;

    // "Adresse du lieu de formation"
    QLineEdit *edLieuNom, *edLieuRue, *edLieuNumero, *edLieuBoite, *edLieuCP, *edLieuLocalite, *edLieuPays,
        *edLieuTelephone, *edLieuGsm, *edLieuFax, *edLieuMail;

    // "Les représentants de l'entrepise"
    QComboBox *cmbRepresentant;
    QLabel *lblFonctionRepresentant;
    QComboBox *cmbTuteur;
    QLabel *lblFonctionTuteur, *lblTelephoneTuteur, *lblMailTuteur;
    QComboBox *cmbSecteur;

    // "L'élève"
    QLabel *lblEleveNom, *lblEleveAdresse, *lblEleveLocalite, *lblEleveNaissance, *lblEleveNationalite;
    QGroupBox *pnlRepresente;
    QLabel *lblRespNom, *lblRespQualite, *lblRespAdresse, *lblRespLocalite;

    // "Etablissement scolaire"
    QComboBox *cmbMaitreStage;

    // "Durée de la convention"
    QLineEdit *edDuree;
    QDateEdit *dtDebut;
    QDateEdit *dtFin;
    QLineEdit *edPeriodeEssai;
    QLineEdit *edHeuresFormation;
    QLineEdit *edHeuresEntreprise;

    // "Indemnités de Formation"
    QLineEdit *edIndemnite;
    QDateEdit *dtPremierPaiement;

    // "Modèle de Contrat"
    QComboBox *cmbModele;

    // "Fin de la rédaction du contrat de stage"
    QCheckBox *cbImprimer;

private:
    void ConstruitPages();
    void AfficheEntreprise(const TEmployeur *source);
    void RemplitAdresseLieu(const TEmployeur *source);
    void EtatChoixLieu(bool entree);
    TChoixLieu ChoixLieu() const;
    QList<QLineEdit *> ChampsAdresse() const;
    void AfficheEleve();
    void Finish();

    TEleve *m_eleve = nullptr;
    TStage *m_stage = nullptr;
    TStage *m_stageEdite = nullptr;
    TEcole *m_ecole = nullptr;
    TEmployeurs *m_employeurs = nullptr;
    bool m_remplissage = false;
    // The address fields hold a particular place the user types.
    bool m_adresseParticuliere = false;
    // The place page was entered once: the changed internship's place was offered.
    bool m_lieuStageVu = false;
};
