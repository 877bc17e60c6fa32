#pragma once

#include "internships/JuryExterieur.h"

#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCompositeReport;
class TEcole;
class TJury;
class TJuryClasse;
class TRapportListe;
class TWizardPage;
class TWizardPages;

// The trees and reports of one print of the juries' compositions, kept
// together since the reports read the trees.
struct TImpressionJurys
{
    std::vector<std::unique_ptr<QTreeWidget>> Arbres;
    std::vector<std::unique_ptr<TRapportListe>> Rapports;
    std::unique_ptr<TCompositeReport> Composite;
};

// "Gestionnaire des membres de jury": the register of outside jury members
// and each qualification grid's jury, written at each change; Finish only
// prints the compositions.
class TFrmJuryExterieur : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmJuryExterieur(QWidget *parent = nullptr);
    ~TFrmJuryExterieur() override;

    // Creates the window's own year object for the displayed year.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole.get(); }
    // The head's civility code of the main window (1 a man, 2 or 3 a woman).
    int CiviliteDirection = 0;

    void FormShow();
    void BitBtn2Click();
    void BitBtn1Click();
    void ListView1Click();
    void wpAttributionJuryGrilleShow();
    void TreeNT1Click();
    void BitBtn6Click(); // teacher
    void BitBtn5Click(); // outside member
    void cmbProfsChange();
    void cmbSousClasseChange();
    void lstJuryAffecteChange(QTreeWidgetItem *item);
    void cbApprobationClick();
    void dtDateApprobationChange();
    void cbImprimerDocumentOuiClick();
    void cbImprimerDocumentNonClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void lstClasseChange();
    void wmWizard1Finish();
    void wmWizard1Cancel();

    // The pages of the checked grids, prepared; null when none is checked.
    std::unique_ptr<TImpressionJurys> PrepareImpression();

    // The grid of the selected tree node; null when none.
    TGrille *GrilleSelectionnee() const;
    QString SousClasseChoisie() const;

    TWizardPages *wmWizard1;
    TWizardPage *wpJuryExterieur;
    TWizardPage *wpAttributionJuryGrille;
    TWizardPage *wpChoixImpression;
    TWizardPage *wpSelectionGrille;
    TWizardPage *wpSelectionPresident;
    TWizardPage *wpPageDeFin;

    QComboBox *cmbTitre;
    QLineEdit *edtNom;
    QLineEdit *edtPrenom;
    QLineEdit *edtAdresse;
    QLineEdit *edtCodePostal;
    QLineEdit *edtLocalite;
    QLineEdit *edtQualite;
    QLineEdit *edtPays;
    QPushButton *BitBtn2;
    QPushButton *BitBtn1;
    QTreeWidget *ListView1;

    QTreeWidget *TreeNT1;
    QTabWidget *pgMembres;
    QComboBox *cmbJury;
    QPushButton *BitBtn5;
    QComboBox *cmbProfs;
    QListWidget *ccbListeCours;
    QPushButton *btnCoursTout;
    QPushButton *btnCoursRien;
    QPushButton *BitBtn6;
    QLabel *lblJuryAffecte;
    QTreeWidget *lstJuryAffecte;
    QLabel *lblSousClasse;
    QComboBox *cmbSousClasse;
    QCheckBox *cbApprobation;
    QDateEdit *dtDateApprobation;

    QRadioButton *cbImprimerDocumentOui;
    QRadioButton *cbImprimerDocumentNon;
    QTreeWidget *lstClasse;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QCheckBox *cbDocumentDateAu;
    QDateEdit *dtDocument;
    QComboBox *cmbCivilitePresident;
    QLineEdit *edtNomPresident;
    QLineEdit *edtPrenomPresident;

protected:
    void showEvent(QShowEvent *event) override;
    // Enter in the teacher combo adds the teacher (cmbProfsKeyDown).
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void RafraichitJury();
    void AjouteLigneListe(TJuryClasse *ligne);
    void SelectionneMembre(TJury *membre);

    std::unique_ptr<TEcole> m_ecole;
    TJury *m_membre = nullptr; // being edited; null for a new one
    bool m_montre = false;
    bool m_remplit = false;
};

// Opens the window modally on its own copy of the displayed year.
void OuvreJuryExterieur(QWidget *parent, TEcole *ecole, int civiliteDirection = 0);
