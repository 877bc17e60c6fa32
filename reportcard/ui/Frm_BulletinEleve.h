#pragma once

#include "core/base/TDateTime.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/IndexEleves.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabBar;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QAbstractButton;
class TAttestation;
class TDocumentsDeliberation;
class TBulletinEleve;
class TCheckedComboBox;
struct TDecContexteBoutons;
class TBulletinElevePeriode;
class TClasse;
class TEcole;
class TEpreuveIntegree;
class TEpreuvesIntegrees;
class TGrille;
class TGrilleBulletin;
class TMatiere;
class TPrintChoiceMessage;
class TReportDataTree;
class TStringGrid;
class TGroupedHeader;
class TTreeGrid;
class QTreeWidgetItem;
class QPainter;
class TBulletinEleveMatiere;
struct TReglesModules;
struct TCellAttributes;
struct TLignesGrilleUAA;

// The report card of one pupil: the grade grid, the results panel, the
// communications and comments. Docked by the main window ("Bulletin
// Scolaire", "Délibérations") or embedded locked in a teacher's window.
// It owns none of the business objects it shows: each view is rebuilt from
// the pupil's report card after a change of pupil, tab, lock or session.
class TFrmBulletinEleve : public QWidget
{
    Q_OBJECT

public:
    // The form's view tabs; Modules and the previous card follow BUL_MODULE.
    enum Onglet { OngletPeriodique = 0, OngletAnnuel = 1, OngletEvaluations = 2 };

    explicit TFrmBulletinEleve(QWidget *parent = nullptr);
    ~TFrmBulletinEleve() override;

    // Prepares a mode (session 0: computed from today) and loads `eleve`
    // when given.
    void InitBulletin(TEcole *ecole, bool deliberation, int session, TMatiere *matiereProfesseur, int onglet,
                      TEleve *eleve, bool vueProfesseur);
    void ShowEleve(TEleve *eleve, int onglet);
    void ShowSynthese(bool visible);
    void SetSyntheseEditable(bool editable);
    // The load of the pupil's report card into the current view.
    void AfficheBulletin(TEleve *eleve);
    TBulletinElevePeriode *GetPeriodeColonne(int colonne) const;

    // The results panel (header, percentages, averages, decision panels).
    void AfficheIdentite(TEleve *eleve);
    void AfficheResultats(TBulletinEleve *bulletin);
    // Stores the year-end decision of the shown pupil (6036 after it).
    void SetDecision(int code);
    // The communications and titular comment of a period (none: locked).
    void AfficheCommunications(TBulletinElevePeriode *periode);
    void AfficheVueCommentaires(TEleve *eleve);
    // The comments tree's panel over the grid, right of its columns.
    void PlaceCommentaires();
    // The comments chosen in the period, each over the subjects that chose it
    // (comment-based schools; none: the tree emptied).
    void ArbreCommentaires(TBulletinElevePeriode *periode);

    TEcole *Ecole = nullptr;
    TEleve *EleveCourant = nullptr;
    TClasse *ClasseCourante = nullptr;
    TBulletinEleve *BulletinAffiche = nullptr;
    bool ModeDeliberation = false;
    bool VueProfesseur = false;
    int SessionCourante = 1;
    TMatiere *MatiereProfesseur = nullptr;
    bool ModeleCompetences = false;
    bool ModeleBilan = false;
    QColor CouleurPeriodeFermee;
    QColor CouleurEchecFerme;
    QColor CouleurTexteFerme;
    int OngletModules = -1;
    int OngletPrecedent = 3;
    int NbOngletsAvecPrecedent = 4;
    TRestriction Restrictions[5];
    TRestriction Orientations[5];
    QString DecisionButtonsCode;
    bool BasculeAutorisee = true;
    bool BasculeFaite = false;
    // The modules view's display of one configured school (by its official
    // name) from the school year 2022 on; set when the window is shown.
    static bool AffichageModulesEcole;
    // The hint of the modules view's date button; two configured schools
    // (by number) read "Affiche le total d'évaluation".
    QString HintDateModules;

