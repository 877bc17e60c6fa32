#pragma once

#include <QList>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class TAttributionEtat;
class TMatiere;
class TStringGrid;

// The page "Création des matières" of the attribution wizard: the school's
// subjects by tab, their detail and actions, the import and the primary
// school's initialisation. Changes stay in the wizard's own year.
class TPageMatieres : public QWidget
{
    Q_OBJECT

public:
    TPageMatieres(TAttributionEtat &etat, QWidget *parent = nullptr);
    ~TPageMatieres() override;

    // At the wizard's opening: the lists, the choice lists and the buttons
    // offered.
    void Remplit();
    // Entering the grid attribution page puts the general tab back.
    void AfficheOngletGeneral();
    // "Ajout"'s path for the other pages: added to the list and as a row,
    // sorted and selected. Raises EMatiereExist on a duplicate name (the
    // subject is then still the caller's).
    TMatiere *AjouteMatiere(TMatiere *matiere);

    // The subject of a row of the list (null for the empty row).
    TMatiere *MatiereLigne(int row) const;

    TStringGrid *grdMatieres;
    QTabBar *TabSet1;
    QLabel *lblLibelleOfficiel;
    QLineEdit *edtLibelleOfficiel;
    QLabel *lblCodeOfficiel;
    QLineEdit *edtCodeOfficiel;
    QLabel *lblCategorieMatiere;
    QComboBox *cmbCategorieMatiere;
    QLabel *lblSousCategorieMatiere;
    QComboBox *cmbSousCategorieMatiere;
    QLabel *lblCodeLien;
    QLineEdit *edtCodeLien;
    QCheckBox *cbEvalProgressive;
    QPushButton *btnAjoutMatiere;
    QPushButton *btnModifieMatiere;
    QPushButton *btnEffaceMatiere;
    QPushButton *btnImportMatiere;
    QPushButton *btnCreerMatiereFondamental;

public Q_SLOTS:
    void grdMatieresClick();
    void grdMatieresChangeCellAttributes(int row);
    void TabSet1Click();
    void TabSet1DrawTab();
    void cmbCategorieMatiereChange();
    void btnAjoutMatiereClick();
    void btnModifieMatiereClick();
    void btnEffaceMatiereClick();
    void btnImportMatiereClick();
    void btnCreerMatiereFondamentalClick();

private:
    void RemplitListe();
    void AfficheLignes();
    void SelectionneLigne(const TMatiere *matiere);
    void EffaceDetail();
    void AfficheDetail(const TMatiere &matiere);
    void LitDetail(TMatiere &matiere) const;
    TMatiere *MatiereSelectionnee() const;

    TAttributionEtat &m_etat;
    // The subjects of the rows, in row order (none: one empty row).
    QList<TMatiere *> m_lignes;
    // Deleted subjects that never had a row: dropped sub-courses point to them.
    std::vector<std::unique_ptr<TMatiere>> m_supprimees;
};
