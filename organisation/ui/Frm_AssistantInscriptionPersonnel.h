#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class TCentresSantes;
class TCodesEtatsCivils;
struct TDiplomeTrouve;
class TEcole;
class TInfoFamille;
class TLecteurEid;
class TListesDiplomes;
class TListesLocalites;
class TMdpDiplome;
class TPersonnel;
class TWizardPage;
class TWizardPages;

// One household member of the new staff member ("Situation familiale").
class TFrmMdpAjoutFamille : public QDialog
{
public:
    // `localites` is not owned (the wizard's list).
    explicit TFrmMdpAjoutFamille(TListesLocalites *localites, QWidget *parent = nullptr);

    void FormShow();
    void FormClose();
    void cmbTypeParenteChange();
    // The household member as typed; the caller owns it.
    TInfoFamille *Resultat() const;

    QLineEdit *edNom;
    QLineEdit *edPrenom;
    QComboBox *cmbTypeParente;
    QLabel *lblLienParente;
    QLineEdit *edLienParente;
    QDateEdit *dtpDateNaissance;
    QLineEdit *edLieuNaissance;
    QLineEdit *edAdresse;
    QLineEdit *edNumero;
    QLineEdit *edBoite;
    QComboBox *cmbLocalite;
    QRadioButton *rbHandicapeNon;
    QRadioButton *rbHandicapeOui;
    QRadioButton *rbAChargeNon;
    QRadioButton *rbAChargeOui;
    QRadioButton *rbAllocationNon;
    QRadioButton *rbAllocationOui;
    QRadioButton *rbAllocationConjoint;
    QPushButton *btnAjouter;
    QPushButton *btnAnnuler;
};

// One diploma of the new staff member ("Choix de diplômes").
class TFrmMdpAjoutDiplome : public QDialog
{
public:
    explicit TFrmMdpAjoutDiplome(QWidget *parent = nullptr);
    ~TFrmMdpAjoutDiplome() override;

    // The school and its diploma reference lists.
    void InitDiplome(TEcole *ecole);
    void FormShow() {}
    void btnRechercherClick();
    // The diploma as chosen, or null when no line is chosen; the caller owns it.
    TMdpDiplome *Resultat() const;
    // The chosen line's label; empty when none.
    QString LibelleChoisi() const;

    QLineEdit *edDiplome;
    QPushButton *btnRechercher;
    QTreeWidget *tvDiplome;
    QDateEdit *dtpDateObtention;
    QLineEdit *edDiplomeLangue;
    QLineEdit *edOptionPhilosophique;
    QComboBox *cmbEtablissement;
    QComboBox *cmbTitrePedagogique;
    QPlainTextEdit *mmNotes;
    QPushButton *btnAjouter;
    QPushButton *btnAnnuler;

private:
    int LigneChoisie() const;

    TEcole *m_ecole = nullptr;
    TListesDiplomes *m_listes = nullptr; // the school's
    QList<TDiplomeTrouve> *m_trouves;
};

// The registration of a new staff member in eight pages. Nothing is written
// before "Terminer": the member (group 14), its diplomas and its household
// are then stored together or not at all.
class TFrmAssistantInscriptionPersonnel : public QDialog
{
public:
    // The staff group of the members registered here.
    static constexpr int kTypePersonnelInscrit = 14;

    explicit TFrmAssistantInscriptionPersonnel(QWidget *parent = nullptr);
    ~TFrmAssistantInscriptionPersonnel() override;

    // Stores the school and reads the reference lists.
    void Initialise(TEcole *ecole);
    int ShowModal();

    // Handlers.
    void FormShow();
    bool wmWizardFinish();
    bool wpInformationEleveCanHide(bool forward);
    void btnCarteIdentiteEleveClick();
    void cmbSexeChange();
    void dtpDateChange();
    void dtpDateCloseUp() { dtpDateChange(); }
    void edMat3Change();
    void edNumNational2Change();
    void SpeedButton3Click();
    void btnPositifClick();
    void btnNegatifClick();
    void rbTemporaireClick();
    void cmbCentreSanteChange();

    // 97 minus the remainder of the number by 97 (97 for a remainder of 0),
    // on two digits; an empty or null number gives its own text back.
    static QString CleModulo97(const QString &chiffres);
    // Whether someone born on `naissance` is at least `annees` old on `jour`.
    static bool HasMinimumAge(int annees, TDateTime jour, TDateTime naissance);

