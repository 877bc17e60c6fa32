#pragma once

// The competence referential and its assignment to the grid subjects: a
// wizard of three pages, modal, on a school year of its own.

#include "gradeentry/ui/AssistantCompetencesUi.h"
#include "pedagogy/Referentiel.h"

#include <memory>

class TEcole;

class TFrmCompetence : public TFenetreCompetences
{
public:
    explicit TFrmCompetence(QWidget *parent = nullptr);
    ~TFrmCompetence() override;

    // Keeps the school year of `ecole`.
    void SetEcole(TEcole *ecole);
    void FormShow();

    QComboBox *cmbFamilleCompetence;
    QTableWidget *grdCompetences;
    QLineEdit *edLibelle;
    QComboBox *cmbFamille;
    QLineEdit *edNumero;
    QComboBox *cmbRubriqueParent;
    QCheckBox *cbTitreRubrique;
    QLabel *FPUrlLabel1;
    QPushButton *btn;
    QTableWidget *grdGrilleCompetence;

    // The handlers, public so that the commands and tests reach them.
    void grdCompetencesClick();
    void grdCompetencesFixedCellClick(int colonne);
    void btnAjoutMatiereClick();
    void btnModifieMatiereClick();
    void btnEffaceMatiereClick();
    void cmbFamilleCompetenceClick();
    void FPUrlLabel1Click();
    void treeGrilleChange();
    void btnClick();
    // A text chosen or typed in the cell of row `ligne`.
    void grdGrilleCompetenceCellEdited(int ligne, const QString &texte);
    void popRemoveMatiereClick();
    void Remonterlamatire1Click();
    void Descendrelamatire1Click();
    void Recopierlagrilleprcdente1Click();
    void wmWizard1Finish();

    TReferentielCompetences *Referentiel() const { return m_referentiel.get(); }
    const QList<TClasseReferentiel> &Classes() const { return m_classes; }
    // The competence the grid row holds.
    TCompetence *CompetenceLigne(int ligne) const;
    // The competence the selected subject's row holds.
    TCompetence *CompetenceMatiereLigne(int ligne) const;
    TMatiereClasse *MatiereSelectionnee() const;
    const TChoixCompetences &Choix() const { return m_choix; }

protected:
    bool FermetureLibre() const override;
    bool ConfirmeSortie() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void FillCompetenceGrid();
    void SortGrid();
    void FillFamilies();
    void FillParentHeadings(const TCompetence *choisi = nullptr);
    TCompetence *AddCompetence(const QString &numero, const QString &libelle, const QString &famille,
                               bool titre, const TCompetence *parent);
    void ViderDetail();
    QList<TCompetence *> OrdreGrille() const;
    void FillCompetenceChoices();
    void FillSubjectCompetences(const TCompetence *selection = nullptr);
    void AssignCompetence(int ligne, TCompetence *competence);
    void RestoreCell(int ligne);
    void Deplace(bool monte);
    TDetailCompetence Detail() const;

    int m_annee = 0;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TReferentielCompetences> m_referentiel;
    QList<TClasseReferentiel> m_classes;
    TChoixCompetences m_choix;
    int m_colonneTri = 2;
    bool m_remplissage = false;
};

// The "&Eleves" menu's "Attribution des compétences (Rapport de compétences)".
void RegisterCompetenceCommand();
