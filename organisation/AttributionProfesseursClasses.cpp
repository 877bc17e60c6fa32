/*
 * Shares out the teachers of class subjects that have no common teacher, pupil by pupil.
 * MatiereClasseAProfesseurs decides which class subjects qualify; for one of them,
 * ElevesPourProfesseur combines the grid's pupils, the admission rule and the recorded ticks into
 * the state to display. AttribueProfesseur, EnleveProfesseur and CocheEleve then change the class
 * subject's own teacher list in memory. OptimiseProfesseurs does the reverse of sharing out: it
 * turns a lone teacher back into the common one.
 */
#include "organisation/AttributionProfesseursClasses.h"

#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AttributionEtat.h"

namespace {

// Class subjects of this category never get teachers of their own, with or without sub-courses.
constexpr int kProfsCategorieSansProfesseurs = 5;

// True for a religion, language or girls/boys sub-course, whose name means little without that of
// its parent course.
bool profsSousCoursNomme(const TMatiereClasse *mc)
{
    if (!mc->Parent || !mc->Parent->Matiere || !mc->Matiere)
        return false;
    const int c = mc->Matiere->TYPE_MATIERE;
    return c == kMatiereReligion || c == kMatiereLangue || c == kMatiereFillesGarcons;
}

int profsId(const TProfesseur *p)
{
    return p ? p->Id : -1;
}

} // namespace

// A common teacher rules out a list of teachers. Category 0 qualifies even with sub-courses; in
// the other categories a course split into sub-courses does not, and the teachers go to the
// sub-courses instead.
bool MatiereClasseAProfesseurs(const TMatieresClasse &liste, const TMatiereClasse *mc)
{
    if (!mc || !mc->Matiere || mc->Professeur)
        return false;
    const int categorie = mc->Matiere->TYPE_MATIERE;
    if (categorie == 0)
        return true;
    return categorie != kProfsCategorieSansProfesseurs && !liste.HasSousMatieres(mc);
}

QList<TMatiereClasse *> MatieresClasseAProfesseurs(TAttributionEtat &etat, TClasse *grille)
{
    QList<TMatiereClasse *> r;
    TMatieresClasse *liste = etat.MatieresClasse(grille);
    if (!liste)
        return r;
    for (int i = 0; i < liste->Count(); ++i)
        if (MatiereClasseAProfesseurs(*liste, liste->GetItem(i)))
            r << liste->GetItem(i);
    return r;
}

QString LibelleMatiereClasseAProfesseurs(const TMatiereClasse *mc)
{
    if (!mc || !mc->Matiere)
        return QString();
    if (profsSousCoursNomme(mc))
        return mc->Parent->Matiere->LIBELLE_OFFICIEL + QStringLiteral(" : ") + mc->Matiere->LIBELLE_OFFICIEL;
    return mc->Matiere->LIBELLE_OFFICIEL;
}

// Goes through the school's real classes, because pupils of one class may follow different grids.
// A class without a matching pupil is left out of the result.
QList<TClasseElevesGrille> ElevesDeLaGrille(TAttributionEtat &etat, const TClasse *grille)
{
    QList<TClasseElevesGrille> r;
    if (!etat.Ecole || !grille)
        return r;
    for (int c = 0; c < etat.Ecole->NbClasses(); ++c) {
        TClasse *classe = etat.Ecole->GetClasse(c);
        TClasseElevesGrille g{classe, {}};
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (!e || e->FlgSortie)
                continue;
            const tEtudeEleve etude = e->GetEtude();
            // Both codes must match, since the class code alone may be shared by several grids.
            if (etude.CLASSE_CODE == grille->ClasseCode && etude.GRILLE_CODE == grille->GrilleCode)
                g.eleves << e;
        }
        if (!g.eleves.isEmpty())
            r << g;
    }
    return r;
}

// Missing data on the subject's side admits the pupil: no class subject, no subject or no
// CODE_LIEN means no restriction.
bool EleveAdmisDansMatiere(const TMatiereClasse *mc, TEleve *eleve)
{
    if (!mc || !mc->Matiere || !eleve)
        return true;
    const QString lien = mc->Matiere->CODE_LIEN.trimmed();
    if (lien.isEmpty())
        return true;
    switch (mc->Matiere->TYPE_MATIERE) {
    case kMatiereFillesGarcons: {
        const QString sexe = eleve->GetInfo().SEXE_TYPE.trimmed();
        // Only the opposite sex is refused, so a pupil whose SEXE_TYPE is empty is admitted to
        // both the girls' and the boys' course.
        if (lien == QLatin1String("F"))
            return sexe != QLatin1String("M");
        if (lien == QLatin1String("M"))
            return sexe != QLatin1String("F");
        return true;
    }
    case kMatiereReligion:
        return eleve->GetEtude().CODE_RELIGION.trimmed() == lien;
    case kMatiereLangue: {
        // The language number is on the parent course, not on the sub-course: with 2 there,
        // CODE_LANGUE_2 is compared. Without a parent, or with another number, the code stays
        // empty and the pupil is refused, since `lien` is not empty here.
        const int n = mc->Parent && mc->Parent->Matiere ? mc->Parent->Matiere->TYPE_SOUSMATIERE : 0;
        const tEtudeEleve etude = eleve->GetEtude();
        const QString code = n == 1   ? etude.CODE_LANGUE
                             : n == 2 ? etude.CODE_LANGUE_2
                             : n == 3 ? etude.CODE_LANGUE_3
                                      : QString();
        return code.trimmed() == lien;
    }
    default:
        return true;
    }
}

