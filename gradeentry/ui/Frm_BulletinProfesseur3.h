#pragma once

#include "gradeentry/ArbreCompetences.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TGroupedHeader;
class TTreeGrid;

// The third teacher workspace (OLDBULPROF 3): for the report cards coded by
// competences (TYPE_TOTAL 7) a teacher gives each pupil of a class group one
// of seven codes per competence of the subject, in the open period; each
// click is saved at once.
class TFrmBulletinProfesseur3 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBulletinProfesseur3(QWidget *parent = nullptr);
    ~TFrmBulletinProfesseur3() override;

    // Teacher 0: every teacher (the report-card administration); with
    // `drapeau` 1 the right panel's caption is "Display Bulletin".
    void InitModule(TEcole *ecole, int professeurId, int drapeau);
    // As the first two workspaces: docks the window `fabrique` makes into
    // PanRight; false when one of that object name is docked already.
    bool DockForm(const std::function<QWidget *(QWidget *)> &fabrique, const QString &nom, bool cacheOnglets);
    void ShowCompetences();
    void ReloadSelection();
    TMatiere *CurrentSubject() const { return MatiereCourante; }
    QWidget *DockedWindow() const { return m_docke; }

    TEcole *Ecole = nullptr; // not owned
    int ProfesseurId = 0;
    TEleve *EleveCourant = nullptr;
    QTreeWidgetItem *NoeudGroupeCourant = nullptr;
    TMatiere *MatiereCourante = nullptr;
    int IndexPeriodeOuverte = -1;
    const TListeLibellesMatieres &ListeLibelles() const { return m_libelles; }
    // The padlock is what shows on the competence side.
    bool CadenasAffiche() const;

    // Roles of the grid's rows.
    enum : int { kRoleGenre = Qt::UserRole, kRoleObjet = Qt::UserRole + 1, kRoleLigne = Qt::UserRole + 2 };
    enum : int { kRangeeEleve = 1, kRangeeCompetence = 2 };

    // Controls under the names the other windows and tests use.
    QLabel *lblTitre;
    QLabel *PanTitreArbre;
    QComboBox *cmbProf; // hidden
    QTreeWidget *TreeNT;
    QStackedWidget *pileDroite;
    QLabel *imgCadenas;
    QWidget *PageControl1;
    QWidget *tsCompetences;
    TTreeGrid *treeFullCompetence;
    TGroupedHeader *HeaderControl1; // the grid's own header: its first section and the period band
    QToolButton *btnCollapseExpand;
    QWidget *PanRight;
    QLabel *lblPanRight;
    QTabBar *TabVue;

public Q_SLOTS:
    void FormShow();
    void tvArbreItmChange();
    void TabVueClick();
    void HeaderControl1SectionTrack(int section, int ancienne, int nouvelle);
    // A release over a code cell of a competence row.
    void treeFullCompetenceMouseUp(QTreeWidgetItem *rangee, int colonne);
    // Delete on a code cell of a competence row.
    void treeFullCompetenceKeyDown(QKeyEvent *touche);
    void btnCollapseExpandClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConstruitArbre();
    void ChargeGroupe(QTreeWidgetItem *groupe);
    void ConstruitGrille(QTreeWidgetItem *groupe);
    void VideGrille();
    void AfficheCoteCompetences();
    void ColonnesGrille();
    void RafraichitRangee(QTreeWidgetItem *rangee);
    void EcritCode(QTreeWidgetItem *rangee, int code);
    // The row's code column (1-7), 0 for the label column.
    int CodeDeColonne(int colonne) const;
    TMatiere *MatiereDuLibelleSelectionne() const;

    TListeLibellesMatieres m_libelles;
    QList<TEleve *> m_elevesGrille; // their cached cards are released on the next load
    QTreeWidgetItem *m_dernierGroupe = nullptr;
    QPointer<QWidget> m_docke;
    int m_blocCodes = -1;
    bool m_cadenas = true;
};
