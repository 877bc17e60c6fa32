#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class TEleve;
class TEmployeurs;
class TFrmMain;
class TModeleDocument;
class TPopupButton97;
class TStage;
class TWordMergeRun;

// "Gestion des Stages": the internships of the pupil selected in the main
// window, their details and the company's timetable; internships are written
// through the agreement wizard, terminations through TFrmRuptureStage, and the
// agreement or the termination letter produced as Word documents. Docked in
// the main window's right panel.
class TFrmStage : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStage(QWidget *parent = nullptr);
    ~TFrmStage() override;

    // The displayed year's employers: an internship's place of work is
    // looked up there. Without them, the pupil's own list's are used.
    void SetEmployeurs(TEmployeurs *employeurs);
    TEmployeurs *Employeurs() const { return m_employeurs; }
    TEleve *Eleve() const { return m_eleve; }

    // The pupil's internships again, the first one selected.
    void LoadStages();
    void ShowStageDetail();
    // Null when no line is selected.
    TStage *StageSelectionne() const;
    // Makes the internship's line current; false when it is not listed.
    bool SelectionneStage(int stageId);

    // Handlers, callable from tests.
    void btnStageClick();
    void btnStageRightPress();
    void miModifierStageClick();
    void miSupprimerStageClick();
    void btnRuptureClick();
    void btnRuptureRightPress();
    void miModifierRuptureClick();
    void miSupprimerRuptureClick();
    // The print request (6026): the selected internship's agreement.
    void ImprimeConvention();

    // The internship's values ("[Placeholder]=value" lines) put into the
    // window's list, which keeps them until the next filling replaces them.
    const QStringList &FillMergeValues(TStage &stage);
    void SetMergeValue(const QString &nom, const QString &valeur);
    const QStringList &MergeValues() const { return m_valeurs; }

    TPopupButton97 *btnStage;
    TPopupButton97 *btnRupture;
    QMenu *popMenuStage;
    QMenu *popMenuRupture;
    QAction *miModifierStage;
    QAction *miSupprimerStage;
    QAction *miModifierRupture;
    QAction *miSupprimerRupture;
    QTabWidget *pgcStage;
    QTreeWidget *lvStages; // "Historique des Stages"
    // "Informations"
    QLineEdit *edDateDebut, *edDateFin, *edEntreprise, *edRepresentant, *edTuteur, *edDuree, *edPeriodeEssai,
        *edRemuneration, *edPremierPaiement, *edMaitreStage;
    QTableWidget *grdHoraire; // "Horaire"

protected:
    void customEvent(QEvent *event) override;

private:
    void SelectionneEleve(TEleve *eleve);
    void VideDetail();
    void ActiveBarre();
    // Whether the pupil's internships may be written from here.
    bool Modifiable() const;
    // The agreement wizard on a new internship (null) or the given one.
    void RedigeConvention(TStage *stage);
    // The termination dialog; `modification` opens it on the stored one.
    void EditeRupture(bool modification);
    // The pupil's internships written; on a failure the list is read again
    // before the error goes on to the program's handler.
    void SauveStages();
    void Produit(TModeleDocument *modele);

    TEleve *m_eleve = nullptr;
    TEmployeurs *m_employeurs = nullptr;
    QStringList m_valeurs;
    std::unique_ptr<TWordMergeRun> m_fusion;
};

// Docks the window from the "Stage" tab ("Gestion individuelle des stages"):
// given the displayed year's employers, shown, the tree's selection sent again.
void DockeGestionStages(TFrmMain &main);

// The "Stage" tab's "Gestion individuelle des stages" and "Gestion des
// employeurs".
void InstallStagesCommands();
