/*
 * Opens and closes the private school year that the wizard's pages edit, and finds a course grid's
 * class-subject list inside it. Ouvre fills the subject, teacher and staff pointers and the grid
 * list from EcolePropre, so they are valid only until Ferme. A lookup goes from the class to its
 * TGrille by class code and grid code, then either loads the list or only looks in the cache.
 */
#include "organisation/AttributionEtat.h"

#include "core/base/TextRoutines.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"

TAttributionEtat::TAttributionEtat() = default;

TAttributionEtat::~TAttributionEtat() = default;

void TAttributionEtat::Ouvre(TEcole *ecole, bool fondamental, bool pseudoVisible)
{
    // Closing first means that a null ecole leaves the state empty, with no pointer into the
    // former year.
    Ferme();
    Ecole = ecole;
    Fondamental = fondamental;
    PseudoVisible = pseudoVisible;
    if (!ecole)
        return;
    EcolePropre = std::make_unique<TEcole>(QStringLiteral("0"), ecole->AnneeScolaire, ecole->CodeImplantationFiltre,
                                           true, TDateTime(), ecole->ListeImplantations, ecole->AnneePassee);
    Matieres = EcolePropre->GetMatieres();
    Professeurs = EcolePropre->GetProfesseurs();
    Personnels = EcolePropre->GetPersonnels();
    for (int i = 0; i < EcolePropre->NbClasses(); ++i) {
        TClasse *c = EcolePropre->GetClasse(i);
        if (c->NbElevesPresents > 0 && !IsBlank(c->GrilleCode) && c->IsFondamental() == fondamental)
            Grilles << c;
    }
}

void TAttributionEtat::Ferme()
{
    Grilles.clear();
    MatieresChoisies.clear();
    Matieres = nullptr;
    Professeurs = nullptr;
    Personnels = nullptr;
    EcolePropre.reset();
}

TGrille *TAttributionEtat::Grille(const TClasse *grille) const
{
    if (!grille || !EcolePropre || !EcolePropre->Grilles)
        return nullptr;
    return EcolePropre->Grilles->GetGrille(grille->ClasseCode, grille->GrilleCode);
}

TMatieresClasse *TAttributionEtat::MatieresClasse(const TClasse *grille) const
{
    TGrille *g = Grille(grille);
    return g ? g->GetMatieresClasse() : nullptr;
}

TMatieresClasse *TAttributionEtat::MatieresClasseChargees(const TClasse *grille) const
{
    TGrille *g = Grille(grille);
    // Looks straight into the cache slot instead of calling GetMatieresClasse, so that asking
    // never loads the list.
    return g ? g->Cache.Slot(TCacheGrille::MatieresClasse).Get<TMatieresClasse>() : nullptr;
}
