/*
 * Works out which subjects each teacher grades and which pupils he has in them, by walking the
 * year's grids and their class subjects. TProfsBulletin makes one entry per teacher and holds what
 * the entries share: a copy of each teacher list looked at, and the pupils of each grid. An entry
 * builds its subjects on first use, and ListeEleves walks the grids again for one of them. The
 * teachers must be registered before a list is looked at, because pupils are kept only for
 * registered teachers.
 */
#include "model/evaluation/Class_ProfsBulletin.h"

#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>
#include <QString>
#include <algorithm>
#include <utility>

namespace {

// The grids of the year in their order (a slot without grid is skipped).
template <class Visit> void PourChaqueGrilleProfs(TEcole &ecole, Visit visit)
{
    if (!ecole.Grilles)
        return;
    for (int g = 0; g < ecole.Grilles->Count(); ++g)
        if (TGrille *grille = ecole.Grilles->GetItem(g))
            if (TMatieresClasse *matieres = grille->GetMatieresClasse())
                visit(*grille, *matieres);
}

} // namespace

// ---------------------------------------------------------------- the teachers

TProfsBulletin::TProfsBulletin(TEcole *ecole, int professeurId) : Ecole(ecole)
{
    TProfesseurs *professeurs = ecole ? ecole->GetProfesseurs() : nullptr;
    // Without a school or its teachers no entry is made, so no entry ever works on a null Ecole.
    if (!professeurs)
        return;
    for (int i = 0; i < professeurs->Count(); ++i) {
        TProfesseur *professeur = professeurs->GetItem(i);
        if (professeurId > 0 && professeur->Id != professeurId)
            continue;
        m_entrees.push_back(std::make_unique<TProfBulletin>(this, professeur));
        // The plain pointer stays good when the vector grows: only the unique_ptr moves, not the
        // entry it owns.
        m_parProfesseur.insert(professeur->Id, m_entrees.back().get());
    }
}

TProfsBulletin::~TProfsBulletin() = default;

TProfBulletin *TProfsBulletin::FindByProfesseur(int professeurId) const
{
    return m_parProfesseur.value(professeurId, nullptr);
}

const TProfsBulletin::TListeVue &TProfsBulletin::Regarde(TMatiereClasse *matiereClasse)
{
    // A copy is reused only when both address and Id agree; otherwise it is rebuilt in the same
    // slot. The returned reference points into m_vues, and a later call may move its contents, so
    // callers finish with it before asking for the next class subject.
    const auto vu = m_vues.find(matiereClasse);
    if (vu != m_vues.end() && vu->MatiereClasseId == matiereClasse->Id)
        return *vu;
    TListeVue &vue = m_vues[matiereClasse];
    vue = TListeVue();
    vue.MatiereClasseId = matiereClasse->Id;
    // A main teacher is the only one who grades the subject: his list is
    // not read, only released.
    if (!matiereClasse->Professeur) {
        TMatiereClasseProfesseurs *liste = matiereClasse->GetProfesseurs();
        for (int i = 0; i < liste->Count(); ++i) {
            TMatiereClasseProf *entree = liste->GetItem(i);
            const TProfesseur *professeur = entree->Professeur;
            vue.Professeurs << professeur;
            // Read with the teachers: the list is not loaded a second time
            // when the pupils are asked for.
            if (professeur && m_parProfesseur.contains(professeur->Id)) {
                TMatiereClasseProfEleves *eleves = entree->GetEleves();
                QList<int> &ids = vue.Eleves[professeur];
                for (int e = 0; e < eleves->Count(); ++e)
                    ids << eleves->GetItem(e)->ELEVE_ID;
            }
        }
    }
    // Done after the copy: the list's own objects may not be used from here on, which is why the
    // copy holds pupil ids and not the list's pupil entries.
    matiereClasse->ReleaseProfesseurs();
    return vue;
}