    // The member once stored by "Terminer"; null before.
    TPersonnel *Personnel() const { return m_personnel; }
    int DiplomesEnAttente() const { return int(m_diplomes.size()); }
    int FamilleEnAttente() const { return int(m_famille.size()); }
    const QImage &Photo() const { return m_photo; }

    // The card reader (the communication library's unless a test gives one).
    TLecteurEid *Lecteur;

    TWizardPages *wmWizard;
    TWizardPage *wpInformationEleve;
    TWizardPage *wpDomicile;
    TWizardPage *wpFinancier;
    TWizardPage *wpDiplomes;
    TWizardPage *wpFamille;
    TWizardPage *wpCarriere;
    TWizardPage *wpMedical;
    TWizardPage *wpFin;
    // Off the route: its boxes stay as the wizard made them.
    TWizardPage *wpDocuments;

    // Page 1.
    QLineEdit *edNom;
    QLineEdit *edPrenom;
    QComboBox *cmbSexe;
    QLineEdit *edLocaliteNais;
    QComboBox *cmbPaysNais;
    QComboBox *cmbNationalite;
    QComboBox *cmbEtatCivil;
    QLineEdit *edMat1;
    QLineEdit *edMat2;
    QLineEdit *edMat3;
    QLineEdit *edMat4;
    QLineEdit *edNumNational1;
    QLineEdit *edNumNational2;
    QLineEdit *edNumNational3;
    QDateEdit *dtpDate;
    QLabel *imgPhoto;
    QPushButton *btnCarteIdentiteEleve;
    QLabel *lblLecture;
    // Page 2.
    QLineEdit *edRueResp1;
    QLineEdit *edCPResp1;
    QLineEdit *edLocaliteResp1;
    QComboBox *cmbPaysResp1;
    QLineEdit *edNum1;
    QLineEdit *edNum2;
    QLineEdit *edMailResp1;
    // Page 3.
    QLineEdit *edIban;
    QLineEdit *edBic;
    QLineEdit *edNomTitulaire;
    QLineEdit *edPrenomTitulaire;
    // Page 4.
    QTableWidget *hgDiplome;
    QToolButton *SpeedButton3;
    // Page 5.
    QTableWidget *hgFamille;
    QToolButton *btnPositif;
    QToolButton *btnNegatif;
    // Page 6.
    QLineEdit *edEntreeFwb;
    QLineEdit *edDateSerment;
    QLineEdit *edNombreCandidatures;
    QRadioButton *rbTemporaire;
    QRadioButton *rbDefinitf;
    QLabel *lblDateNomination;
    QLineEdit *edDateNomination;
    QLabel *lblArreteRoyal;
    QLineEdit *edArreteRoyal;
    // Page 7.
    QComboBox *cmbCentreSante;
    QLabel *lblCentreAdresse;
    QLabel *lblCentreLocalite;
    QLabel *lblCentreMail;
    QLabel *lblCentreTelephone;
    QRadioButton *rbHandicapeNon;
    QRadioButton *rbHandicapeOui;
    QLineEdit *edNumeroMedical;
    QLineEdit *edContactNom;
    QLineEdit *edContactPrenom;
    QLineEdit *edContactTelephone;
    QComboBox *cmbContactTypeParente;
    // Documents page, in its order; the ninth box has no document.
    QList<QCheckBox *> cbDocuments;

private:
    void ConstruitIdentite();
    void ConstruitPages();
    void ConstruitDocuments();
    // One preview of the ticked documents, none when nothing is ticked.
    void ImprimeDocumentsEngagement();
    void MontrePhoto(const QImage &photo);
    // The member with every collected value, not stored.
    void RemplitPersonnel(TPersonnel &p) const;
    // The member, its diplomas and household in one transaction; false, told
    // and nothing kept, when it failed.
    bool Enregistre();

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TCentresSantes> m_centres;
    std::unique_ptr<TListesLocalites> m_localites;
    std::unique_ptr<TCodesEtatsCivils> m_etatsCivils;
    TPersonnel *m_personnel = nullptr; // the school's, once stored
    QList<TMdpDiplome *> m_diplomes;   // owned until stored
    QList<TInfoFamille *> m_famille;   // owned until stored
    QImage m_photo;
    // The card's photo file, private to this wizard and gone with it.
    QTemporaryDir m_dossierPhoto;
    bool m_naissanceDepuis2000 = false;
};

// "Nouveau personnel" on the "Personnel" tab.
void RegisterAssistantPersonnelCommand();
