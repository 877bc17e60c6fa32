#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAttributionEtat;
class TClasse;
class TMatiereClasse;
class TProfesseur;

// The page "Attribution des professeurs aux classes" of the attribution
// wizard: the class subjects without a common teacher get their teachers, and
// each teacher its pupils of the course grid (or the subject is taught by a
// group of teachers). Everything stays in the wizard's own year until
// "Terminer" saves the grids' lists.
class TPageAttributionProfesseurs : public QWidget
{
    Q_OBJECT

public:
    TPageAttributionProfesseurs(TAttributionEtat &etat, QWidget *parent = nullptr);
    ~TPageAttributionProfesseurs() override;

    // Each time the page is shown: the teachers offered and the grid tree
    // rebuilt; `grilleChoisie` (the grid selected on the grid page, may be
    // null) is selected, expanded and brought into view.
    void Montre(TClasse *grilleChoisie = nullptr);
    // For "Terminer" when its box is checked: nothing when the page was never
    // shown, as the tree it works on was never built.
    void OptimiseProfesseurs();
    bool Montree() const { return m_montree; }

    // Node kinds (Qt::UserRole + 1 of a grid tree node); the node's object is
    // in Qt::UserRole.
    enum Niveau { NiveauGrille = 0, NiveauMatiere = 1, NiveauProfesseur = 2 };
    // The grid tree's node of an object, null when not shown.
    QTreeWidgetItem *NoeudDe(const void *objet) const;
    // The pupil tree's node of a pupil, null when not shown.
    QTreeWidgetItem *NoeudEleve(int eleveId) const;

    QLabel *lblRecherche;
    QTreeWidget *treeGrilleMatiere;
    QTabWidget *PageControl1;
    QWidget *tsProfMatiere;
    QWidget *tsProfEleves;
    QLabel *lblProfesseur;
    QComboBox *cmbProfesseur;
    QPushButton *BitBtn5;
    QPushButton *BitBtn1;
    QCheckBox *cbGroupEnseignants;
    QTreeWidget *tvClasse;

public Q_SLOTS:
    void wmInteriorWizardPage2Show();
    void treeGrilleMatiereClick();
    void BitBtn5Click();
    void BitBtn1Click();
    void tvClasseChecked(QTreeWidgetItem *noeud, int colonne);
    void cbGroupEnseignantsMouseUp();

private:
    void RemplitProfesseurs();
    void RemplitArbre();
    QTreeWidgetItem *AjouteNoeudProfesseur(QTreeWidgetItem *parent, TProfesseur *professeur);
    void MetImageGroupe(QTreeWidgetItem *noeud, const TMatiereClasse *mc);
    void RemplitEleves(TClasse *grille);
    void RafraichitEleves(TMatiereClasse *mc, TProfesseur *professeur);
    void CacheEleves();
    TMatiereClasse *MatiereSelectionnee() const;
    TClasse *GrilleSelectionnee() const;
    TProfesseur *ProfesseurChoisi() const;
    void ChoisitProfesseur(const TProfesseur *professeur);
    void CocheNoeudEleve(QTreeWidgetItem *noeud, bool coche);
    // The three checks of "Attribuer" and "Enlever", in order.
    bool Verifie(TMatiereClasse *&mc, TProfesseur *&professeur, TClasse *&grille);

    TAttributionEtat &m_etat;
    TClasse *m_grilleEleves = nullptr;
    TClasse *m_grilleChoisie = nullptr;
    bool m_rafraichit = false;
    bool m_montree = false;
};
