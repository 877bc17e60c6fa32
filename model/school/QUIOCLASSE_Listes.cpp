/*
 * Answers lookups and fills lists from the classes, pupils and grids already held by the year.
 * Pupil searches walk m_classes in order, so the order of the classes and of the pupils within
 * them decides numbering and which match is met first. Two sorted pupil lists are built on first
 * request and kept in members, so later calls get the same object back. Subject queries share one
 * visitor over the grids of a class code; the pupils of a subject are gathered through it, then
 * narrowed by religion, language or sex. Some fillers clear the caller's list first and others
 * append to it, so check which before reusing a list.
 */
#include "model/school/QUIOCLASSE.h"

#include "core/base/TextRoutines.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>
#include <functional>

// The lists that windows take from the loaded year: nothing here reads the
// database but the pupils' study rows, on their first use.

void TListeEleves::Sort()
{
    SortLines(Lignes);
}

// ---------------------------------------------------------------- pupils

TEleve *TEcole::GetEleveByNum(int n) const
{
    // Numbers start at 1 and run on from one class to the next.
    if (n < 1)
        return nullptr;
    for (const auto &classe : m_classes) {
        if (n <= classe->NbEleves())
            return classe->GetEleve(n - 1);
        // Turns n into a number within the classes that remain. With classes of 20 and 15 pupils,
        // n = 23 becomes 3 and gives index 2 of the second class; n = 36 ends as 1 with no class
        // left and gives null.
        n -= classe->NbEleves();
    }
    return nullptr;
}

TEleve *TEcole::GetEleveActifByNum(int n) const
{
    if (n < 1)
        return nullptr;
    for (const auto &classe : m_classes)
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            // The order of the two tests matters: n goes down only for a pupil without FlgSortie,
            // so flagged pupils take no number. With the first pupil flagged, n = 1 gives the
            // second.
            if (!e->FlgSortie && --n == 0)
                return e;
        }
    return nullptr;
}

QString TEcole::GetCleClasseEleve(int eleveId) const
{
    const TEleve *e = GetEleveById(eleveId);
    // An unknown pupil and a pupil without a class both give an empty key, so the caller can't
    // tell them apart.
    return e && e->Classe ? e->Classe->CleClasse : QString();
}

TEleve *TEcole::GetEleveHomonyme(const QString &nom, const QString &prenom, const TEleve *sauf) const
{
    // Two empty names would match any pupil whose names are blank. When just one is empty the
    // search goes on, and that name must then be empty in the pupil too.
    if (nom.isEmpty() && prenom.isEmpty())
        return nullptr;
    const QString nomMajuscule = nom.toUpper();
    const QString prenomMajuscule = prenom.toUpper();
    TEleve *trouve = nullptr;
    for (const auto &classe : m_classes)
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            // Compared by id rather than by pointer, so another object for the same pupil is
            // skipped as well.
            if (sauf && e->ELEVE_ID == sauf->ELEVE_ID)
                continue;
            // Case is ignored for the first name but accents still count: "rené" finds "René", not
            // "Rene".
            if (e->GetNomMajuscule() == nomMajuscule && e->PRENOM.toUpper() == prenomMajuscule) {
                trouve = e;
                // Leaves the loop over the pupils, not the one over the classes, so the result is
                // the first match of the last class that has one.
                break; // the class's first; a later class may hold another
            }
        }
    return trouve;
}

namespace {

// Whether `texte` begins with `debut`, each character compared without its
// accent and in upper case. Small letters first: RemoveAccents keeps the
// capital "Ç" of an upper-case name ("FRANÇOIS").
bool CommencePar(const QString &texte, const QString &debut)
{
    // A text shorter than the prefix can't match. An empty prefix passes here and compares equal
    // below, which lets a search leave one of its two criteria blank.
    if (texte.size() < debut.size())
        return false;
    // Cuts the text to the length of the prefix before folding, so "Éloïse" searched with "elo"
    // compares "ELO" with "ELO".
    const QString a = RemoveAccents(texte.left(debut.size()).toLower()).toUpper();
    const QString b = RemoveAccents(debut.toLower()).toUpper();
    return a == b;
}

} // namespace

