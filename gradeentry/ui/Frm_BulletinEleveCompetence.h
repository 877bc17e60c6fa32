#pragma once

#include "model/student/Class_Eleve.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAttestation;
class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TClasse;
class TEcole;
class TEleve;
class TFrmMain;
class TProfesseur;
class TPrintChoiceMessage;

// The report card of a pupil whose model is a competence model (calculation
// type 14): per subject and period the global evaluation, the encoded
// evaluations and the computed mark; the titular's comment; in deliberation
// mode the year-end decision, the subjects to re-sit, the internships answer
// and the certificates.
class TFrmBulletinEleveCompetence : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBulletinEleveCompetence(QWidget *parent = nullptr);
    ~TFrmBulletinEleveCompetence() override;

    void Init(TEcole *ecole, TProfesseur *professeur, bool deliberation);

    TEcole *Ecole = nullptr;
    TEleve *EleveCourant = nullptr;
    TClasse *ClasseCourante = nullptr;
    TProfesseur *Professeur = nullptr;
    bool ModeProfesseur = false;
    bool ModeDeliberation = false;
    int Session = 0;
    int PeriodeChoisie = -1;
    TBulletinEleve *BulletinCourant = nullptr;
    int ColonneA = -1;
    TRestriction Restrictions[5];
    TRestriction Orientations[5];
    // 6063 was posted for the current selection.
    bool BasculeDemandee = false;

    // ------------------------------------------------------------ controls
    QLabel *LabelModule;
    QWidget *PanInfoEleveDetail;
    QLabel *ImagePhoto;
    QLabel *lblNom;
    QLabel *lblClasse;
    QLabel *lblAge;
    QPushButton *btnSession;
    QDateEdit *dtSession;
    QWidget *PanStage;
    QRadioButton *rbOui;
    QRadioButton *rbNOn;

    QStackedWidget *Notebook1;
    QWidget *TabInfoVide;
    QWidget *TabBulletinCompetenceAnnuel;
    QHeaderView *headPIA;
    QTreeWidget *TreePIA;
    QScrollArea *scrollBulletin;
    QWidget *PanInfo;
    QToolButton *btnCommunication;
    QToolButton *btnMotivation;
    QToolButton *btnSynthese;
    QToolButton *btnEngagement;
    QToolButton *btnCertificat;
    QStackedWidget *Notebook2;
    QWidget *TabCommentaireTitulaire;
    QWidget *TabResulatGeneral;
    QWidget *TabResulatDynamique;
    QWidget *TabCertificat;

    QComboBox *cmbPeriode;
    QPlainTextEdit *memSynthese;
    QLabel *PanCadenas;

    QRadioButton *rbAoa;
    QRadioButton *rbAob;
    QRadioButton *rbAoc;
    QRadioButton *rbAjourne;
    QRadioButton *rbC3D;
    QRadioButton *rbEpreuve;
    QRadioButton *rbRapportCompetence;
    QLineEdit *ccbRestriction;
    QLineEdit *edConseil;
    QWidget *PanAOB;
    QPlainTextEdit *memAOB;
    QCheckBox *cbSousReserve;

    QScrollArea *sbDecision;
    QLabel *lblAttestation;
    QComboBox *cmbAttestation;
    QLabel *lnkInformation;
    QLabel *lblFormeSection;
    QListWidget *ccbFormeSection;
    QWidget *PanAOBDecision1erDegre;
    QPlainTextEdit *memAOBDecision1erDegre;
    QWidget *PanAReO;
    QPlainTextEdit *memAReO;
    QWidget *CoolHint;
    QPlainTextEdit *memHint;

    QScrollArea *sbCertificat;

    QList<QPixmap> imageITM; // 0 empty, 1-4 the diamonds, 5 grey square
    QList<QPixmap> imgAjour; // not marked, marked

    // ------------------------------------------------------------ operations
    void ShowBulletin(TEleve *eleve);
    void BuildColumns();
    void FillRows();
    void FillSubjectRow(TBulletinEleveMatiere *ligne, QTreeWidgetItem *row);
    void ShowSession();
    void ChooseResultPage();
    void ShowDecisionGenerale(TEleve *eleve);
    void BuildDecisionsDynamiques(const QString &codeClasse);
    void CheckDecisionDynamique(int type);
    void FillAttestations(int type);
    void SelectAttestation();
    void CheckFormesSections();
    void FillFormesSections();
    // False when nothing was stored (the other session's question refused,
    // or the write refused).
    bool SaveDecision(int type);
    // False when the dialog was cancelled or nothing was stored.
    bool ChoisirRestrictions();
    bool ChoisirOrientations();
    void ShowAjournementColumn(bool shown);
    void ShowCertificats(TEleve *eleve);
    void ShowEleveHeader(TEleve *eleve);
    void ShowStage(TEleve *eleve);

    // Handlers.
    void TreePIAEdited(QTreeWidgetItem *row, int column, const QString &texte);
    void TreePIAMouseUp(QTreeWidgetItem *row, int column);
    void cmbPeriodeChange(int index);
    void memSyntheseExit();
    void rbOuiClick();
    void rbNOnClick();
    void rbOuiKeyDown();
    void btnSessionClick();
    void btnSyntheseClick();
    void btnCertificatClick();
    void FixedDecisionMouseDown(QRadioButton *bouton);
    void DecisionDynamiqueMouseDown(QRadioButton *bouton);
    void rbAoaKeyDown(QRadioButton *bouton);
    void cbSousReserveClick();
    void cmbAttestationChange();
    void cmbAttestationClick();
    void ciAfficheComplementClick();
    void CertificatMouseDown(QAbstractButton *bouton);

    // The decision type the window shows as stored (its buttons' tag).
    int TypeDecisionCourant() const { return m_typeDecision; }
    // The dynamic decision buttons now in the scroll box.
    QList<QRadioButton *> DecisionsDynamiquesAffichees() const;
    QTreeWidgetItem *LigneMatiere(int index) const;
    // The grid column of a period's cell ("Ev. G.", "N. Ev." or "Ress.").
    int ColonnePeriode(int periodeIndex, const QString &legende) const;

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreeControles();
    void DemandeImpression();
    void ImpressionChoisie(const TPrintChoiceMessage &choix);
    QWidget *CreePageGenerale();
    QWidget *CreePageDynamique();
    void SelectionEleve(TEleve *eleve, TClasse *classe);
    void SelectionClasse();
    void AppliqueRegleCommentaire();
    TBulletinElevePeriode *PeriodeColonne(int column) const;
    TBulletinElevePeriode *PeriodeSelectionnee() const;
    const TAttestation *AttestationChoisie() const;
    QList<QRadioButton *> BoutonsFixes() const;
    void AfficheMemosDecision();
    void EffaceControlesDecision();
    int AnneeEleve() const;
    bool AnneeCourante() const;

    bool m_remplissage = false;
    int m_typeDecision = 0;
};

// The main window's openings ("Bulletin Scolaire", "Résultats de
// délibérations", the teachers' "Recherche des cotes manquantes") and the
// swap with the ordinary report-card window (6063).
void RegisterBulletinEleveCompetenceCommands();
void UnregisterBulletinEleveCompetenceCommands();
// Docks the competence card and initialises it, then replays the selection.
TFrmBulletinEleveCompetence *OuvreBulletinCompetence(TFrmMain &main, TProfesseur *professeur,
                                                     bool deliberation);
// The competence card replaces the ordinary window: from 2018 on with the
// fourth-generation teacher workspace.
bool BulletinCompetenceActif(const TFrmMain &main);
