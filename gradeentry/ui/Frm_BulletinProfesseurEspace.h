#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClasse;
class TEcole;
class TEleve;
class TFrmBulletinEleve;
class TFrmMain;
class TImpressionProfesseur;
class TGrilleProfesseur;
class TListeEleves;
class TMatiere;
class TModulesProfesseur;
class TPanCommentaire;
class TPanCoteManquante;
class TPanDisquette;
class TProfBulletin;
class TProfesseur;
class TProfsBulletin;
class TStringGrid;

// What tells the two generations of the teacher workspace apart; the
// workspace reads these flags, never the generation number itself.
struct TGenerationEspace
{
    int Generation = 1;
    QString Titre;
    QString Police;
    QSize Taille;
    bool DeveloppeAuto = false;       // the tree opens a node's children by itself
    bool ModeGroupes = false;         // class-group tree under BUL_GROUPE
    bool ArbreEcole = false;          // TabListe and the whole-school tree (ALLELV_PRF)
    bool RetireSujetsVides = false;   // subjects without a pupil leave the tree
    bool InfoFlottante = false;       // PanInfoRight floats, hidden until a pupil is chosen
    bool SynchroSelection = false;    // handles 6024 and re-selects the pupil after rebuilds
    bool CotitulaireSynthese = false; // the co-titular may edit the synthesis too
    bool FermeDockSurOnglet = false;  // a tab click first closes the docked window
    bool ClavierArbre = false;        // arrow keys in the tree replay the selection
    bool OngletsProfVision = false;   // PROFVISION >= 2 and even removes two tabs
    bool Reconstruction6044 = false;  // 6044 after each tree click on the grid tabs
    bool ListingProfesseurs = false;  // Shift + right click on the title lists the teachers' subjects
    bool GrilleModules = false;       // modular subjects shown module by module (grdModule)
    int InfoOuverte = 0;              // PanInfoRight's unfolded size (height or width)
    int InfoPliee = 0;
    QString GlyphePlie, GlypheDeplie; // btnInfo's Marlett captions
};
extern const TGenerationEspace kEspaceGeneration1;
extern const TGenerationEspace kEspaceGeneration2;

// The teacher workspace shared by TFrmBulletinProfesseurOld and
// TFrmBulletinProfesseur: the teacher list over his tree, the grade grid
// and the docked windows on the right, the pupil panel and the tabs.
class TEspaceProfesseur : public QWidget
{
    Q_OBJECT

public:
    // Tabs of TabVue, recognised by their text (PROFVISION removes two).
    enum Onglet { PeriodeActive, ApercuAnnuel, BulletinEleve, SynthesePeriode, Evaluations, Aucun };

    TEspaceProfesseur(const TGenerationEspace &generation, QWidget *parent);
    ~TEspaceProfesseur() override;

    const TGenerationEspace &Generation;

    void InitModule(TEcole *ecole, int professeurId, bool carnet);
    // Docks a window made by `fabrique` into PanRight; false when one of the
    // same object name is there already.
    bool DockForm(const std::function<QWidget *(QWidget *)> &fabrique, const QString &nom, bool cacheOnglets);
    void ShowGradeSheet();
    void ShowGradesPanel();
    void ShowGradesView();
    void ShowTreeSelection();
    void ShowRightPanel();
    void ReloadSelection() { ShowRightPanel(); }
    void CloseDockedForm();
    void HidePupilInfo();
    void HideSidePanels();
    void NotifyAllForms();
    // The teacher's pupils still without a grade in their open period, listed
    // in PanCoteManquante1 (gradeentry/ui/PanCoteManquante.cpp).
    void SearchMissingGrades();
    TMatiere *CurrentSubject() const;
    QWidget *DockedWindow() const { return m_docke; }

    TEcole *Ecole = nullptr;              // not owned
    TProfBulletin *ProfCourant = nullptr; // in the owned teacher list
    TMatiere *MatiereCourante = nullptr;
    TEleve *EleveCourant = nullptr;
    QTreeWidgetItem *NoeudClasseCourant = nullptr;
    bool ProfesseurUtilisateur = true;
    bool ModeCarnet = false;
    TProfsBulletin *ListeProfs() const { return m_profs.get(); }
    Onglet OngletCourant() const;

