#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCadreWBE;
struct TCarnetGrille;
class TEcole;
class TGrille;
class TMatiereClasse;
class TPrMatiere;
class TProfesseur;
class TStringGrid;

// The attribution book of the network's secondary schools: for each grid of
// the qualifying classes and each course of it, the official course and OBG
// codes and, for every teacher, the matricule, official function, status and
// hours, written back into the school's own subjects, class subjects,
// teachers and grids.
class TFrmTestCarnetAttribution : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmTestCarnetAttribution(QWidget *parent = nullptr);
    ~TFrmTestCarnetAttribution() override;

    // Before anything else; nothing else happens.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    TCadreWBE *Cadre() const { return m_cadre.get(); }

    void FormShow();
    void FormClose();

    void FillGrilles();
    // Shows the grid of the selected node; nothing is written.
    void ShowGrille();
    // The official course code of the class subject's course role, with at
    // least four digits; empty for none.
    static QString GetCodeCours(const TMatiereClasse *classSubject);
    // The code's value for the class subject's course role (0 for none).
    static int CodeOfficielRole(const TMatiereClasse *classSubject);

    // The book rows of the grid shown: grid row -> class subject and teacher.
    int NbLignes() const { return static_cast<int>(m_lignes.size()); }
    TMatiereClasse *LigneMatiereClasse(int row) const;
    TProfesseur *LigneProfesseur(int row) const;
    // Selects the node of that class and grid code and shows the grid as a click would.
    bool SelectGrille(const QString &classCode, const QString &gridCode);
    // The warning about class subjects with more teachers than slots, empty when none.
    QString AvertissementGrille() const;

    // Completeness check and book lines over every grid.
    int CheckCarnet();
    int BuildCarnet(QStringList &lines);

    // Event handlers, named as the user's actions.
    void tvGrilleClick();
    void cmbLibelleOptionChange(int index);
    void grdMatieresSelectCell(int row);
    void cmbCodeCoursChange();
    void cmbCodeCoursExit();
    void cmbFonctionExit();
    void edMatriculeExit();
    void cmbStatutExit();
    void edTotHeureExit();
    void btnAllMatiereClick();
    void btnChoixProfesseurClick();
    void btnSuppressProfClick();
    void btnVerificationClick();
    void btnExcelClick();
    void ListViewAnomalieClick();

    QLabel *lblTitre;
    QTreeWidget *tvGrille;
    TStringGrid *grdMatieres;
    QLabel *lblAvertissement;
    QGroupBox *pnlGrille;
    QComboBox *cmbLibelleOption;
    QStackedWidget *pgcEdition;
    QWidget *tsInformation;
    QWidget *tsEdition;
    QLineEdit *edMatiere;
    QComboBox *cmbCodeCours;
    QPushButton *btnAllMatiere;
    QPlainTextEdit *memoCours;
    QLabel *lblProfesseur;
    QLineEdit *edProfesseur;
    QPushButton *btnChoixProfesseur;
    QPushButton *btnSuppressProf;
    QLabel *lblMatricule;
    QLineEdit *edMatricule;
    QLabel *lblFonction;
    QComboBox *cmbFonction;
    QPushButton *btnAllFonctions;
    QLineEdit *edNumFunction;
    QLabel *lblStatut;
    QComboBox *cmbStatut;
    QLabel *lblHeure;
    QLineEdit *edTotHeure;
    QPushButton *btnVerification;
    QPushButton *btnExcel;
    QGroupBox *pnlAnomalie;
    QTreeWidget *ListViewAnomalie;
    QTreeWidget *ListViewErreurs;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(class QCloseEvent *event) override;

private:
    struct Ligne
    {
        TMatiereClasse *matiereClasse = nullptr;
        TProfesseur *professeur = nullptr;
    };

    void FillOptionsObg();
    QList<TCarnetGrille> GrillesArbre() const;
    void MontreDerniereGrille();
    void FillCours();
    void FillFonctions(const TPrMatiere *cours);
    void AfficheMemo();
    void ViderEdition();
    void SaveLigne();
    void PropagateAttribution(int fonctionId, int statut, bool copieStatut, int codeOfficiel,
                              const TProfesseur *professeur);
    void RafraichitLignes(const TMatiereClasse *classSubject);
    void SelectLigne(const TMatiereClasse *classSubject, const TProfesseur *professeur);
    void EcritCodeObg(const QString &code);
    TPrMatiere *CoursChoisi() const;
    int FonctionChoisie() const;
    bool CourantValide() const;

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TCadreWBE> m_cadre;
    QList<TPrMatiere *> m_cours;
    QStringList m_codesObg;
    QList<Ligne> m_lignes;
    QString m_classCode, m_gridCode, m_obgCode;
    TMatiereClasse *m_matiereClasse = nullptr;
    TGrille *m_grille = nullptr;
    QStringList m_avertissements;
    bool m_loading = false;
    bool m_closing = false;
    bool m_saving = false;
};

// The Direction tab's command "Carnet d'attribution".
void RegisterCarnetAttributionCommand();
