#pragma once

// The pupil's competence report, docked in the main window: the competences
// of his subjects with their evaluation in each period, the subject totals,
// and the edits of an authorised user while the window is unlocked.

#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QTreeWidgetItem;
class TBulletinEleve;
class TBulletinEleveMatiere;
class TClasse;
class TCompetence;
class TEcole;
class TEleve;
class TGroupedHeader;
class TTreeGrid;

class TFrmRapportCompetences : public QWidget
{
public:
    explicit TFrmRapportCompetences(QWidget *parent = nullptr);

    void SetEcole(TEcole *ecole);
    void ShowPupil();

    QToolButton *btnVerouillage;
    QToolButton *btnAcquis;
    QToolButton *btnEnCours;
    QToolButton *btnNonAcquis;
    QToolButton *btnNonEvalue;
    TGroupedHeader *headPIA;
    TTreeGrid *TreePIA;
    QWidget *PanDetailPIA;
    QLabel *lblTitreMatiere;
    QLabel *lblStatutCompetence;
    QPlainTextEdit *memCompetence;

    // The handlers, public so that tests reach them as the mouse and keys do.
    void TreePIAChange();
    void TreePIAMouseUp(int colonne);
    void TreePIAKeyDown(int key);
    void btnAcquisClick();

    TEleve *Eleve() const { return m_eleve; }

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBulletinEleve *Bulletin() const;
    void FillTree(TBulletinEleve *bulletin);
    void ShowTotals(QTreeWidgetItem *matiere);
    void FillPeriodCells(QTreeWidgetItem *noeud);
    void ShowDetail(QTreeWidgetItem *noeud);
    bool Droit() const;

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TClasse *m_classe = nullptr;
    QList<TBulletinEleveMatiere *> m_developpees;
};

// The "Bulletins" tab's "Rapport de compétences".
void RegisterRapportCompetencesCommand();