const QList<TProfsBulletin::TEleveNomme> &TProfsBulletin::ElevesGrille(const TGrille *grille)
{
    // The pupils are grouped on the first request and not regrouped: a pupil who changes grid
    // afterwards stays under the old one. The departure flag is not looked at here, so ListeEleves
    // tests it at each listing.
    if (!m_elevesGrilles) {
        m_elevesGrilles = std::make_unique<QHash<const TGrille *, QList<TEleveNomme>>>();
        for (int c = 0; c < Ecole->NbClasses(); ++c) {
            const TClasse *classe = Ecole->GetClasse(c);
            for (int s = 0; s < classe->NbEleves(); ++s) {
                TEleve *eleve = classe->GetEleve(s);
                (*m_elevesGrilles)[eleve->GetGrille()].append({eleve, eleve->GetNomPrenom()});
            }
        }
    }
    // Lets a grid without pupils return a reference too, without inserting an empty entry in the
    // hash.
    static const QList<TEleveNomme> aucun;
    const auto it = m_elevesGrilles->constFind(grille);
    return it == m_elevesGrilles->constEnd() ? aucun : *it;
}

// ---------------------------------------------------------------- one teacher

TProfBulletin::TProfBulletin(TProfsBulletin *owner, TProfesseur *professeur)
    : Owner(owner), Professeur(professeur)
{
}

TProfBulletin::~TProfBulletin() = default;

int TProfBulletin::GetNbMatieres()
{
    ConstruitMatieres();
    return static_cast<int>(m_matieres.size());
}

TMatiere *TProfBulletin::GetMatiere(int index)
{
    ConstruitMatieres();
    // The index must lie between 0 and GetNbMatieres() - 1. A composed subject returned here lives
    // only until ReleaseMatieres.
    return m_matieres.at(index);
}

void TProfBulletin::ReleaseMatieres()
{
    // m_matieres points to objects owned by m_composees, so both are emptied together, and the
    // flag is lowered to have the next request rebuild them.
    m_matieres.clear();
    m_composees.clear();
    m_construit = false;
}

void TProfBulletin::ConstruitMatieres()
{
    if (m_construit)
        return;
    m_construit = true;
    PourChaqueGrilleProfs(*Owner->Ecole, [this](TGrille &, TMatieresClasse &matieres) {
        for (int i = 0; i < matieres.Count(); ++i) {
            TMatiereClasse *mc = matieres.GetItem(i);
            const TProfsBulletin::TListeVue &vue = Owner->Regarde(mc);
            // A main teacher excludes the others: the list is consulted only when there is none.
            const bool note =
                mc->Professeur ? mc->Professeur == Professeur : vue.Professeurs.contains(Professeur);
            if (!note || !mc->Matiere)
                continue;
            // The same catalogue subject comes back in many grids; comparing addresses keeps it
            // once.
            if (!mc->Parent) {
                if (!m_matieres.contains(mc->Matiere))
                    m_matieres << mc->Matiere;
                continue;
            }
            const TMatiere *parente = mc->Parent->Matiere;
            if (!parente)
                continue;
            const QString libelle =
                parente->LIBELLE_OFFICIEL + QStringLiteral(" : ") + mc->Matiere->LIBELLE_OFFICIEL;
            // Composed subjects are new objects at each build, so they are compared by label.
            // "Langues : Anglais" met in three grids gives one entry, with the parent and
            // sub-subject of the first.
            if (std::any_of(m_matieres.cbegin(), m_matieres.cend(),
                            [&libelle](const TMatiere *m) { return m->LIBELLE_OFFICIEL == libelle; }))
                continue;
            auto composee = std::make_unique<TMatiere>();
            composee->LIBELLE_OFFICIEL = libelle;
            composee->TYPE_MATIERE = parente->TYPE_MATIERE;
            composee->TYPE_SOUSMATIERE = parente->TYPE_SOUSMATIERE;
            composee->MatiereEnfant = mc->Matiere;
            composee->MatiereParent = mc->Parent->Matiere;
            // The address is taken before the move below, which passes on ownership without moving
            // the object.
            m_matieres << composee.get();
            m_composees.push_back(std::move(composee));
        }
    });
}

