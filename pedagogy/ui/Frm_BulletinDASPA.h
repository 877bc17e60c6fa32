#pragma once

#include <QWidget>

#include <functional>

class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QHeaderView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBulletinEleve;
class TBulletinElevePeriode;
class TClasse;
class TCompetenceEleve;
class TDetailDASPA;
class TEcole;
class TEleve;
class TFrmMain;
class TMatiere;
class TProfesseur;
class TWindowMessage;

// The DASPA report card of a newly arrived pupil: diagnosis, pathway and
// integrations, competences of each DASPA period, integration results,
// period comments and the end of the pathway. Every change is saved at once.
class TFrmBulletinDASPA : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBulletinDASPA(QWidget *parent = nullptr);
    ~TFrmBulletinDASPA() override;

    void InitForPupil(TEcole *ecole, bool teacherMode, TProfesseur *professeur, TMatiere *matiere,
                      TEleve *eleve);

    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }
    bool ModeProfesseur() const { return m_modeProfesseur; }
    TProfesseur *Professeur() const { return m_professeur; }
    TMatiere *Matiere() const { return m_matiere; }
    TMatiere *MatiereSecondaire() const { return m_matiereSecondaire; }
    // The DASPA period chosen in the lists (1-6); 0 when none.
    int PeriodeDaspaChoisie() const;
    bool ResultatsLectureSeule() const { return m_resultatsLectureSeule; }
    TMatiere *MatiereChoisie() const { return m_matiereChoisie; }

    // Pages and tabs.
    QLabel *lblBanniere;
    QWidget *PanInfoEleveDetail;
    QLabel *ImagePhoto;
    QLabel *lblNom;
    QLabel *lblClasse;
    QLabel *lblAge;
    QStackedWidget *Pages;
    QTabBar *TabVue;
    QWidget *TabDiagnosticInitial;
    QWidget *TabDiagnosticInitial2;
    QWidget *TabParcoursDASPA;
    QWidget *TabCompetenceEvaluee;
    QWidget *TabBulletinIntegration;
    QWidget *TabCommentaires;
    QWidget *TabFinDeParcours;
    QWidget *TabChoisirEleve;

    // Diagnosis.
    QDateTimeEdit *dtDiagnostic;
    QRadioButton *rbOui;
    QRadioButton *rbNon;
    QWidget *PanAncienneClasse;
    QLineEdit *edDerniereClassePays;
    QLineEdit *edLangue1;
    QLineEdit *edLangueScolarisation;
    QLineEdit *edAutreLangue;
    QTableWidget *grdMaitriseCodeEcrit;
    QTableWidget *grdNiveauFrancais;
    QTableWidget *grdMathematique;
    QTableWidget *grdHabileteMath;

    // Pathway.
    QDateTimeEdit *dtDateInscriptionDASPA;
    QComboBox *cmbPeriodeInitiale;
    QComboBox *cmbListePeriodeDaspaEcole;
    QTableWidget *grdIntegration;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;

    // Competences.
    QToolButton *btnAjouteCompetence;
    QToolButton *btnSupprimeCompetence;
    QComboBox *cmbPeriode;
    QWidget *PanWarning;
    QLabel *lblAvertissement;
    QHeaderView *headPIA;
    QTreeWidget *TreePIA;
    QWidget *PanDetailPIA;
    QPlainTextEdit *memReussite;
    QPlainTextEdit *memRecommandations;

    // Integration results.
    QComboBox *cmbPeriode3;
    QTableWidget *grdPointsIntegration;

    // Period comments.
    QComboBox *cmbPeriode2;
    QPlainTextEdit *memComportementIndividuel;
    QPlainTextEdit *memComportementRelationnel;
    QPlainTextEdit *memComportementApprentissage;
    QPlainTextEdit *memConseilClasse;

    // End of the pathway.
    QPlainTextEdit *memNiveauAttribue;
    QDateTimeEdit *dtDateSortieDispositif;
    QRadioButton *rbConseilIntegration;
    QRadioButton *rbEquivalence;
    QPlainTextEdit *memAvisConseilClasse;
    QPlainTextEdit *memEpreuveCertificative;

    // Handlers, public for the tests.
    void TabVueChange(int index);
    void rbOuiClick();
    void rbNonClick();
    void ChoiceGridPress(QTableWidget *grille, int ligne, int colonne);
    void cmbPeriodeInitialeChange();
    void cmbListePeriodeDaspaEcoleChange();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void TreePIAMouseUp(QTreeWidgetItem *item, int colonne);
    void TreePIAKeyDown(int key);
    void btnAjouteCompetenceClick();
    void btnSupprimeCompetenceClick();
    void memReussiteExit();
    void memComportementExit();
    void cmbPeriodeChange();
    void cmbPeriode2Change();
    void cmbPeriode3Change();

    void LoadDaspa();
    void SaveDaspa();
    void FillCompetenceTree();
    void BuildCompetenceColumns();
    void FillIntegrationGrid();
    void FillIntegrationResults();
    void LoadPeriodComments();
    void LoadSubjectResults();
    // The columns and the tree again (after the competences wizard).
    void RebuildCompetences();

    // A generation-4 teacher leaving the card for his workspace; by default
    // ReturnToTeacherModule on the main window, once this message is done.
    std::function<void()> RetourEspace;

    // The result column text of a competence row ("1" to "5", or empty).
    static QString Cellule(const QTreeWidgetItem *item, int colonne);
    TCompetenceEleve *ResultatDe(const QTreeWidgetItem *item) const;

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildDiagnostic();
    void BuildDiagnostic2();
    void BuildParcours();
    void BuildCompetences();
    void BuildIntegration();
    void BuildCommentaires();
    void BuildFinParcours();
    void PrepareForm();
    void SelectionneEleve(TEleve *eleve);
    void OublieSelection();
    void PrendMatiere(TMatiere *matiere);
    void ShowPupilHeader();
    void ClearPupilRecord();
    void EnsureReportCard();
    void UpdatePeriodWarning(const TDetailDASPA &carte);
    void UpdateResultsReadOnly();
    void UpdateCommentsReadOnly();
    void SelectCurrentPeriod();
    void ApplyTeacherRestrictions();
    void SavePeriodComments();
    void SynchronisePeriodes(QComboBox *source);
    void MontrePage();
    TBulletinElevePeriode *GetReportCardPeriod(int index) const;
    // The pupil's report card; null when he has none.
    TBulletinEleve *CarteEleve() const;
    TMatiere *MatiereResultats() const;
    bool PeriodeEditable(int index) const;
    void AvertitNonEditable(const QString &fin);
    // Runs an action that saves; an error is shown and the card reloaded.
    bool Execute(const std::function<void()> &action);
    void RafraichitArbres();

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TEleve *m_elevePrecedent = nullptr;
    TClasse *m_classe = nullptr;
    bool m_modeProfesseur = false;
    TProfesseur *m_professeur = nullptr;
    TMatiere *m_matiere = nullptr;
    TMatiere *m_matiereSecondaire = nullptr;
    TMatiere *m_matiereChoisie = nullptr;
    bool m_resultatsLectureSeule = true;
    bool m_chargement = false;
    QStandardItemModel *m_modeleEntete = nullptr;
};

// Docks the card in staff mode (the "Bulletin DASPA" command), or shows the
// one docked already as it is.
void btnDASPAClick(TFrmMain &main);
// Docks the card in teacher mode for that pupil, subject and teacher.
void OuvreBulletinDaspaProfesseur(TFrmMain &main, TEleve *eleve, TMatiere *matiere, TProfesseur *professeur);
// The generation-4 teacher leaves the card for his workspace.
void ReturnToTeacherModule(TFrmMain &main);
// The command, the teachers' opening and the return to their workspace.
void RegisterBulletinDaspaCommand();

// What the printing and the teachers' competences wizard add to the window.
struct TDaspaHooks
{
    // 6026 and 6028 reaching the window.
    std::function<void(TFrmBulletinDASPA &, TWindowMessage &)> Impression;
    // "Ajoute des compétences": the wizard, modal; the window rebuilds its
    // tree afterwards.
    std::function<void(TFrmBulletinDASPA &, TMatiere *matiere, TMatiere *matiereSecondaire, TEleve *eleve,
                       int periode, int annee, TProfesseur *professeur)>
        AjouteCompetences;
};
TDaspaHooks &DaspaHooks();