    // Controls under the names the other windows and tests use.
    QLabel *Label1; // the title
    QPlainTextEdit *memListing = nullptr;
    QComboBox *cmbProf;
    QTreeWidget *TreeNT1;
    QLabel *lblArbreVide; // under an empty tree: where it is mended
    QTreeWidget *TreeNT2; // printing only
    QTabBar *TabListe = nullptr;
    QTreeWidget *TreeFullEcole = nullptr;
    QStackedWidget *pileDroite;
    QWidget *PanCoteDroit;
    QWidget *PanRight;
    TPanDisquette *PanDisquette;
    TStringGrid *grdBulletin;
    QLabel *lblAucunePeriode;
    QWidget *PanInfoRight;
    QWidget *PanRightRight = nullptr;
    QWidget *PanRigtLeft = nullptr;
    QLabel *ImagePhoto;
    QLabel *lblNom;
    QLabel *lblPrenom;
    QLabel *lblClasse;
    QToolButton *btnInfo;
    QTabBar *TabVue;
    TGrilleProfesseur *Grille = nullptr;
    TModulesProfesseur *Modules = nullptr;       // PanModule, PanToolBarModulaire
    TPanCommentaire *PanCommentaire = nullptr;   // the comments picker
    TImpressionProfesseur *Impression = nullptr; // child; 6026 and 6028
    TPanCoteManquante *PanCoteManquante1 = nullptr;
    TFrmBulletinEleve *BulletinIntegre = nullptr; // owned; tabs "Bulletin élève"...

public Q_SLOTS:
    void cmbProfClick();
    void TreeNT1Click();
    void TreeNT1Expanded(QTreeWidgetItem *noeud);
    void TabVueClick();
    void TabVueChange(int index);
    void btnInfoClick();
    void TabListeClick();
    void TreeFullEcoleClick();
    // Shift + right click on the title: every teacher's subjects with their
    // pupil count, in a memo over the grade panel.
    void Label1MouseDown();

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConstruitArbre();
    void ConstruitArbreGroupes();
    void AfficheArbreEcole(bool ecole);
    void MontreAideArbreVide(bool professeurChoisi);
    void ShowPupilInfo(TEleve *eleve, TClasse *classe);
    void PlaceInfo();
    void EnvoieGroupe(QTreeWidgetItem *noeudClasse);
    void EnvoieEleve(TEleve *eleve, TClasse *classe, bool fenetrePrincipaleSeule);
    void Reconstruit();
    void SynchroniseSelection();
    void SelectionneNoeudEleve();
    void LibereBulletinIntegre();
    void OuvreBulletinIntegre(int vue, TMatiere *matiere);
    bool SyntheseEditable(TEleve *eleve, bool periodeRequise) const;
    bool FenetreSuiveuseDockee() const;
    TClasse *ClasseDuNoeud(QTreeWidgetItem *noeudClasse) const;
    int Index(Onglet onglet) const;

    std::unique_ptr<TProfsBulletin> m_profs;
    std::unique_ptr<TListeEleves> m_elevesGroupe;
    QPointer<QWidget> m_docke;
    QTreeWidgetItem *m_noeudConstruit = nullptr;
    Onglet m_ongletConstruit = Aucun;
    bool m_rechargement = false;
    bool m_arbreEcoleConstruit = false;
    bool m_dansClic = false;
};

// Docks the workspace of the generation OLDBULPROF asks for into the main
// window and opens it for that teacher (0: every teacher); the teachers'
// "Bulletin Scolaire" (rouvrir false) shows the docked one again instead.
void OuvreEspaceProfesseur(TFrmMain &main, int professeurId, bool carnet, bool rouvrir = false);
// "Bulletin Professeur", "Créer un carnet de notes professeur" and the
// teachers' "Bulletin Scolaire".
void RegisterEspaceProfesseurCommands();
void UnregisterEspaceProfesseurCommands();
// Generation 1 tells the docked PIA window ("FrmPIA") the subject chosen in
// its tree; the window's library installs the call.
void SetMatierePIADockee(std::function<void(QWidget *fenetre, TMatiere *matiere)> appel);
