#pragma once

#include "gradeentry/ModulesProfesseur.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QWidget;
class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinEleveMatiereModule;
class TEleve;
class TEspaceProfesseur;
class TMatiere;
class TStringGrid;
struct TCellAttributes;

// The generation-1 workspace's module view: a modular subject shown module by
// module in grdModule (dates or daily work, results, tendencies) with the
// period and module remarks below, and the toolbar that switches to the
// points view and to the tendencies. Every accepted value is saved at once.
// Grid row 0 is the first pupil (the titles and module bands are the header).
class TModulesProfesseur : public QObject
{
    Q_OBJECT
public:
    // Builds its panels into the workspace's grade panel.
    explicit TModulesProfesseur(TEspaceProfesseur *espace);
    ~TModulesProfesseur() override;

    // Shows the module grid for the workspace's class node and tab when its
    // subject is modular and the points view is not asked for; otherwise
    // hides the panel and answers false (the grade grid is then built).
    bool Affiche();
    // Hides the panel and forgets its pupils.
    void Cache();
    bool Visible() const;

    QWidget *PanModule;
    TStringGrid *grdModule;
    QWidget *PanSynthese;
    QLabel *lblTitreCommentaire;
    QStackedWidget *pileMemos;
    QPlainTextEdit *memSynthese;
    QPlainTextEdit *memRemarqueModule;
    QWidget *PanToolBarModulaire;
    QToolButton *btnRemarqueModule;
    QToolButton *btnRemarquePeriode;
    QToolButton *btnBasculeModulePoint;
    QToolButton *btnDisplayTendance;

    int TypeTotal() const { return m_typeTotal; }
    bool Tendances() const { return m_reglages.Tendances; }
    TEleve *EleveRangee(int rangee) const;
    // The pupil's line of the module subject in the first period.
    TBulletinEleveMatiere *LigneRangee(int rangee) const;
    TBulletinEleveMatiereModule *ModuleCellule(int rangee, int colonne) const;

public Q_SLOTS:
    bool grdModuleCellEdited(int rangee, int colonne, QString &texte);
    void grdModuleEnterCell(int rangee, int colonne);
    void grdModuleSelectCell(int rangee, int colonne);
    void memSyntheseExit();
    void memRemarqueModuleExit();
    void btnRemarqueModuleClick();
    void btnRemarquePeriodeClick();
    void btnBasculeModulePointClick();
    void btnDisplayTendanceClick();

Q_SIGNALS:
    // A pupil row entered: the workspace shows him as current.
    void ElevesEntre(TEleve *eleve);
    // The tree selection to replay (the view or the columns change).
    void ReconstructionDemandee();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TRangee
    {
        TEleve *Eleve = nullptr;
        QString Nom;
    };
    void grdModuleChangeCellAttributes(int rangee, int colonne, TCellAttributes &a) const;
    void ConstruitColonnes();
    void RemplitRangees();
    QString TexteCellule(int rangee, int colonne) const;
    TBulletinEleveMatiere *LigneEdition(TEleve *eleve) const;
    TBulletinEleveMatiere *LignePeriodeOuverte(TEleve *eleve) const;
    void RemplitRemarquesPeriode();
    void RemplitRemarqueModule();
    void LibereEleves();
    bool EstColonneModule(int colonne) const;

    TEspaceProfesseur *m_espace;
    QPointer<TStringGrid> m_grilleVivante;
    QList<TRangee> m_rangees;
    QList<TEleve *> m_affiches; // whose cards to release at the next build
    ModulesProfesseur::TReglages m_reglages;
    TMatiere *m_entree = nullptr;
    TMatiere *m_matiereModule = nullptr;
    int m_typeTotal = 0;
    int m_rangeeCourante = -1;
    int m_rangeeMemo = -1; // the cell memRemarqueModule shows
    int m_colonneMemo = -1;
    bool m_reconstruction = false;
    bool m_remarqueModuleEditable = false;
};