void TEcole::RechercheEleves(const QString &debutNom, const QString &debutPrenom, bool avecSortis,
                             std::array<std::int32_t, 101> &resultat) const
{
    // Slot 0 holds the number of matches and the ids follow from slot 1. It is set before the
    // early return so that an empty search reads as no match; slots past the count keep what the
    // caller had in them.
    resultat[0] = 0;
    if (debutNom.isEmpty() && debutPrenom.isEmpty())
        return;
    int compte = 0;
    for (const auto &classe : m_classes)
        for (int s = 0; s < classe->NbEleves(); ++s) {
            const TEleve *e = classe->GetEleve(s);
            if (!CommencePar(e->GetNomMajuscule(), debutNom) || !CommencePar(e->PRENOM, debutPrenom))
                continue;
            if (e->FlgSortie && !avecSortis)
                continue;
            // The array has room for 100 ids. The 101st match replaces the count with 999999 and
            // stops the search, the 100 ids already found staying in slots 1 to 100.
            if (compte == 100) {
                resultat[0] = 999999;
                return;
            }
            resultat[++compte] = e->ELEVE_ID;
            resultat[0] = compte;
        }
}

bool TEcole::IsEducateur(const QString &userCode) const
{
    // Without this test an empty code would equal the empty educator of a class that has none.
    if (userCode.isEmpty())
        return false;
    return std::any_of(m_classes.begin(), m_classes.end(),
                       [&userCode](const auto &classe) { return classe->GetEducateur() == userCode; });
}

namespace {

void AjouteEleve(TListeEleves &liste, TEleve *e)
{
    // The label is also what the line is sorted by: upper-case surname, a space, then the first
    // name.
    liste.Lignes.append({e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM, e});
}

} // namespace

// Builds the groups once, by level from 1 to 10 and then in class order within a level. A class
// whose Niveau lies outside that range goes into no group.
TGroupementEleves *TEcole::GetGroupementEleves()
{
    if (GroupementEleves)
        return GroupementEleves.get();
    // Built in a local and moved to the member at the end, so an exception on the way leaves the
    // member null and the next call starts again.
    auto groupement = std::make_unique<TGroupementEleves>();
    TListeEleves *courante = nullptr;
    int niveauCourant = 0;
    for (int niveau = 1; niveau <= 10; ++niveau)
        for (const auto &classe : m_classes) {
            if (classe->Niveau != niveau)
                continue;
            // A class is compared with the group just before it, not with earlier ones. At one
            // level, sites A, A, B, A make three groups, the last A apart from the first; each
            // group takes its label from the class that opens it.
            if (!courante || niveauCourant != niveau ||
                courante->CodeImplantation != classe->CodeImplantation) {
                auto liste = std::make_unique<TListeEleves>();
                liste->CodeImplantation = classe->CodeImplantation;
                // The plain pointer stays good after the move below, since moving the unique_ptr
                // doesn't move the list it owns.
                courante = liste.get();
                niveauCourant = niveau;
                groupement->Groupes.push_back({classe->GetLibelleAnneeEtude(), std::move(liste)});
            }
            for (int s = 0; s < classe->NbEleves(); ++s)
                AjouteEleve(*courante, classe->GetEleve(s));
            // Sorted after each class added, because the next class may open a new group and leave
            // this one finished.
            courante->Sort();
        }
    GroupementEleves = std::move(groupement);
    return GroupementEleves.get();
}

TListeEleves *TEcole::GetListeEleves()
{
    // Kept after the first call like the groups above: pupils added later don't appear while the
    // member holds this list.
    if (ListeEleves)
        return ListeEleves.get();
    auto liste = std::make_unique<TListeEleves>();
    PourChaqueEleve([&liste](TEleve &e) { AjouteEleve(*liste, &e); });
    liste->Sort();
    ListeEleves = std::move(liste);
    return ListeEleves.get();
}

// ---------------------------------------------------------------- codes and sites

namespace {

void AjouteDistinct(QStringList &liste, const QString &texte)
{
    // Exact, case-sensitive comparison; the values stay in the order in which they were first met.
    if (!liste.contains(texte))
        liste.append(texte);
}

} // namespace

void TEcole::GetListeCodesClasses(QStringList &liste) const
{
    liste.clear();
    for (const auto &classe : m_classes)
        AjouteDistinct(liste, classe->ClasseCode);
}

void TEcole::GetListeCodesClassesSecondaire(QStringList &liste) const
{
    liste.clear();
    for (const auto &classe : m_classes)
        if (!classe->IsFondamental())
            AjouteDistinct(liste, classe->ClasseCode);
}

void TEcole::GetListeCodesClassesImplantation(QStringList &liste, const QString &codeImplantation) const
{
    liste.clear();
    for (const auto &classe : m_classes)
        if (classe->CodeImplantation == codeImplantation)
            AjouteDistinct(liste, classe->ClasseCode);
}

void TEcole::GetListeImplantations(TImplantationLines &liste) const
{
    liste.clear();
    for (int i = 0; i < Implantations->Count(); ++i) {
        TImplantation *site = Implantations->GetItem(i);
        liste.append({site->LIBELLE_COURT, site});
    }
}