void TProfBulletin::ListeEleves(TEleveLines &liste, const TMatiere *entree, const TMatiere *sousMatiere)
{
    liste.clear();
    if (!entree)
        return;
    TEcole &ecole = *Owner->Ecole;
    const TMatiere *matiere = sousMatiere ? sousMatiere : entree;
    const TMatiere *parente = entree->MatiereParent;
    // Stays 0 for a plain entry, and also when the parent has no sub-subject type; the matching
    // then takes the later rules of the function below.
    const int sousType = sousMatiere ? entree->TYPE_SOUSMATIERE : 0;
    // Three rules, tried in order. With a sub-subject type, the same sub-subject under a parent of
    // that type matches. For a girls/boys subject with a parent, an equal label is enough,
    // provided the parent is the same. Otherwise the class subject must carry the very same
    // subject object.
    const auto correspond = [&](const TMatiereClasse &mc) -> bool {
        if (sousType != 0)
            return mc.Matiere == matiere && mc.Parent && mc.Parent->Matiere &&
                   mc.Parent->Matiere->TYPE_SOUSMATIERE == sousType;
        if (matiere->TYPE_MATIERE == kMatiereFillesGarcons && parente && mc.Parent && mc.Matiere &&
            mc.Matiere->LIBELLE_OFFICIEL == matiere->LIBELLE_OFFICIEL)
            return mc.Parent->Matiere == parente;
        return mc.Matiere == matiere;
    };

    // Shared by both stages below, so a pupil found in the teacher's own lists is not added again
    // through a grid.
    QSet<const TEleve *> listes;
    // Grids where the teacher is the main teacher, then those he teaches in
    // groups, each once: every pupil of them is his. One pass finds both and
    // his own pupils, each teacher list looked at once.
    QList<TGrille *> grilles;
    QList<TGrille *> grillesGroupes;
    PourChaqueGrilleProfs(ecole, [&](TGrille &grille, TMatieresClasse &matieres) {
        for (int i = 0; i < matieres.Count(); ++i) {
            TMatiereClasse *mc = matieres.GetItem(i);
            if (mc->Professeur) {
                // The order of the tests matters: with a sub-subject type, correspond has already
                // established that mc->Parent and its subject exist, so the Id of the parent can
                // be read.
                if (mc->Professeur == Professeur && correspond(*mc) &&
                    (sousType == 0 || (parente && mc->Parent->Matiere->Id == parente->Id)) &&
                    !grilles.contains(&grille))
                    grilles << &grille;
                continue;
            }
            // A class subject with sub-subjects is passed over in favour of those sub-subjects.
            // These tests come before Regarde, which may have to load a list.
            if (matieres.HasSousMatieres(mc) || !correspond(*mc))
                continue;
            const TProfsBulletin::TListeVue &vue = Owner->Regarde(mc);
            if (!vue.Professeurs.contains(Professeur))
                continue;
            // His own pupils, as long as they are still in this grid.
            for (int id : vue.Eleves.value(Professeur)) {
                // The ids come from stored lists and may name a pupil the year does not have,
                // hence the null test. Class and grid codes are both compared, as a grid is
                // identified by the pair.
                TEleve *eleve = ecole.GetEleveById(id);
                if (eleve && !eleve->FlgSortie && !listes.contains(eleve) &&
                    eleve->GRILLE_CODE == grille.GrilleCode && eleve->CLASSE_CODE == grille.ClasseCode) {
                    listes.insert(eleve);
                    liste.append({eleve->GetNomPrenom(), eleve});
                }
            }
            if (mc->FLG_GROUPE_ENSEIGNANT && !grillesGroupes.contains(&grille))
                grillesGroupes << &grille;
        }
    });
    // Appended after the walk, so the grids of the main teacher keep the first places whatever the
    // order in which they were met.
    for (TGrille *grille : std::as_const(grillesGroupes))
        if (!grilles.contains(grille))
            grilles << grille;

    for (TGrille *grille : std::as_const(grilles))
        for (const TProfsBulletin::TEleveNomme &e : Owner->ElevesGrille(grille)) {
            if (e.Eleve->FlgSortie || listes.contains(e.Eleve))
                continue;
            // The filter applies to whole grids only; pupils from the teacher's own lists were
            // named there one by one and are not filtered.
            if (sousMatiere && !SuitSousMatiere(*e.Eleve, *sousMatiere, entree->TYPE_SOUSMATIERE))
                continue;
            listes.insert(e.Eleve);
            liste.append({e.Nom, e.Eleve});
        }
}