    // The print exchange (Frm_BulletinEleve_Impression.cpp): 6026 offers the
    // window's reports to the print wizard, 6028 prints the chosen one.
    void WMDemandeImpression();
    void WMImpressionChoisie(const TPrintChoiceMessage &choix);
    // The report cards of the pupils (ELEVE_ID lines, in order) in a print kind.
    void ImprimeBulletins(const QStringList &selection, int genre);
    // The tab of the earlier card of the year is the one shown.
    bool BulletinPrecedentAffiche() const;
    // The deliberation documents (Frm_BulletinEleve_Documents.cpp): the
    // dispatcher of the seventeen entries (index 0 to 16) and its prints.
    void PrintAnnexes(const TPrintChoiceMessage &choix, int index);
    void PrintProcesVerbal(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintRapportCompetence(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintDataTree(const TReportDataTree &arbre, const QString &modele);
    // The class council's lists and the recaps (Frm_BulletinEleve_Listes.cpp).
    void PrintListeEchecAnnuel(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintListeEchec70PourcentHeures(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintRegistrePreparatoire(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintPalmaresParClasse(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintPalmaresParNiveau(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintRegistreOfficiel(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void PrintListeResultatsCondensee(const QList<TClasse *> &classes, const QList<TEleve *> &eleves);
    void ImprimeExamensSecondeSession(const QList<TEleve *> &eleves);
    void ImprimeCommentairesPeriode(const QStringList &eleves, int periode);
    void ImprimeCommentairesDernierePeriode(const QStringList &eleves);
    void ImprimeFeuilleDeRoute(const QStringList &eleves);
    void ImprimeCommentairesComplementaires(const QStringList &classes);
    void ImprimeRecapitulatifAnnuel(const QStringList &classes);
    void ImprimeRecapitulatifCompetences(const QStringList &eleves, int genre);
    void ImprimeCommentairesModulaires(const QList<TEleve *> &eleves);
    // The recap of an entry of the ordinary view's offer (the action of
    // reportcard/OffreImpression.h, its period); false for any other action.
    bool ImprimeRecapitulatif(int action, int periode, const TPrintChoiceMessage &choix);

    // PanMain's caption: the load's failures and "Création du bulletin en cours...".
    QString CaptionPanMain() const;
    TGrilleBulletin *Grille() const { return m_grille.get(); }
    // Asks the user whether a decision of another session is replaced.
    std::function<bool(const QString &)> ConfirmeAutreSession;

    // The year-end decision panels (Frm_BulletinEleve_Decision.cpp).
    void ShowDecision(TEleve *eleve);
    void BuildDecisionButtons(const QString &codeClasse, bool force);
    void CheckDecisionButton(int code);
    void DecisionButtonMouseDown(QRadioButton *bouton);
    void FixedDecisionMouseDown(QRadioButton *bouton);
    // Delete on a decision button: erases the decision after the warning.
    void rbAoaKeyDown(QRadioButton *bouton);
    void FillAttestations(int code);
    TAttestation *GetAttestation() const;
    void SelectStoredAttestation();
    void FillFormesSections(TCheckedComboBox *combo);
    int GetCheckedFormesSections() const;
    void CheckStoredFormesSections();
    // False, nothing stored, when the dialog was closed without "Valider".
    bool EditRestrictions(bool enregistre = true);
    bool EditOrientations(bool enregistre = true);
    void AjustePanAOB();
    void cmbAttestationChange();
    void cmbAttestationClick();
    void ciAfficheComplementClick();
    void CoolHint2KButton1Click();
    void ccbFormeSectionCheckItem();
    void ccbRestrictionCheckItem();
    void edConseilExit();
    void cbSousReserveClick();
    // The run-time decision buttons, in the order they were built.
    QList<QRadioButton *> BoutonsDecision() const;
    QRadioButton *BoutonDecision(int code) const;

    QRadioButton *rbAoa;
    QRadioButton *rbAob;
    QRadioButton *rbAoc;
    QRadioButton *rbC3D;
    QRadioButton *rbEpreuve;
    QRadioButton *rbRapportCompetence;
    QRadioButton *rbAdmis2;
    QRadioButton *rbOrient1C;
    QRadioButton *rbOrient2C;
    QLabel *lbl1Degre;
    QCheckBox *cbSousReserve;
    QPlainTextEdit *memAOB;
    QScrollArea *ScrollBox1;
    QLabel *lblDemandeCEB = nullptr;
    QLabel *imgDemandeCEB = nullptr;
    QLabel *lblAttestation;
    QComboBox *cmbAttestation;
    QLabel *ciAfficheComplement;
    QFrame *CoolHint;
    QPlainTextEdit *Memo1;
    QPushButton *CoolHint2KButton1;
    QLabel *lblFormeSection;
    TCheckedComboBox *ccbFormeSection;
    QWidget *PanAOBDecision1erDegre;
    QPlainTextEdit *memAOBDecision1erDegre;
    QWidget *PanAReO;
    QPlainTextEdit *memAReO;

    // The decision's companions and the certificate panel
    // (Frm_BulletinEleve_Supplement.cpp).
    void ShowPanStage(TBulletinEleve *bulletin);
    void AfficheCertificats(TEleve *eleve);
    // Stores one certificate result; false when nothing was stored.
    bool SetCertificatResultat(TEleve *eleve, int typeCertificat, QAbstractButton *bouton, int session,
                               int resultat);
    void CertificatMouseDown(QAbstractButton *bouton);
    void DockSupplement();
    void UndockSupplement();
    // The orientation attestations and the year-end decision pages of the
    // pupils; `run` null: the window's own run and preview.
    void PrintCertificats(const QList<TEleve *> &eleves, const QString &filtre, int attestationId,
                          bool toutesSessions, TDocumentsDeliberation *run = nullptr);
    void PrintDecisionsFinAnnee(const QList<TEleve *> &eleves, const QString &filtre, bool toutesSessions,
                                TDocumentsDeliberation *run = nullptr);
    void btnMotivationClick();
    void memMotivationExit();
    void rbOuiClick();
    void rbNOnClick();
    void memDecisionSpecialiseExit();
    void btnCertificatClick();
    // The stored specialised decision of that moment in its memos.
    void AfficheDecisionSpecialise(int moment);

    // The competence panel of first-degree pupils (Frm_BulletinEleve_PIA.cpp):
    // the tree of the card's subjects and their competences with a block of
    // marks per period, the filters and the detail of a competence; marks set
    // in the teacher view are stored one by one.
    void AffichePIA(TEleve *eleve);
    void btnAcquisClick();
    void TreePIAChange();
    // Column under the mouse; the tree's focused node and column.
    void TreePIAMouseUp(int colonne);
    void TreePIAKeyDown(int key);
    void headPIASectionTrack(int section, int largeur);
    void imgCalendrierClick();
    QToolButton *btnAcquis = nullptr;
    QToolButton *btnEnCours = nullptr;
    QToolButton *btnNonAcquis = nullptr;
    TGroupedHeader *headPIA = nullptr;
    QLabel *lblTitreMatiere = nullptr;
    QPlainTextEdit *memCompetence = nullptr;
    QLabel *lblStatutCompetence = nullptr;

    // The evaluation area of the "Evaluations" tab and its integrated-test
    // grid (Frm_BulletinEleve_Evaluations.cpp). Each accepted cell is stored
    // at once; a refused one keeps the stored value.
    void AfficheEvaluations(TEleve *eleve);
    void InitGrilleEvaluation(TEleve *eleve);
    void AfficheEpreuvesIntegrees(TGrille *grille);
    void AfficheEpreuves(TGrille *grille);
    void AfficheDetailEvaluation();
    // Grid row and column; false leaves the cell as it was.
    bool grdEvaluationCellEdited(int row, int col, QString &texte);
    void grdEvaluationKeyDown(int key);
    void memCommentaireEpreuveExit();

    // The competence moments of the test grid, the competence-only tree of
    // calculation type 7 and its printing (Frm_BulletinEleve_Moments.cpp).
    void AfficheMomentsCompetences(TGrille *grille);
    // Grid row and column of a typed moment code; false leaves the cell and
    // the stored result as they were.
    bool EncodeMomentCompetence(int col, int row, QString &texte);
    void AfficheArbreCompetences(TEleve *eleve);
    void BasculeArbreCompetences();
    void btnCollapseExpandClick();
    // Three reports per pupil (ELEVE_ID lines, in order) in one preview.
    void ImprimeBulletinsCompetences(const QStringList &selection);
    void mnuResetPointCompetenceClick();
    void Recopierlesvaluationsdecomptences1Click();
    QWidget *PanCollapseExpand = nullptr;
    QToolButton *btnCollapseExpand = nullptr;
    // The tree's own header: its blocks are the period sections, and
    // dragging its first section sizes the tree's first column.
    TGroupedHeader *HeaderControl1 = nullptr;

    // The qualification-unit grid of the unit models (Frm_BulletinEleve_UQ.cpp):
    // a column per unit of the pupil's grouped option, a row per training year
    // and period; the option dialog when the option or its units are missing.
    void AfficheUnitesQualification(TEleve *eleve);
    // The unit columns, their rows and the grid shown when it has a unit.
    void AfficheVueUnitesQualification(TEleve *eleve);
    // Grid row and column of a result cell; false leaves the stored value.
    bool EncodeResultatUQ(int col, int row, QString &texte);
    void PopEvaluationPEQPopup();
    void mnuModifierUQClick();
    bool GrilleUnitesQualification() const { return m_grilleUQ; }
    QMenu *PopEvaluationPEQ = nullptr;
    QAction *mnuModifierUQ = nullptr;
    QLabel *lblUQ = nullptr;
    QLabel *lblUAA = nullptr;
    QLabel *lblOption = nullptr;
    QLabel *lblProfil = nullptr;
    // The grid row of the first line under the subjects.
    int PremiereLigneEvaluation() const { return m_premiereLigneEvaluation; }
    QLabel *lblCommentaireEpreuve = nullptr;
    QPlainTextEdit *memCommentaireEpreuve = nullptr;
    QScrollArea *sbCertificat = nullptr;
    QWidget *PanTopModule = nullptr;
    QWidget *PanDetailModuleTitre = nullptr;
    QWidget *PanDetailModuleMain = nullptr;

    QWidget *PanTop;
    QLabel *LabelModule;
    QLabel *Label3;
    QWidget *PanMain;
    QLabel *lblPanMain;
    QWidget *PanInfoEleve;
    QWidget *PanInfoEleveDetail;
    QLabel *ImagePhoto;
    QLabel *lblNom;
    QLabel *lblClasse;
    QLabel *lblAge;
    QLabel *lblPourcent;
    QLabel *lblPourcentCovid;
    QWidget *Panel3;
    QPushButton *btnSession;
    QDateEdit *DateTimePicker1;
    QLabel *imgCalendrier;
    QWidget *PanStage;
    QRadioButton *rbOui;
    QRadioButton *rbNOn;
    QWidget *PanNoComment;
    QWidget *panToolBarBulletinPeriode;
    QToolButton *btnVueCommentaire;
    TStringGrid *grdBulletin;
    QWidget *PanCommentaire;
    QTreeWidget *DCTreeGrid1;
    QWidget *Panel8;
    QWidget *PanVueCommentaire;
    QScrollArea *scrollCommentaires;
    QWidget *PanSupplement;
    QWidget *PanBoutonSupplement;
    QToolButton *btnSynthese;
    QToolButton *btnCommunication;
    QToolButton *btnEngagement;
    QToolButton *btnCertificat;
    QToolButton *btnMotivation;
    QToolButton *btnVerouillage;
    QWidget *PanCommunication;
    QLabel *lblPanCommunicationTitre;
    QLabel *lblComGenerale;
    QLabel *lblComClasse;
    QLabel *lblComEleve;
    QFrame *shpComGenerale;
    QFrame *shpComClasse;
    QFrame *shpComEleve;
    QLineEdit *edComGenerale;
    QLineEdit *edComClasse;
    QLineEdit *edComEleve;
    QWidget *PanSynthese;
    QLabel *lblPanSynthese;
    QPlainTextEdit *memSynthese;
    QWidget *PanCadenas;
    QWidget *PanEngagement;
    QLabel *lblEngagement;
    QPlainTextEdit *memEngagement;
    QWidget *PanMotivation;
    QPlainTextEdit *memMotivation;
    QWidget *PanCertificat;
    QWidget *PanMoyenneSciences;
    QLabel *lblMoyenneSciences;
    QTextEdit *RichInfo;
    QWidget *PanMoyenneHistoireGeo;
    QLabel *lblMoyenneHistoireGeo;
    QTextEdit *RichHistoireGeo;
    QWidget *PanResultat;
    QRadioButton *rbAjourne;
    TCheckedComboBox *ccbRestriction;
    QLineEdit *edConseil;
    QWidget *PanAOB;
    QWidget *PanResultat1Degre;
    QWidget *PanSpecialise;
    QLabel *lblTitreDecisionSpecialise;
    QPlainTextEdit *memDecisionSpecialise;
    QWidget *PanJuryQualification;
    QLabel *lblJuryQualification;
    QPlainTextEdit *memJuryQualificationSpecial;
    QWidget *PanProlongationPhase;
    QLabel *lblProlongationPhase;
    QRadioButton *RbProlongPhaseOui;
    QRadioButton *RbProlongPhaseNon;
    QWidget *PanDetailPIA;
    QWidget *PanCommentaireEvaluation;
    QWidget *PanComplementInfoEvaluation;
    QPushButton *btnSizePanel;
    TStringGrid *grdEvaluation;
    QWidget *PanPIA;
    TTreeGrid *TreePIA;
    QWidget *PanBulletinFullCompetence;
    TTreeGrid *treeFullCompetence;
    QWidget *PanPrimaire;
    QLabel *lblTitrePeriode;
    QPlainTextEdit *memCommentairesPrimaire;
    QLineEdit *edEngagementVie;
    QLineEdit *edAttitude;
    QPlainTextEdit *memCommentairesTitulairePrimaire;
    QWidget *PanModule;
    TStringGrid *grdModule;
    // The modules view (Frm_BulletinEleve_Modules.cpp): one row per modular
    // subject; each accepted cell is stored at once, a refused one keeps
    // what is stored.
    void AfficheModules(TEleve *eleve);
    void InitGrilleModules();
    void RemplitGrilleModules();
    // Grid column and row; false leaves the stored values as they were.
    bool grdModuleCellEdited(int col, int row, QString &texte);
    void grdModuleSelectCell(int col, int row);
    void mnuAfficherlesdatesClick();
    void btnAfficheDateClick();
    void btnEngagementClick();
    void memEngagementExit();
    void memEngagementKeyDown(int key);
    QToolButton *btnAfficheDate = nullptr;
    QWidget *PanDetailModule = nullptr;
    QLabel *lblDetailModule = nullptr;
    QLabel *lblProfesseursModule = nullptr;
    QPlainTextEdit *memDetailModule = nullptr;
    QFrame *shapeStatutModule = nullptr;
    QTabBar *TabVue;
    QMenu *popBulletinEleve;
    QMenu *mnuVerrouillage;
    QAction *LockPeriode;
    QAction *UnlockPeriode;
    QAction *mnuRecopier;
    QAction *mnuResetPointCompetence;
    QAction *mnuRecopierEvaluations;
    QAction *mnuAfficherlesdates;

    // Runs once the card is read, before the grid is filled: where a box of
    // the model would let the user pick another pupil (tests).
    static std::function<void(TFrmBulletinEleve &)> &CrochetChargement();

public Q_SLOTS:
    void FormShow();
    void TabVueChange(int index);
    void popBulletinElevePopup();
    void LockPeriodeClick();
    void UnlockPeriodeClick();
    void btnSessionClick();
    void AfficheSession();
    void mnuRecopierClick();
    void btnCommunicationClick();
    void btnSyntheseClick();
    void btnVueCommentaireClick();
    void btnSizePanelClick();
    void edComGeneraleExit();
    void edComClasseExit();
    void edComEleveExit();
    void memSyntheseExit();
    void memCommentairesPrimaireExit();
    void edEngagementVieExit();
    void memCommentairesTitulairePrimaireExit();
    void edAttitudeExit();

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreeControles();
    QWidget *CreePanneauSupplement();
    QWidget *CreePanneauResultats();
    void SelectionEleve(TEleve *eleve, TClasse *classe);
    void SelectionClasse(TClasse *classe);
    void Charge(TEleve *eleve, bool &creationFaite);
    void RechargeVue();
    void RefreshBulletins();
    void CreePanneauxDecision();
    void ConnecteSupplement();
    void ConnecteEvaluations();
    void ConnecteMoments();
    // The entry grids' look: Tahoma, the current cell pale yellow in black.
    static void StyleGrilleSaisie(TStringGrid *g);
    // Adds and saves one result of an integrated test; on any failure the
    // result is as it was stored (a new one leaves the list, `retablit` puts
    // an edited one's values back) and false comes back.
    static bool EnregistreResultatEpreuve(TEpreuvesIntegrees *resultats, TEpreuveIntegree *r, bool nouveau,
                                          const std::function<void()> &retablit);
    void CouleursMomentsCompetences(int row, int col, TCellAttributes &attributs) const;
    void ConnectePIA();
    // The PIA tree's subject node of a line, redrawn from the card.
    void RedessineMatierePIA(QTreeWidgetItem *noeud);
    void AfficheDetailPIA();
    void ConnecteModules();
    TReglesModules ReglesModules() const;
    void ActualiseTotauxModules();
    QString LettreTendance2(TBulletinEleveMatiere *ligne) const;
    void grdModuleChangeCellAttributes(int col, int row, TCellAttributes &a);
    void grdModuleDrawCell(QPainter &canvas, const QRect &rect, int col, int row);
    // Drops the test grid's cells and the objects they point at.
    void VideGrilleEvaluation();
    TDecContexteBoutons ContexteBoutonsDecision(const QString &codeClasse) const;
    QString CodeClasseEleve() const;
    void CocheDecisionFixe(int code);
    void ActualiseMemosDecision();
    void AjusteSupplement();
    void AjusteOngletPrecedent(TEleve *eleve);
    bool AAncienBulletin(TEleve *eleve);
    void SelectionneOngletSansRecharge(int index);
    void VideGrille();
    void AfficheMoyennes(QTextEdit *rich, const struct TMoyennes &moyennes);
    void ChargeSpecialise();
    bool Fondamental(const TEleve *eleve) const;
    bool AnneeCourante() const;
    bool SchoolYearReadOnly() const;
    TBulletinElevePeriode *PeriodeCommunication() const;
    void SetCaptionPanMain(const QString &caption);
    bool SauvePeriode(TBulletinElevePeriode *periode, const std::function<void()> &retablit);
    bool DroitModification() const;
    int Vue() const;

    std::unique_ptr<TGrilleBulletin> m_grille;
    TIndexEleves m_index;
    bool m_chargement = false;
    bool m_selectionEnAttente = false;
    TEleve *m_eleveEnAttente = nullptr;
    TClasse *m_classeEnAttente = nullptr;
    // The class communication shown in edComClasse (its period number).
    int m_periodeComClasse = -1;
    bool m_ecoleBascule = false;
    bool m_montre = false;
    QWidget *m_boutonsDecision = nullptr; // ScrollBox1's content
    QWidget *m_ligneFixe = nullptr;
    QObject *m_toucheDecision = nullptr; // Delete on a decision button
    int m_decisionCochee = -1;
    bool m_remplitDecision = false;
    int m_premiereLigneEvaluation = 2;
    // 0 no test layout, 1 the older, 2 the newer, 3 the competence moments.
    int m_dispositionEpreuves = 0;
    // The subject lines of the PIA tree's expanded nodes, kept across rebuilds.
    QList<const void *> m_noeudsPIADeveloppes;
    // The grid shows the qualification units; their rows' new results wait
    // in m_lignesUQ until typed.
    bool m_grilleUQ = false;
    std::unique_ptr<TLignesGrilleUAA> m_lignesUQ;
    void ConnecteUnitesQualification();
    void RemplitLignesUnitesQualification(TEleve *eleve);
    void AfficheDetailUnitesQualification();
    void AttributsUnitesQualification(int row, int col, TCellAttributes &a) const;
};

// The "Bulletins" tab's two commands, which dock the window.
void RegisterBulletinEleveCommands();
void UnregisterBulletinEleveCommands();
