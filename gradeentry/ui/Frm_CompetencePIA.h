#pragma once

// The wizard of the PIA competences: the catalogue, the competences of the
// secondary class subjects and the commitments. Modal; its own school year.

#include "gradeentry/CompetencesPIA.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class TEcole;
class TWizardPages;

class TFrmCompetencePIA : public QDialog
{
public:
    explicit TFrmCompetencePIA(QWidget *parent = nullptr);
    ~TFrmCompetencePIA() override;

    void Init(int anneeScolaire) { m_annee = anneeScolaire; }
    void FormShow();

    TWizardPages *wmWizard1;
    QTableWidget *grdCompetences;
    QLineEdit *edNumero;
    QLineEdit *edLibelle;
    QComboBox *cmbFamille;
    QComboBox *cmbRubriqueParent;
    QCheckBox *chkTitre;
    QPushButton *btnAjoutMatiere;
    QPushButton *btnModifieMatiere;
    QPushButton *btnEffaceMatiere;
    QLabel *lblImportPIA2015;
    QTreeWidget *treeGrille;
    QTableWidget *grdGrilleCompetence;
    QToolButton *btnFiltre;
    QComboBox *cmbFiltre;
    QPushButton *btnFamille;
    QComboBox *cmbFamilleCompetence;
    QTableWidget *grdCompetenceRemediation;
    QTableWidget *grdEngagement;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    // Page 1.
    void RemplitCompetences();
    void RemplitListes();
    void RemplitParents(const QString &famille, const TCompetencePIA *choisi);
    TCompetencePIA *CompetenceSelectionnee() const;
    void grdCompetencesClick();
    void btnAjoutMatiereClick();
    void btnModifieMatiereClick();
    void btnEffaceMatiereClick();
    void lblImportPIA2015Click();
    void VideDetail();
    // Page 2.
    void RemplitArbre();
    TMatiereClasse *MatiereSelectionnee() const;
    void RemplitGrilleMatiere(TCompetencePIA *selection = nullptr);
    void ChoixCellule(int ligne, const QString &texte);
    TCompetencePIA *CompetenceLigne(int ligne) const;
    void Deplace(bool monte);
    void RecopiePrecedente();
    // Page 4.
    void RemplitRemediation();
    void RemplitEngagements();
    void grdEngagementCellEdited(int ligne);
    void btnDeleteFaitClick();

    void Ferme();

    int m_annee = 0;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TAssistantCompetencesPIA> m_assistant;
    QList<TClasseCompetencesPIA> m_classes;
    bool m_remplissage = false;
};

// The menu command "Attribution des compétences (PIA)".
void InstallCompetencePIACommand();
