/*
 * Declares a form derived from TFenetreCompetences whose private methods are grouped by wizard
 * page. It owns its own TEcole and an assistant through unique_ptr, next to the list of classes,
 * while Init merely stores the school year and loads nothing. The widget pointers are public and
 * have no initial value here, so none may be read before it has been set.
 */
#pragma once

// The wizard of the PIA competences: the catalogue, the competences of the
// secondary class subjects and the commitments. Modal; its own school year.

#include "gradeentry/CompetencesPIA.h"
#include "gradeentry/ui/AssistantCompetencesUi.h"

#include <memory>

class TEcole;

class TFrmCompetencePIA : public TFenetreCompetences
{
public:
    explicit TFrmCompetencePIA(QWidget *parent = nullptr);
    // TEcole is only forward declared here, and unique_ptr needs the complete type to delete it.
    // The destructor therefore has to be defined where TEcole's own header is included.
    ~TFrmCompetencePIA() override;

    void Init(int anneeScolaire) { m_annee = anneeScolaire; }
    void FormShow();

    QTableWidget *grdCompetences;
    QLineEdit *edNumero;
    QLineEdit *edLibelle;
    QComboBox *cmbFamille;
    QComboBox *cmbRubriqueParent;
    QCheckBox *chkTitre;
    QLabel *lblImportPIA2015;
    QTableWidget *grdGrilleCompetence;
    QPushButton *btnFamille;
    QComboBox *cmbFamilleCompetence;
    QTableWidget *grdCompetenceRemediation;
    QTableWidget *grdEngagement;

protected:
    bool FermetureLibre() const override;
    bool ConfirmeSortie() override;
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

    TDetailCompetence Detail() const;
    void Ferme();

    int m_annee = 0;
    std::unique_ptr<TEcole> m_ecole;
    // Members are destroyed in reverse order of declaration, so the assistant goes before the
    // school. Swapping the two lines would reverse that.
    std::unique_ptr<TAssistantCompetencesPIA> m_assistant;
    QList<TClasseCompetencesPIA> m_classes;
    bool m_remplissage = false;
};

// The menu command "Attribution des compétences (PIA)".
void InstallCompetencePIACommand();