void TEcole::GetListeImplantationsActives(TImplantationLines &liste) const
{
    liste.clear();
    for (int i = 0; i < Implantations->Count(); ++i) {
        TImplantation *site = Implantations->GetItem(i);
        // Obsolete sites are left out here, whereas GetListeImplantations keeps them.
        if (!site->OBSOLETE)
            liste.append({site->LIBELLE_COURT, site});
    }
}

void TEcole::GetListeImplantationsEleves(QStringList &liste) const
{
    liste.clear();
    PourChaqueEleve([&liste](TEleve &e) {
        // The flag is tested first, so the study row isn't asked for when the pupil is flagged.
        if (!e.FlgSortie)
            AjouteDistinct(liste, e.GetEtude().CODE_IMPLANTATION);
    });
}

void TEcole::GetListeGrillesEleves(const TEleveLines &eleves, QStringList &liste) const
{
    // Adds to the list without clearing it, so grids from several pupil lists can be merged. Lines
    // without a pupil are passed over.
    for (const auto &ligne : eleves)
        if (ligne.second)
            AjouteDistinct(liste, ligne.second->GRILLE_CODE);
}

// ---------------------------------------------------------------- subjects of a class

namespace {

// Each class subject of the year's grids of that class code.
template <class Visit>
void PourChaqueMatiereClasse(const TGrilles &grilles, const QString &classeCode, Visit visit)
{
    for (int g = 0; g < grilles.Count(); ++g) {
        TGrille *grille = grilles.GetItem(g);
        // Several grids can share a class code, so a visitor may meet the same subject name more
        // than once; callers that want it once must drop repeats themselves.
        if (grille->ClasseCode != classeCode)
            continue;
        TMatieresClasse *matieres = grille->GetMatieresClasse();
        for (int i = 0; i < matieres->Count(); ++i)
            visit(*grille, *matieres, matieres->GetItem(i));
    }
}

TMatiereClasse *MatiereClasseEleve(TEleve *eleve, const std::function<bool(const TMatiereClasse &)> &match)
{
    // A missing pupil, grid or subject list ends in null, so callers can pass a pupil without
    // checking it.
    TGrille *grille = eleve ? eleve->GetGrille() : nullptr;
    TMatieresClasse *matieres = grille ? grille->GetMatieresClasse() : nullptr;
    if (!matieres)
        return nullptr;
    for (int i = 0; i < matieres->Count(); ++i)
        if (match(*matieres->GetItem(i)))
            return matieres->GetItem(i);
    return nullptr;
}

} // namespace

void TEcole::GetMatieresClasse(QStringList &liste, const QString &classeCode) const
{
    liste.clear();
    PourChaqueMatiereClasse(*Grilles, classeCode, [&liste](TGrille &, TMatieresClasse &, TMatiereClasse *mc) {
        AjouteDistinct(liste, mc->GetDisplayName());
    });
}

void TEcole::GetMatieresClasseCours(TMatiereLines &liste, const QString &classeCode) const
{
    liste.clear();
    PourChaqueMatiereClasse(
        *Grilles, classeCode, [&liste](TGrille &, TMatieresClasse &matieres, TMatiereClasse *mc) {
            // A subject split into sub-subjects is represented by these and is left out itself,
            // except a language, which stays beside its children.
            if (matieres.HasSousMatieres(mc) && mc->Matiere->TYPE_MATIERE != kMatiereLangue)
                return;
            const QString nom = mc->GetDisplayName();
            // Names are kept once, with the Matiere of the first grid that has them.
            if (std::none_of(liste.begin(), liste.end(),
                             [&nom](const auto &ligne) { return ligne.first == nom; }))
                liste.append({nom, mc->Matiere});
        });
}

void TEcole::GetMatieresClasseGrilleType(QStringList &liste, const QString &classeCode,
                                         const QString &grilleCode, int categorie) const
{
    PourChaqueMatiereClasse(*Grilles, classeCode,
                            [&](TGrille &grille, TMatieresClasse &, TMatiereClasse *mc) {
                                // The list is not cleared first, so calls for several categories
                                // or grids can add up. The grid code must match in case, unlike in
                                // GetElevesMatiere.
                                if (grille.GrilleCode == grilleCode && mc->Matiere->TYPE_MATIERE == categorie)
                                    AjouteDistinct(liste, mc->GetDisplayName());
                            });
}

TMatiereClasse *TEcole::GetMatiereClasseEleveByNom(TEleve *eleve, const QString &nom) const
{
    return MatiereClasseEleve(eleve, [&nom](const TMatiereClasse &mc) { return mc.GetDisplayName() == nom; });
}

TMatiereClasse *TEcole::GetMatiereClasseEleveById(int matiereClasseId, TEleve *eleve) const
{
    return MatiereClasseEleve(
        eleve, [matiereClasseId](const TMatiereClasse &mc) { return mc.Id == matiereClasseId; });
}

