#pragma once

#include "pedagogy/ParcoursEntreprise.h"

#include <QWidget>
#include <array>
#include <memory>

class QButtonGroup;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TActionCard;
class TEcole;
class TEleve;
class TFileSynchroPVE;
class TStringGrid;
class TUUAIndicateur;

// "Parcours vers l'entreprise": one pupil of the 4th to 6th qualifying year
// on the pathway towards work: indicators attributed per general criterion,
// rated each period by the pupil, the school and the company; in 6th year
// the jury's decision and the final ratings as bar charts. Every change is
// stored at once; changed attributions are uploaded in the background.
class TFrmParcoursVersEntreprise : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmParcoursVersEntreprise(QWidget *parent = nullptr);
    ~TFrmParcoursVersEntreprise() override;

    static inline const QString kAttenteSynchro =
        QStringLiteral("Veuillez patienter une synchronisation vers Lumeval est en cours.");

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }
    TFileSynchroPVE &Synchronisation() const { return *m_synchro; }
    // The indicator of a rating grid row; null for the filler rows.
    TUUAIndicateur *IndicateurLigne(int row) const;
    // Chart (criterion c, indicator k), both from 0.
    QChart *Graphique(int c, int k) const { return m_graphiques[c][k]; }
    QLabel *LibelleGraphique(int c, int k) const { return m_libellesGraphiques[c][k]; }
    QChartView *VueGraphique(int c, int k) const { return m_vues[c][k]; }
    // The three bars of a chart: school, company, pupil.
    std::array<double, 3> Barres(int c, int k) const;

    QLabel *lblTitre;
    QStackedWidget *Notebook1;
    QWidget *Evaluation;
    QWidget *NonDisponible;
    QWidget *Passation;
    QWidget *Parcours;

    QPushButton *btnAttribuer;
    QComboBox *cmbPeriode;
    TStringGrid *grdCritere;
    TStringGrid *grdEvaluation;
    QLabel *lblCommentaire;
    QPlainTextEdit *Memo1;

    QLabel *lblInformation;
    QLabel *lblNonDisponible;

    QPlainTextEdit *memSujetEvaluation;
    QRadioButton *rbProdEcriteDeca;
    QRadioButton *rbProdEcriteConforme;
    QRadioButton *rbProdEcriteAuDela;
    QRadioButton *rbProdOraleDeca;
    QRadioButton *rbProdOraleConforme;
    QRadioButton *rbProdOraleAuDela;
    QPlainTextEdit *memCommentaireJury;

    QScrollArea *ScrollBox1;

    QWidget *PanDetails;
    QLabel *lblDetails;
    QToolButton *btnSizePanel;
    QLabel *ImagePhoto;
    QLabel *lblPrenom;
    QLabel *lblNom;
    QLabel *lblClasse;
    TActionCard *cardEvaluation;
    TActionCard *cardSynthese;
    TActionCard *cardPassation;

public Q_SLOTS:
    void FormShow();
    void cmbPeriodeChange();
    void Memo1Exit();
    void btnAttribuerClick();
    void btnEvaluationClick();
    void btnParcoursClick();
    void btnPassationClick();
    void btnSizePanelClick();
    void memSujetEvaluationExit();
    void memCommentaireJuryExit();
    void rbProdEcriteAuDelaClick();

public:
    // Pupil selection (message 6024).
    void SelectionneEleve(TEleve *eleve);
    // A typed rating; `texte` is what the cell keeps.
    bool grdEvaluationCellEdited(int row, int col, QString &texte);
    // The Delete key on a jury radio.
    void rbProdEcriteAuDelaKeyDown(QRadioButton *radio, int key);
    // FormCloseQuery: false, after the waiting message, while an upload job
    // runs or waits.
    bool FormCloseQuery();

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConstruitGrilleEvaluation();
    void AfficheResultats();
    void AfficheCommentaire();
    void AfficheDetails();
    void RemplitGraphiques();
    void RemplitPassation();
    void EnregistrePassation();
    void ColoreRadios();
    void ChoisitCarte(TActionCard *carte);
    void RemplitPeriodes();
    void Imprime(QEvent *event);
    int PeriodeChoisie() const;

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    bool m_remplissage = false;
    bool m_montre = false;
    std::unique_ptr<TFileSynchroPVE> m_synchro;
    QButtonGroup *m_ecrite;
    QButtonGroup *m_orale;
    std::array<std::array<QChart *, 4>, 3> m_graphiques{};
    std::array<std::array<QChartView *, 4>, 3> m_vues{};
    std::array<std::array<QLabel *, 4>, 3> m_libellesGraphiques{};
};

// "Parcours vers l'entreprise" among the main window's commands.
void RegisterParcoursEntrepriseCommand();
