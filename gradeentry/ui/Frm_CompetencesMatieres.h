#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TCompetenceMatiere;
class TCompetencesMatieres;
class TEcole;
class TMatiere;
class TStringGrid;

// "Attribution des compétences aux matières": the numbered competences of
// each subject for each class code, which teachers attach to their
// evaluations. Docked by the main window for the secretariat when teachers
// grade by competences.
class TFrmCompetencesMatieres : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCompetencesMatieres(QWidget *parent = nullptr);
    ~TFrmCompetencesMatieres() override;

    // The displayed year (not owned).
    void Init(TEcole *ecole);

    QComboBox *cmbAnneeEtude;
    QTreeWidget *treeCours;
    QToolButton *SpeedButton1; // add
    QToolButton *SpeedButton2; // remove (menu)
    QToolButton *SpeedButton3; // modify
    QToolButton *SpeedButton4; // import
    QLabel *lblMatiere;
    TStringGrid *grdCompetences;
    QGroupBox *grpDetail;
    QLineEdit *edNumero;
    QPlainTextEdit *memLibelle;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;
    QMenu *PopupMenu1;

    // The competences of the current subject (every class code), or null.
    TCompetencesMatieres *Competences() const { return m_competences.get(); }
    TCompetenceMatiere *CompetenceCourante() const { return m_courante; }
    bool EnEdition() const { return m_edition; }

public Q_SLOTS:
    void FormShow();
    void cmbAnneeEtudeChange();
    void treeCoursClick();
    void grdCompetencesSelectCell(int row);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void btnValiderClick();
    void btnAnnulerClick();
    void Supprimerlacomptenceslectionne1Click();
    void Enlevertouteslescomptences1Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ModeEdition(bool edition);
    void VideGrille();
    void RemplitGrille();
    void AfficheDetail(const TCompetenceMatiere *c);
    bool SujetChoisi() const;
    QString CodeEtude() const;

    TEcole *m_ecole = nullptr;
    TMatiere *m_matiere = nullptr;
    std::unique_ptr<TCompetencesMatieres> m_competences;
    TCompetenceMatiere *m_courante = nullptr;
    bool m_edition = false;
};

// The menu item that docks the window, for the secretariat when teachers
// grade by competences.
void InstallCompetencesMatieresCommand();