// ---------------------------------------------------------------- pupils of a class, site or subject

void TEcole::GetElevesSiteClasse(TEleveLines &liste, const QString &classeCode,
                                 const QString &codeImplantation) const
{
    for (const auto &classe : m_classes) {
        // The site comes from the class but the class code from the pupil. Matches are appended to
        // what the list already holds.
        if (classe->CodeImplantation != codeImplantation)
            continue;
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            if (!e->FlgSortie && e->CLASSE_CODE == classeCode)
                liste.append({e->GetNomPrenom(), e});
        }
    }
}

void TEcole::TrieElevesParGrille(TEleveLines &liste)
{
    SortLines(liste);
    // The stable sort keeps the first sort's order within a grid: Adam (G2), Bert (G1) and Carl
    // (g2) become Bert, Adam, Carl. A line without a pupil sorts as an empty grid code.
    std::stable_sort(liste.begin(), liste.end(), [](const auto &a, const auto &b) {
        const QString ga = a.second ? a.second->GRILLE_CODE : QString();
        const QString gb = b.second ? b.second->GRILLE_CODE : QString();
        return CompareTextLocale(ga, gb, Qt::CaseInsensitive) < 0;
    });
}

void TEcole::GetElevesMatiere(QList<TEleve *> &liste, const QString &classeCode,
                              const QString &nomMatiere) const
{
    liste.clear();
    int categorie = 0;
    QString codeLien;
    int sousType = 0;
    PourChaqueMatiereClasse(*Grilles, classeCode,
                            [&](TGrille &grille, TMatieresClasse &, TMatiereClasse *mc) {
                                if (mc->GetDisplayName() != nomMatiere)
                                    return;
                                // Each matching entry overwrites these values, so the last one
                                // visited chooses the filter applied below to the whole list.
                                categorie = mc->Matiere->TYPE_MATIERE;
                                codeLien = mc->Matiere->CODE_LIEN;
                                if (mc->Parent)
                                    sousType = mc->Parent->Matiere->TYPE_SOUSMATIERE;
                                const QString grilleCode = grille.GrilleCode.toUpper();
                                PourChaqueEleve([&](TEleve &e) {
                                    // A pupil follows the course once, however many entries name it.
                                    if (!e.FlgSortie && e.CLASSE_CODE == classeCode &&
                                        e.GRILLE_CODE.toUpper() == grilleCode && !liste.contains(&e))
                                        liste.append(&e);
                                });
                            });
    // A common course has no link code: all its grids' pupils follow it.
    if (codeLien.isEmpty())
        return;
    switch (categorie) {
    case kMatiereReligion:
        FiltreElevesReligion(liste, codeLien);
        break;
    case kMatiereLangue:
        // sousType comes from the parent subject and says which language field to compare: with 2,
        // the pupils kept are those whose CODE_LANGUE_2 equals the link code. Without a parent it
        // stays 0 and the filter empties the list.
        FiltreElevesLangue(liste, codeLien, sousType);
        break;
    case kMatiereFillesGarcons:
        FiltreElevesSexe(liste, codeLien);
        break;
    default:
        break;
    }
}

namespace {

template <class Read> void GardeSi(QList<TEleve *> &liste, const QString &code, Read read)
{
    // Runs from the end because a removal shifts only the items after it, which have been seen
    // already. Three items are visited as 2, 1, 0, and an empty list not at all.
    for (auto i = liste.size(); i-- > 0;)
        if (read(*liste[i]) != code)
            liste.removeAt(i);
}

} // namespace

void TEcole::FiltreElevesReligion(QList<TEleve *> &liste, const QString &code)
{
    GardeSi(liste, code, [](TEleve &e) { return e.GetEtude().CODE_RELIGION; });
}

void TEcole::FiltreElevesSexe(QList<TEleve *> &liste, const QString &code)
{
    GardeSi(liste, code, [](TEleve &e) { return e.GetInfo().SEXE_TYPE; });
}

void TEcole::FiltreElevesLangue(QList<TEleve *> &liste, const QString &code, int langue)
{
    switch (langue) {
    case 1:
        GardeSi(liste, code, [](TEleve &e) { return e.GetEtude().CODE_LANGUE; });
        break;
    case 2:
        GardeSi(liste, code, [](TEleve &e) { return e.GetEtude().CODE_LANGUE_2; });
        break;
    case 3:
        GardeSi(liste, code, [](TEleve &e) { return e.GetEtude().CODE_LANGUE_3; });
        break;
    default:
        // With no known language field nobody can be shown to follow the course, so the list is
        // emptied rather than left unfiltered.
        liste.clear();
        break;
    }
}