// Each pupil's state is worked out first and the class's is derived from it. One inactive pupil
// makes the class inactive; the class is ticked when it has at least one active pupil and all its
// active pupils are ticked. With three pupils, one held by another teacher and two ticked here,
// the class is inactive but ticked.
QList<TClasseProfesseur> ElevesPourProfesseur(TAttributionEtat &etat, const TClasse *grille,
                                              TMatiereClasse *mc, const TProfesseur *professeur)
{
    QList<TClasseProfesseur> r;
    TMatiereClasseProf *entree =
        mc && professeur ? mc->GetProfesseurs()->FindByProfesseur(professeur->Id) : nullptr;
    for (const TClasseElevesGrille &g : ElevesDeLaGrille(etat, grille)) {
        TClasseProfesseur c{g.classe, true, true, {}};
        bool unActif = false;
        for (TEleve *e : g.eleves) {
            TEleveProfesseur ep{e, EleveAdmisDansMatiere(mc, e), false, false};
            if (entree && entree->GetEleves()->HasEleve(e->ELEVE_ID))
                ep.coche = true;
            // These two tests come last because they replace the whole state, including the
            // admission and the tick found above.
            if (mc && mc->IsEleveAutreProfesseur(e->ELEVE_ID, profsId(professeur)))
                ep = {e, false, true, true};
            if (mc && mc->FLG_GROUPE_ENSEIGNANT)
                ep = {e, false, true, true};
            if (!ep.actif)
                c.actif = false;
            else {
                unActif = true;
                if (!ep.coche)
                    c.coche = false;
            }
            c.eleves << ep;
        }
        // Without an active pupil nothing has cleared the initial tick, so it is removed here;
        // this is the case of every class when FLG_GROUPE_ENSEIGNANT is set.
        if (!unActif)
            c.coche = false;
        r << c;
    }
    return r;
}

void AttribueProfesseur(TMatiereClasse *mc, TProfesseur *professeur)
{
    if (mc && professeur)
        mc->AddProfesseur(professeur);
}

void EnleveProfesseur(TMatiereClasse *mc, const TProfesseur *professeur)
{
    if (!mc || !professeur)
        return;
    TMatiereClasseProfesseurs *liste = mc->GetProfesseurs();
    TMatiereClasseProf *entree = liste->FindByProfesseur(professeur->Id);
    if (!entree)
        return;
    // A stored entry goes to the list's deletions, whose save deletes its
    // pupil rows in the same transaction; a new one has no row to delete.
    const bool nouvelle = entree->Id == -1;
    // `nouvelle` is read beforehand, and the entry is freed only after the list has let go of it.
    // A stored entry must not be freed here, as the list still needs it for the save.
    DeleteEtGarde(*liste, entree, nullptr);
    if (nouvelle)
        delete entree;
}

// False means the tick could not apply: the class subject is taught as a group, or the teacher has
// not been attributed to it. True is also returned when the pupil was already in the requested
// state.
bool CocheEleve(TMatiereClasse *mc, const TProfesseur *professeur, int eleveId, bool coche)
{
    if (!mc || !professeur || mc->FLG_GROUPE_ENSEIGNANT)
        return false;
    TMatiereClasseProf *entree = mc->GetProfesseurs()->FindByProfesseur(professeur->Id);
    if (!entree)
        return false;
    TMatiereClasseProfEleves *eleves = entree->GetEleves();
    // Adding is guarded by HasEleve so that a repeated tick does not record the pupil twice.
    if (!coche)
        eleves->RemoveEleve(eleveId);
    else if (!eleves->HasEleve(eleveId))
        eleves->AddEleve(eleveId);
    return true;
}

void SetGroupeEnseignant(TMatieresClasse &liste, TMatiereClasse *mc, bool groupe)
{
    if (mc)
        liste.SetGroupeEnseignant(mc, groupe);
}

// A class subject with two teachers or more, or none, is left as it is. Those converted have a
// common teacher afterwards and no longer qualify, so a second run changes nothing more.
void OptimiseProfesseurs(TAttributionEtat &etat)
{
    for (TClasse *grille : etat.Grilles) {
        TMatieresClasse *liste = etat.MatieresClasseChargees(grille);
        if (!liste)
            continue;
        for (int i = liste->Count() - 1; i >= 0; --i) {
            TMatiereClasse *mc = liste->GetItem(i);
            if (!MatiereClasseAProfesseurs(*liste, mc))
                continue;
            TMatiereClasseProfesseurs *profs = mc->GetProfesseurs();
            if (profs->Count() != 1 || !profs->GetItem(0)->Professeur)
                continue;
            // Kept in a local variable because EnleveProfesseur may free the entry it is read
            // from. The pupils ticked for this teacher go with that entry.
            TProfesseur *seul = profs->GetItem(0)->Professeur;
            mc->Professeur = seul;
            liste->Add(mc);
            EnleveProfesseur(mc, seul);
        }
    }
}
