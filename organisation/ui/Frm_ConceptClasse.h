#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TEtudesProchaineAnnee;
class TRapportListe;

// The design of next year's classes: the secretariat types each current
// pupil's next-year class code, grid and options; every accepted grid or
// option is written at once as the pupil's next-year study row. Docked by
// the main window, which hands it the current school year.
class TFrmConceptionClasse : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmConceptionClasse(QWidget *parent = nullptr);
    ~TFrmConceptionClasse() override;

    // The current school year (not owned); next year is ANNEE + 1.
    void SetEcole(TEcole *ecole);
    // Makes the next-year objects and fills the three tabs.
    void FormShow();
    void FormClose();

    // The typed text of a cell of the current year's tree: refused (message
    // shown, cell and database unchanged) or applied; an accepted grid or
    // option writes the pupil's next-year row. True when accepted.
    bool TreeGrilleValidateEditText(QTreeWidgetItem *ligne, int colonne, const QString &texte);
    // A grid of the right-hand list for the selected pupil: class code and
    // grid taken, row written, next pupil selected.
    void TreeGrilleDblClick(QTreeWidgetItem *grille);

    // The forecast list of the first tab's selected group (0: counts, 1:
    // pupils by criterion); null, with the message shown, without a group.
    std::unique_ptr<TRapportListe> PrepareRapport(int index);

    QString ClasseChoisie() const { return m_classeChoisie; }
    TEcole *EcoleSauvegarde() const { return m_ecoleSauvegarde.get(); }

    QLabel *lblTitre;
    QTabWidget *pgConception;
    QWidget *tsProchaineAnnee;
    QWidget *tsAnneeEnCours;
    QWidget *tsTriGrilles;
    QTreeWidget *TreeNewClasse; // next year's groups
    QTreeWidget *TreeGrille;    // this year's classes and their pupils
    QTreeWidget *lvGrilles;     // the grids of the chosen class code
    QTreeWidget *TreeTriGrilles;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The trees are built at showing; a node's rows are read when it is
    // first expanded (each filler does nothing the second time).
    void RemplitProchaineAnnee();
    void RemplitGroupe(QTreeWidgetItem *groupe);
    void RemplitAnneeEnCours();
    void RemplitClasseEnCours(QTreeWidgetItem *classe);
    void RemplitLigneEleve(QTreeWidgetItem *ligne, TEleve *eleve);
    void RemplitTriGrilles();
    void RemplitNiveau(QTreeWidgetItem *niveau);
    void RemplitGrilles(const QString &classeCode);
    void ReconstruitAffichage();
    // Writes the row's cells, `colonne` taking `texte`; false when the
    // write was refused or failed (shown).
    bool EcritLigne(QTreeWidgetItem *ligne, int colonne, const QString &texte);
    void OffreImpression();
    void Imprime(int index);

    TEcole *m_ecole = nullptr;
    int m_anneeProchaine = 0;
    std::unique_ptr<TEcole> m_ecoleSauvegarde;
    std::unique_ptr<TEcole> m_ecoleAffichage;
    std::unique_ptr<TEcole> m_ecoleParGrille;
    std::unique_ptr<TEtudesProchaineAnnee> m_etudes;
    QStringList m_codesClasses;
    QStringList m_grilles;       // GRILLE_CODE of the chosen class code
    QStringList m_descriptifs;   // their DESCRIPTIF
    QString m_classeChoisie;
    QTreeWidget *m_listeRapport;   // the printed list's rows and columns
    QTreeWidget *m_donneesRapport; // the report builder's data tree
};

// "Conception des classes" and "Statistiques de la conception des classes"
// of the "Etablissement" tab.
void RegisterConceptionClasseCommands();
