#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QBarSet;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class TEcole;
class TEleve;
class TFrmMain;
class TVisaEvaluationEleve;

// One printed record of the visa reports: the pupil's key, his values and
// the three family charts (ETHIQUE, SOCIABILITE, RESSOURCES PERSONNELLES).
struct TFicheVisaImprimee
{
    QString Cle;
    QList<QPair<QString, QString>> Valeurs;
    std::array<QImage, 3> Graphiques;
};

struct TImpressionVisa
{
    QString Modele; // "DocEval3", "docStat" or "VisaFullA3"
    QString Titre;
    QList<QPair<QString, QString>> Variables;
    QList<TFicheVisaImprimee> Fiches;
};

// "Visa pour l'emploi": the employability sheets of one pupil of the third
// degree's technical or vocational classes. The office (teacher id -1)
// fills the pupil's and the company's columns, every teacher's column on the
// teachers' tab, the internships, date and comment, and prints; a teacher
// fills his own column only.
class TFrmVisaEmploi : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmVisaEmploi(QWidget *parent = nullptr);
    ~TFrmVisaEmploi() override;

    void Init(TEleve *eleve, int profId, TEcole *ecole);
    void FormShow();

    TEleve *Eleve() const { return m_eleve; }
    bool ModeProfesseur() const { return m_profId > 0; }
    int Numero() const;

    // The selection of 6024.
    void SelectionneEleve(TEleve *eleve);
    void RefreshEleve();
    void FillProfTab();

    // Handlers, callable from tests.
    void cmbEvaChange();
    void dtpEvaluationChange();
    void cmbStageChange();
    void memoCommentaireExit();
    // A letter picked in the cell's list (or typed), stored at once.
    void ChoisitLettre(QTableWidget *grille, int ligne, int colonne, const QString &lettre);
    // The Delete key on a cell.
    void EffaceCellule(QTableWidget *grille, int ligne, int colonne);

    // The colour of a cell's letter; invalid for none.
    static QColor GetCellColor(const QString &lettre);
    // The grids of a family (0 to 2).
    QTableWidget *Grille(int famille) const;
    QTableWidget *GrilleProf(int famille) const;
    // A chart's bar set: famille 0 to 2, serie 0 school, 1 pupil, 2 company.
    QBarSet *Serie(int famille, int serie) const;
    QChartView *VueGraphique(int famille) const;
    QList<int> ProfsColonnes() const { return m_profs; }

    // The report of index 0 to 2 for those pupils, without any window.
    TImpressionVisa PrepareImpression(int index, const QList<TEleve *> &eleves);
    // Previewed, or "Aucune information à imprimer"; the number of records.
    int Imprime(int index, const QList<TEleve *> &eleves);
    static QStringList NomsRapports();

    QFrame *panInfo;
    QLabel *lblInfoComplement;
    QFrame *panOutils;
    QComboBox *cmbEva;
    QDateEdit *dtpEvaluation;
    QLabel *lblDate, *lblStage, *lblStage5e;
    QComboBox *cmbStage;
    QComboBox *cmbStage5e;
    QTabWidget *pageVisa;
    QWidget *tabGlobal, *tabProf;
    QTableWidget *GridEthique, *GridSocial, *GridRessource;
    QTableWidget *GridEthiqueProf, *GridSocialProf, *GridRessourceProf;
    QLabel *lblEthique, *lblSocial, *lblRessource;
    QLabel *lblProfInfo; // why the report card's teachers are missing
    QLabel *lblCommentaire;
    QPlainTextEdit *memoCommentaire;
    QChartView *chartEthique, *chartSocial, *chartRessource;
    QChart *ChartPrintEthique, *ChartPrintSocial, *chartPrintRessource; // owned, in no view
    QFrame *panLegende;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    int Famille(const QTableWidget *grille) const;
    bool EstGrilleProf(const QTableWidget *grille) const;
    void Initialise();
    void SetInfo(const QString &texte);
    void LoadGrids();
    void FillCharts();
    static void ValeursGraphique(QChart *chart, const TVisaEvaluationEleve *fiche, int famille);
    void FillStageLists();
    void SelectStages();
    void SetTeacherLayout();
    void SetColonnesPrincipales();
    void AddProfColumn(const QString &nom, int profId);
    void StoreCell(QTableWidget *grille, int colonne, int ligne);
    void StoreProfCell(QTableWidget *grille, int colonne, int ligne);
    void StoreStages();
    void StoreDate();
    void StoreCommentaire();
    void Colore(QTableWidget *grille);
    // The sheet of the chosen number, or a new one in memory (not added).
    TVisaEvaluationEleve *FicheCourante(bool creer, bool *nouvelle = nullptr);
    // Adds and saves; a refusal is shown and the sheets are read again.
    bool SauveFiche(TVisaEvaluationEleve *fiche);
    void Relit(const QString &erreur);
    bool PeutModifier() const;
    void Imprime(QEvent *event);

    TEleve *m_eleve = nullptr;
    bool m_sansCouleurs = true;
    int m_profId = -1;
    TEcole *m_ecole = nullptr;
    QList<int> m_profs{0};
    bool m_chargement = false;
};

// The window docked from the "Stage" tab with the tree's pupil, or from the
// teacher's tab with his identifier.
void DockeVisaEmploi(TFrmMain &main);
// "Visa pour l'emploi" on the "Stage" tab and on the teacher's tab.
void InstallVisaEmploiCommands();
