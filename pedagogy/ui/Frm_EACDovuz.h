#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class TEleve;
class TFrmMain;
class TStringGrid;

// "Evaluations qualifiantes": the selected pupil's seven qualifying units
// (first attempt, remediation, date of obtention) and, for some report-card
// models, the company evaluation. Every entry is stored at once.
// Grid rows here are the grids' own: row 0 is the first row under the titles.
class TFrmEACDovuz : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmEACDovuz(QWidget *parent = nullptr);

    TEleve *Eleve() const { return m_eleve; }
    // 1 "O"/"N", 2 "A"/"NA", 0 when the pupil's model has no units.
    int Mode() const { return m_mode; }

    QLabel *lblTitre;
    QLabel *lblInformation;
    QLabel *lblSelection;
    QGroupBox *panQualification;
    TStringGrid *grdEvaluationQualification;
    QGroupBox *panEntreprise;
    TStringGrid *grdEvaluation;

    void FormShow();
    // Message 6024.
    void SelectionneEleve(TEleve *eleve);
    void ShowQualification(TEleve *eleve);
    void ShowCompanyEvaluation(TEleve *eleve);
    // A typed value: `texte` is what the cell keeps; false keeps the cell's
    // former text (a refused entry stores nothing).
    bool grdEvaluationQualificationCellEdited(int row, int col, QString &texte);
    bool grdEvaluationCellEdited(int row, int col, QString &texte);

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ConstruitGrilleUnites(const QString &entete);
    void AfficheInformation();
    void AfficheUnite(int unite, int colonneTapee, int ligneTapee, QString *texte);
    void RelitEleve();

    TEleve *m_eleve = nullptr;
    int m_mode = 0;
    int m_modele = 0;
    bool m_montre = false;
};

// Whether the school's pupil-record source asks for the UAA/EAC grid in place
// of the integrated tests.
bool GrilleQualificationActive();
// The EAC button's choice of window.
void RegisterEACDovuzCommand();
