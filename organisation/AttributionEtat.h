#pragma once

#include <QList>
#include <memory>

class TClasse;
class TEcole;
class TGrille;
class TMatieres;
class TMatiereClasse;
class TMatieresClasse;
class TPersonnels;
class TProfesseurs;

// What the pages of the subject attribution wizard share: the main window's
// year, the wizard's own copy of that year grouped by course grid (whose
// subjects, teachers, staff and class-subject lists are edited in memory and
// saved together at the end), the mode and the course grids shown.
class TAttributionEtat
{
public:
    TAttributionEtat();
    ~TAttributionEtat();
    TAttributionEtat(const TAttributionEtat &) = delete;
    TAttributionEtat &operator=(const TAttributionEtat &) = delete;

    // Creates the own year (grid grouping, every level, the main year's
    // sites) and takes its lists; the course grids are those of the mode with
    // present pupils and a grid code, in load order.
    void Ouvre(TEcole *ecole, bool fondamental, bool pseudoVisible);
    // Frees the own year with every change it holds.
    void Ferme();

    TEcole *Ecole = nullptr; // the main window's, not owned
    std::unique_ptr<TEcole> EcolePropre;
    TMatieres *Matieres = nullptr;     // of EcolePropre
    TProfesseurs *Professeurs = nullptr;
    TPersonnels *Personnels = nullptr;
    bool Fondamental = false;
    // The group "Lumeval" with the teacher's pseudo is shown.
    bool PseudoVisible = false;
    // One class of EcolePropre per course grid.
    QList<TClasse *> Grilles;
    // Class subjects whose subject was chosen or changed in the grid
    // attribution page: their report-card lines and platform grades follow.
    QList<TMatiereClasse *> MatieresChoisies;

    TGrille *Grille(const TClasse *grille) const;
    // The grid's class subjects, read on first ask.
    TMatieresClasse *MatieresClasse(const TClasse *grille) const;
    // Null while nobody asked for them (nothing to save or check then).
    TMatieresClasse *MatieresClasseChargees(const TClasse *grille) const;
};
