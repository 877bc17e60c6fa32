/*
 * Declares a dialog laid out as a three-page wizard, with its handlers and child widgets public
 * and its working context private. The context handed to Init has matching private fields, which
 * start out null or zero until something sets them. Competences, SelectionneCompetence,
 * RetourAjout and CocheTout are private helpers, so code outside the class reaches the dialog
 * through Init and the public handlers.
 */
#pragma once

#include <QDialog>

// Pointers are enough for the declarations below, so these names stay forward declared; code that
// touches their members has to include the real headers itself.
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TCompetenceGenerale;
class TCompetencesProfesseurMatiere;
class TEleve;
class TMatiere;
class TProfesseur;
class TWizardPage;
class TWizardPages;

// "Gestionnaire de compétences": a teacher keeps his competences of a
// subject and gives the checked ones to DASPA pupils for the DASPA period
// placed at the school year and period.
class TFrmCompetencesProfesseurs : public QDialog
{
public:
    explicit TFrmCompetencesProfesseurs(QWidget *parent = nullptr);
    ~TFrmCompetencesProfesseurs() override;

    void Init(TMatiere *matiere, TMatiere *matiereSecondaire, TEleve *eleve, int periode, int annee,
              TProfesseur *professeur);

    void FormShow();
    void FillCompetences();
    void btnAjoutModifieClick();
    void btnSupprimeClick();
    void lstCompetenceMatiereClick(QTreeWidgetItem *item);
    void wmWizard1Finish();
    void rbEleveClick();
    void rbListeEleveClick();
    void rbListeClasseClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();

    // Unlike the private fields, these pointers have no initialiser: they hold no usable value
    // until the constructor assigns them.
    TWizardPages *wmWizard1;
    TWizardPage *wpGestion;
    TWizardPage *wpChoix;
    TWizardPage *wpAttribution;
    QLabel *lblNomMatiere;
    QTreeWidget *lstCompetenceMatiere;
    QPlainTextEdit *memCompetence;
    QPushButton *btnAjoutModifie;
    QPushButton *btnSupprime;
    QLabel *lblNomPeriode;
    QTreeWidget *lstChoixCompetence;
    QWidget *PanWarning;
    QRadioButton *rbEleve;
    QLabel *lblNomEleve;
    QRadioButton *rbListeEleve;
    QRadioButton *rbListeClasse;
    QTreeWidget *LstEleve;
    QTreeWidget *lstClasse;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TCompetencesProfesseurMatiere *Competences();
    void SelectionneCompetence(const TCompetenceGenerale *competence);
    void RetourAjout();
    void CocheTout(bool coche);

    TMatiere *m_matiere = nullptr;
    TMatiere *m_matiereSecondaire = nullptr;
    TEleve *m_eleve = nullptr;
    int m_periode = 0;
    int m_annee = 0;
    TProfesseur *m_professeur = nullptr;
    TCompetencesProfesseurMatiere *m_competences = nullptr; // the teacher's, not owned
    TCompetenceGenerale *m_editee = nullptr;
    bool m_montre = false;
};
