#pragma once

#include "pedagogy/PIA.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TEvaluationCompetencePIA;
class TListeHtml;
class TMatiere;

// "Plan individuel d'apprentissage": one pupil's PIA codes per period and
// the commitments of the competences he has to work on; every change saved
// at once.
class TFrmPIA : public QDialog
{
public:
    explicit TFrmPIA(QWidget *parent = nullptr);
    ~TFrmPIA() override;

    void Initialise(TEcole *ecole, bool professeur, TMatiere *matiere);
    void SetMatiere(TMatiere *matiere) { m_matiere = matiere; }

    void ShowPupil();
    void FillHistory();
    void ReloadCompetences();
    void ShowDetail(QTreeWidgetItem *item);
    void SaveCommitments();
    // A click released on `colonne` of the selected row.
    void TreePIAMouseUp(QTreeWidgetItem *item, int colonne);
    // Qt::Key_Space or Qt::Key_Delete on the current cell.
    void TreePIAKeyDown(int key);
    void TabVueChange(int index);

    TEleve *Eleve() const { return m_eleve; }
    TEcole *Ecole() const { return m_ecole; }
    TEvaluationCompetencePIA *EvaluationCourante() const { return m_evaluation; }
    PIA::TMiseEnPage MiseEnPage() const { return m_miseEnPage; }
    // The data of a cell: its image index ("0" to "3").
    static QString Cellule(const QTreeWidgetItem *item, int colonne);
    TCompetencePIA *CompetenceDe(const QTreeWidgetItem *item) const;

    QLabel *lblTitre;
    QWidget *PanPIA;
    QWidget *PanHistorique;
    QTabBar *TabVue;
    QToolButton *btnVerouillage;
    QToolButton *btnParametre;
    QToolButton *btnAcquis;
    QToolButton *btnEnCours;
    QToolButton *btnNonAcquis;
    QToolButton *btnRecopiePIA;
    QComboBox *cmbPeriode;
    QHeaderView *headPIA;
    QTreeWidget *TreePIA;
    QWidget *PanDetailPIA;
    QLabel *lblTitreMatiere;
    QLabel *lblStatutCompetence;
    QLineEdit *memCompetence;
    QWidget *PanEngagement;
    QComboBox *cmbEngagement1;
    QComboBox *cmbEngagement2;
    QLineEdit *edEngagement1;
    QLineEdit *edEngagement2;
    TListeHtml *HtmLstDetail;

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    // 6026: the five reports offered; 6028: the chosen one printed.
    void Imprime(QEvent *event);
    void FillTree();
    void RefreshPeriodCells(QTreeWidgetItem *item, int periode);
    void PoseCode(QTreeWidgetItem *item, int periode, const QString &code);
    void LoadCommitments();
    void FillCommitmentChoices(TCompetencePIA *competence);
    void ConstruitColonnes();
    TBulletinEleveMatiere *LigneDe(const QTreeWidgetItem *item) const;
    bool Deverrouille() const;

    TEcole *m_ecole = nullptr;
    bool m_professeur = false;
    TMatiere *m_matiere = nullptr;
    TEleve *m_eleve = nullptr;
    TEvaluationCompetencePIA *m_evaluation = nullptr;
    bool m_construction = false;
    PIA::TMiseEnPage m_miseEnPage;
    QStandardItemModel *m_modeleEntete;
    QStackedWidget *m_pages;
    // The subject lines of the rows left open, kept across a rebuild.
    QList<TBulletinEleveMatiere *> m_ouvertes;
};

class TFrmMain;

// The PIA button of the "Bulletins" tab and the teachers' one.
void RegisterPIACommand();
// The teachers' PIA docked into the workspace shown, on its current subject.
void btnPiaProfClick(TFrmMain &main);

// The competence assignment, modal ("Attribution des compétences (PIA)");
// installed beside it. The window reloads its competences after.
using TAttributionPIA = void (*)(QWidget *parent);
void SetAttributionPIA(TAttributionPIA attribution);
