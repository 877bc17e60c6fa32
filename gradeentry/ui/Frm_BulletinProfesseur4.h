#pragma once

#include "core/ui/TreeGrid.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QToolButton;
class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TCompetencesMatieresReduite;
class TEcole;
class TEleve;
class TEvaluationMatiere;
class TEvaluationsMatiereProf;
class TFrmMain;
class TMatiere;
class TProfesseur;
class TRapport2;

// The grid of TFrmBulletinProfesseur4: typing is offered only where the
// window says so, and the Delete key and arrow releases go to the window.
class TTreePIA : public TTreeGrid
{
    Q_OBJECT
public:
    using TTreeGrid::TTreeGrid;
    std::function<bool(QTreeWidgetItem *, int)> Editable;
    std::function<void(QKeyEvent *)> KeyDown;
    std::function<void(QKeyEvent *)> KeyUp;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

// The competence evaluation workspace (OLDBULPROF 4, report cards of
// calculation type 14), following the main window's tree selection.
class TFrmBulletinProfesseur4 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBulletinProfesseur4(QWidget *parent = nullptr);
    ~TFrmBulletinProfesseur4() override;

    // Teacher 0 or less: administrative mode, the teacher follows the main
    // window's selected teacher.
    void Init(TEcole *ecole, int professeurId);

    // The print data of the current pupil and subject; null without them.
    std::unique_ptr<TRapport2> PrepareRapport() const;

    TEcole *Ecole = nullptr; // not owned
    int ProfesseurInitial = 0; // as given to Init
    int ProfesseurId = 0;
    bool Administratif = false;
    int PeriodeOuverte = 0;
    int PeriodeAffichee = 0;
    TMatiere *MatiereCourante = nullptr;
    TEleve *EleveCourant = nullptr;
    QList<TEleve *> ElevesAffiches;
    TEvaluationMatiere *EvaluationCourante = nullptr;
    // The evaluations shown, in the teacher's order.
    const QList<TEvaluationMatiere *> &Selection() const { return m_selection; }
    // The evaluation and level (0: points) of a grid column; null for column 0.
    TEvaluationMatiere *EvaluationColonne(int colonne) const;
    int NiveauColonne(int colonne) const;

    QLabel *lblTitre;
    QToolButton *SpeedButton2; // "Nouvelle évaluation"
    QToolButton *SpeedButton3; // "Modifier l'évaluation"
    QToolButton *SpeedButton4; // "Supprimer l'évaluation"
    QComboBox *cmbPeriode;
    QToolButton *SpeedButton1; // "Légende"
    QToolButton *btnDetail;    // "Détail visible"
    QStackedWidget *PageBook;
    QWidget *TabInfoVide;
    QWidget *TabEncodageCompetence;
    TTreePIA *TreePIA;
    QTabBar *TabVue; // "Dernière évaluation", "Toutes les évaluations"
    QWidget *PanDetail;
    QLabel *lblEvaluation;
    QLabel *lblDateEvaluation;
    QLabel *lblTitreEvaluation;
    QWidget *PanBulletin;
    QLabel *lblBulletin;
    QLabel *lblNomEleve;
    QLabel *lblNiveau1, *lblNiveau2, *lblNiveau3, *lblNiveau4;
    QLabel *lblPoints;
    QCheckBox *chkMaitrise, *chkAcquis, *chkEnVoie, *chkNonAcquis;
    QPlainTextEdit *memCommentaire;
    QWidget *PanLegende;

public Q_SLOTS:
    void cmbPeriodeChange();
    void TabVueClick();
    void TreePIAClick(QTreeWidgetItem *item, int colonne, bool souris = true);
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton1Click();
    void SpeedButton5Click();
    void btnDetailClick();
    void chkMaitriseClick() { CocheResultat(1); }
    void chkAcquisClick() { CocheResultat(2); }
    void chkEnVoieClick() { CocheResultat(3); }
    void chkNonAcquisClick() { CocheResultat(4); }
    void memCommentaireExit();
    // A points cell typed: checked, stored or refused with its warning.
    void TreePIAEdited(QTreeWidgetItem *item, int colonne, const QString &texte);
    void TreePIAKeyDown(QKeyEvent *event);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Colonne
    {
        TEvaluationMatiere *Evaluation = nullptr;
        int Niveau = 0; // 1-4 a level column, 0 the points
    };

    void EleveSelectionne(TEleve *eleve);
    void GroupeSelectionne();
    // Steps common to a pupil and a group: false when the window handed over.
    bool Prepare(TEleve *premier);
    // Each true when the subject or teacher changed.
    bool PrendProfesseur();
    bool ChangeMatiere();
    void Reconstruit();
    void ConstruitArbre();
    void ChargeEvaluations();
    void AjouteCompetences();
    void RemplitResultats();
    void AfficheEvaluation(TEvaluationMatiere *evaluation);
    void AfficheDetail();
    void CocheResultat(int code);
    void ClicNiveau(QTreeWidgetItem *item, int colonne);
    bool Verrou(TEleve *eleve, bool message);
    TEleve *EleveLigne(QTreeWidgetItem *item) const;
    void OublieResultats();
    TEvaluationsMatiereProf *Evaluations();
    TBulletinEleveMatiere *LigneBulletin(TBulletinElevePeriode **periode);

    std::unique_ptr<TEvaluationsMatiereProf> m_evaluations;
    std::unique_ptr<TCompetencesMatieresReduite> m_competences;       // the dialog's
    std::unique_ptr<TCompetencesMatieresReduite> m_competencesToutes; // with the retired ones
    QList<TEvaluationMatiere *> m_selection;
    QList<Colonne> m_colonnes;
    QList<TEleve *> m_dernierGroupe; // the pupils of the last group shown
    int m_dernierProf = -1;
    int m_matiereCompetences = -1;
    // Pupil rows open and the selected pupil, kept across a rebuild.
    QList<TEleve *> m_ouverts;
    TEleve *m_choisi = nullptr;
    bool m_periodeChoisie = false;
    bool m_coursChange = false; // subject or teacher changed by the selection
    bool m_remplissage = false;
};

// The DASPA report card of a pupil, opened by the subsystem that builds it;
// until then a French message says it is not available.
using TOuvreBulletinDaspa = std::function<void(TFrmMain &, TEleve *, TMatiere *, TProfesseur *)>;
void SetOpenDaspaReportCard(TOuvreBulletinDaspa ouvre);
void OpenDaspaReportCard(TFrmMain &main, TEleve *eleve, TMatiere *matiere, TProfesseur *professeur);
extern const QString kMessageDaspaIndisponible;

// Docks generation 4 for the teacher (OLDBULPROF 4); `rouvrir` shows the one
// docked already as it is.
void OuvreEspaceCompetences(TFrmMain &main, int professeurId, bool rouvrir = false);
// 6064 on the main window: the docked generation 4 or 1 gives way to the
// other, with the same year and teacher, and the selection is replayed.
void RegisterPermutationEspaces();
