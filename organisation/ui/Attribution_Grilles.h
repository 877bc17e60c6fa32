#pragma once

#include "organisation/AttributionGrilles.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QMenu;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class TAttributionEtat;
class TClasse;
class TMatiere;
class TMatiereClasse;
class TProfesseur;

// The page "Attribution des matières aux grilles de cours" of the attribution
// wizard: the course grids, the attribution grid of the selected one and its
// actions. It only draws and routes: every rule lives in
// organisation/AttributionGrilles.h, and nothing is written before "Terminer".
class TPageAttributionGrilles : public QWidget
{
    Q_OBJECT

public:
    // `captionRecopie` is the wizard's "Recopier grille " caption with its two
    // years.
    TPageAttributionGrilles(TAttributionEtat &etat, const QString &captionRecopie,
                            QWidget *parent = nullptr);
    ~TPageAttributionGrilles() override;

    // At the wizard's opening (after TAttributionEtat::Ouvre): the tree of
    // grids and the drop-downs.
    void Remplit();
    // When the page becomes active: the drop-downs again, then the selected
    // grid reloaded (the first one when none is).
    void Montre();
    // Selects a course grid (the teachers-per-class page's selection).
    void SelectionneGrille(const TClasse *grille);
    TClasse *GrilleCourante() const { return m_grille; }
    // The class subject drawn on a row of the attribution grid (null on the
    // title row and on empty rows).
    TMatiereClasse *MatiereClasseLigne(int row) const;

    // A new subject or teacher typed in the grid joins the subjects or
    // teachers page this way (its list when unset); a duplicate raises there.
    std::function<TMatiere *(TMatiere *)> AjouteMatiere;
    std::function<TProfesseur *(TProfesseur *)> AjouteProfesseur;

    QTreeWidget *TreeView1;
    QTableWidget *grdAttribution;
    QGroupBox *pnlActions;
    QPushButton *PNGButton1; // "Remonter la matière "
    QPushButton *PNGButton2; // "Descendre la matière"
    QPushButton *PNGButton3; // "Cours philosophiques"
    QPushButton *PNGButton4; // "Cours filles/garçons   "
    QPushButton *PNGButton5; // "Cours de langues       "
    QPushButton *PNGButton6; // "Désatribuer matière"
    QPushButton *PNGButton7; // "Désatribuer profess."
    QPushButton *btnRecopieGrilleAnneePrec;
    QPushButton *btnRecopieGrillePrecedente;
    QMenu *popAttribution;
    QMenu *popRecopie;

public Q_SLOTS:
    void wpAttributionShow();
    void TreeView1Change();
    void grdAttributionCellEdited(int row, int col, const QString &texte);
    void grdAttributionMouseDown(int row, int col);
    void popAttributionPopup();
    void Remonterlamatire1Click();
    void Descendrelamatire1Click();
    void mnuRecopierlagrilleprcdenteClick();
    void popRemoveMatiereClick();
    void Enleverleprofesseur1Click();
    void CreerCoursReligionClick();
    void Crerlescoursdelangue1Click();
    void CrerlescoursFillesGarons1Click();
    void mnuSansProfClick();
    void mnuAvecProfClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RemplitListes();
    void ChargeGrille();
    void EcritLigne(int row, TMatiereClasse *mc);
    void Selectionne(const TMatiereClasse *mc);
    TMatiereClasse *MatiereClasseSelectionnee() const;
    void CopieAnnee(bool avecProfesseurs);
    bool GrilleVide() const;
    TMatiere *NouvelleMatiere(const QString &texte);
    TProfesseur *NouveauProfesseur(const QString &texte);

    TAttributionEtat &m_etat;
    TReglagesAttribution m_reglages;
    QList<TColonneAttribution> m_colonnes;
    TClasse *m_grille = nullptr;
    // Row r (r >= 1) draws m_lignes[r - 1]; null for an empty row.
    QList<TMatiereClasse *> m_lignes;
    // Class subjects of typed rows that have no subject yet (not in a list).
    std::vector<std::unique_ptr<TMatiereClasse>> m_enAttente;
    QStringList m_matieres;
    QStringList m_professeurs;
    bool m_remplit = false;

    friend class TPageGrillesDelegue;
};
