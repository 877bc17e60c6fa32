#pragma once

#include "core/base/TDateTime.h"
#include "internships/RecapitulatifStages.h"

#include <QWidget>

class QTabWidget;
class QToolButton;
class QTreeWidget;
class TFrmMain;

// "Récapitulatif des stages": the school's internships running or of the
// year, by pupil, class or employer; prints the planning list (flat, or a
// section per ticked class) and exports the pupils' internships to a
// workbook. Only reads.
class TFrmRecapitulatifStage : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapitulatifStage(QWidget *parent = nullptr);
    ~TFrmRecapitulatifStage() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    // The running tab by pupil, its planning list built.
    void FormShow();
    TOngletStages Onglet() const { return m_onglet; }
    TVueStages Vue() const { return m_vue; }
    void SetVue(TVueStages vue);
    void PgStageChange(int index);
    // The print request: the flat list (by pupil), the class sections (by
    // class), nothing (by employer).
    void Imprime();
    void PrintListe();
    void PrintClasses();
    // The workbook of the listed pupils; false when it could not be written
    // (the reason shown).
    bool ExportExcel();
    const QList<TLignePlanning> &Planning() const { return m_planning; }
    QString DernierClasseur() const { return m_classeur; }

    // "Today" for the running tab and the pupils' age.
    TDateTime Aujourdhui;

    QTabWidget *PgStage;
    QTreeWidget *lstStage;     // "Stages en cours"
    QTreeWidget *tvStageAnnee; // "Stage de l'année"
    QTreeWidget *LstPrint;     // hidden: the planning list
    QToolButton *sbtnEleve, *sbtnClasse, *sbtnEmployeur, *btnExcel, *sbtnSelectAll, *sbtnSelectNone,
        *btnAllCheck, *btnAllUncheck;

protected:
    void customEvent(QEvent *event) override;

private:
    QTreeWidget *Grille() const;
    void Construit();
    void Remplit(QTreeWidget *grille, const QList<TNoeudStage> &noeuds);
    void RemplitPlanning();
    // The running tab's planning list, from the shown list.
    void RebuildPlanningEnCours();
    void CocheClasses(QTreeWidget *grille, bool coche);
    QStringList VariablesRapport() const;

    TEcole *m_ecole = nullptr;
    TOngletStages m_onglet = TOngletStages::EnCours;
    TVueStages m_vue = TVueStages::Eleve;
    QList<TNoeudStage> m_noeuds;
    QList<TLignePlanning> m_planning;
    QString m_classeur;
};

// Docks the window from the "Stage" tab, on the displayed year.
void DockeRecapitulatifStages(TFrmMain &main);

// The "Stage" tab's "Rechercher un lieu de stage" and "Récapitulatif des
// stages".
void InstallRechercheRecapStagesCommands();
