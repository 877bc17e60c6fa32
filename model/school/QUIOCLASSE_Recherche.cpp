/*
 * Answers searches for the pupils and classes of a year. Pupil lookups by key go through Cherche,
 * which reads one table of m_index and checks the hit against the pupil's current data. The lists
 * and counts walk m_classes directly and so need no index. Pupils and classes are handed out as
 * plain pointers that the caller must not delete, since m_classes owns the classes. The list
 * methods empty their output first, except GetClassesDesEleves, and GetElevesClasseGrille when
 * vider is false.
 */
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

// The lookups of the loaded year. Pupils are found through indexes built on
// first use, which keep, for each key, the first pupil in class then slot
// order; they are rebuilt after any change of the classes' pupils.

namespace {

// Upper case of the 26 unaccented letters only.
QString MajusculesAscii(const QString &text)
{
    // Accented letters stay as they are: "Zoé" becomes "ZOé", which differs from "ZOÉ".
    QString result = text;
    for (QChar &c : result)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return result;
}

// The separator keeps the boundary between the names: "AB" with "C" and "A" with "BC" give
// different keys.
QString CleNomPrenom(const QString &nom, const QString &prenom)
{
    return MajusculesAscii(nom) + QChar(0x1F) + MajusculesAscii(prenom);
}

// QHash::insert replaces the value of an existing key, so the key is searched first to keep the
// earlier pupil.
template <class Key> void AjouteSiNouveau(QHash<Key, TEleve *> &table, const Key &key, TEleve *eleve)
{
    auto it = table.find(key);
    if (it == table.end())
        table.insert(key, eleve);
}

} // namespace

// Only drops the index; the next call of Index() builds it again. References obtained from Index()
// before this call are no longer valid.
void TEcole::InvalidateIndexEleves() const
{
    m_index.reset();
}

// Fills a local index and moves it into m_index at the end, so an exception during the build
// leaves no partial index behind.
const TEcole::IndexEleves &TEcole::Index() const
{
    if (m_index)
        return *m_index;
    auto index = std::make_unique<IndexEleves>();
    index->parId.reserve(NbEleves);
    for (const auto &classe : m_classes) {
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            AjouteSiNouveau(index->parId, e->ELEVE_ID, e);
            // Empty keys are left out: they would find an arbitrary pupil.
            if (const QString m = e->GetMatricule(); !m.isEmpty())
                AjouteSiNouveau(index->parMatricule, m, e);
            if (const QString m = e->GetMatriculeCle(); !m.isEmpty())
                AjouteSiNouveau(index->parMatriculeCle, m, e);
            if (const QString n = e->GetInfo().NISS; !n.isEmpty())
                AjouteSiNouveau(index->parNiss, n, e);
            // One name is enough to be indexed, which matches the test in GetEleveByNomPrenom.
            if (!e->NOM.isEmpty() || !e->PRENOM.isEmpty())
                AjouteSiNouveau(index->parNomPrenom, CleNomPrenom(e->NOM, e->PRENOM), e);
            if (!e->CODE_CARTE.isEmpty())
                AjouteSiNouveau(index->parCodeCarte, e->CODE_CARTE, e);
        }
    }
    m_index = std::move(index);
    return *m_index;
}

// The table is chosen by a pointer to member, and the match repeats the key test on the pupil
// itself. An absent key returns null without a rebuild, so code that gives a pupil a new key must
// call InvalidateIndexEleves for it to be found.
template <class Key, class Match>
TEleve *TEcole::Cherche(QHash<Key, TEleve *> IndexEleves::*table, const Key &key, Match matches) const
{
    // A pupil whose key was changed in memory without telling the year no
    // longer matches: the index is built again and asked once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Say "A1" leads to a pupil whose code is now "B2": the match fails, the index is rebuilt,
        // and the second attempt finds the pupil that now has "A1", or null.
        TEleve *e = (Index().*table).value(key);
        if (!e || matches(*e))
            return e;
        InvalidateIndexEleves();
    }
    return nullptr;
}

TEleve *TEcole::GetEleveById(int eleveId) const
{
    return Cherche(&IndexEleves::parId, eleveId,
                   [eleveId](const TEleve &e) { return e.ELEVE_ID == eleveId; });
}

TEleve *TEcole::GetEleveByMatricule(const QString &code) const
{
    // Empty codes are not indexed, so the answer is null without building anything.
    if (code.isEmpty())
        return nullptr;
    return Cherche(&IndexEleves::parMatricule, code,
                   [&code](const TEleve &e) { return e.GetMatricule() == code; });
}

TEleve *TEcole::GetEleveByMatriculeControle(const QString &code) const
{
    if (code.isEmpty())
        return nullptr;
    return Cherche(&IndexEleves::parMatriculeCle, code,
                   [&code](const TEleve &e) { return e.GetMatriculeCle() == code; });
}

TEleve *TEcole::GetEleveByNiss(const QString &niss) const
{
    if (niss.isEmpty())
        return nullptr;
    return Cherche(&IndexEleves::parNiss, niss,
                   [&niss](const TEleve &e) { return e.GetInfo().NISS == niss; });
}

TEleve *TEcole::GetEleveByNomPrenom(const QString &nom, const QString &prenom) const
{
    if (nom.isEmpty() && prenom.isEmpty())
        return nullptr;
    // The match compares this same normalised key, so the case of unaccented letters is ignored
    // both in the table and in the check.
    const QString key = CleNomPrenom(nom, prenom);
    return Cherche(&IndexEleves::parNomPrenom, key,
                   [&key](const TEleve &e) { return CleNomPrenom(e.NOM, e.PRENOM) == key; });
}

TEleve *TEcole::GetEleveByCodeCarte(const QString &code) const
{
    if (code.isEmpty())
        return nullptr;
    return Cherche(&IndexEleves::parCodeCarte, code,
                   [&code](const TEleve &e) { return e.CODE_CARTE == code; });
}

// Reads a map separate from m_index, which InvalidateIndexEleves leaves untouched.
TClasse *TEcole::GetClasseByKey(const QString &cle) const
{
    return m_classesParCle.value(cle, nullptr);
}

// Returns the first match in class order, where GetClasseByCodeSousClasse returns the last.
TClasse *TEcole::GetClasseByGrille(const QString &classeCode, const QString &grilleCode) const
{
    for (const auto &c : m_classes)
        if (c->ClasseCode == classeCode && c->GrilleCode == grilleCode)
            return c.get();
    return nullptr;
}

TClasse *TEcole::GetClasseByCodeSousClasse(const QString &classeCode, const QString &sousClasse) const
{
    // The last one: two sites may share a class code and sub-class.
    for (auto it = m_classes.rbegin(); it != m_classes.rend(); ++it)
        if ((*it)->ClasseCode == classeCode && (*it)->SousClasse == sousClasse)
            return it->get();
    return nullptr;
}

// Classes for which TousSortis holds are left out here, while GetSousClassesParCode keeps them.
void TEcole::GetClassesParCode(const QString &classeCode, TClasseLines &liste) const
{
    liste.clear();
    for (const auto &c : m_classes)
        if (c->ClasseCode == classeCode && !c->TousSortis())
            liste.append({c->GetLibelle(), c.get()});
}

void TEcole::GetSousClassesParCode(const QString &classeCode, TClasseLines &liste) const
{
    liste.clear();
    for (const auto &c : m_classes)
        if (c->ClasseCode == classeCode)
            liste.append({c->SousClasse, c.get()});
}

// Gives each grid code once, ignoring case, with the spelling and grid object of the first pupil
// who has it. Pupils who have left count too.
void TEcole::GetGrillesClasse(const TClasse *classe, TGrilleObjLines &liste) const
{
    liste.clear();
    if (!classe)
        return;
    for (int s = 0; s < classe->NbEleves(); ++s) {
        TEleve *e = classe->GetEleve(s);
        const bool present = std::any_of(liste.begin(), liste.end(), [e](const auto &line) {
            return line.first.compare(e->GRILLE_CODE, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            liste.append({e->GRILLE_CODE, e->GetGrille()});
    }
}

// Does not stop at the first class, because several may share the code and sub-class; their pupils
// end up in one list. The grid code must match in case, unlike in GetElevesClasseGrille.
int TEcole::GetElevesClasse(const QString &classeCode, const QString &sousClasse, const QString &grilleCode,
                            QList<TEleve *> &liste) const
{
    liste.clear();
    for (const auto &c : m_classes) {
        if (c->ClasseCode != classeCode || c->SousClasse != sousClasse)
            continue;
        for (int s = 0; s < c->NbEleves(); ++s) {
            TEleve *e = c->GetEleve(s);
            if (!e->FlgSortie && e->GRILLE_CODE == grilleCode)
                liste.append(e);
        }
    }
    return static_cast<int>(liste.size());
}

// Tests the pupil's own CLASSE_CODE, not the code of the class holding it. With vider false,
// results are added behind the existing ones without a check for duplicates.
void TEcole::GetElevesClasseGrille(QList<TEleve *> &liste, const QString &classeCode,
                                   const QString &grilleCode, bool vider) const
{
    if (vider)
        liste.clear();
    for (const auto &c : m_classes)
        for (int s = 0; s < c->NbEleves(); ++s) {
            TEleve *e = c->GetEleve(s);
            if (!e->FlgSortie && e->CLASSE_CODE == classeCode &&
                e->GRILLE_CODE.compare(grilleCode, Qt::CaseInsensitive) == 0)
                liste.append(e);
        }
}

int TEcole::GetElevesGrilleFormePhase(QList<TEleve *> &liste, const QString &grilleCode, const QString &forme,
                                      const QString &phase) const
{
    liste.clear();
    // Keeps only the digits of the phase: "2P" gives "2", "OBS" gives an empty string.
    QString chiffres;
    for (QChar c : phase)
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            chiffres += c;
    const QString grille = grilleCode.toUpper();
    for (const auto &c : m_classes)
        for (int s = 0; s < c->NbEleves(); ++s) {
            TEleve *e = c->GetEleve(s);
            if (e->FlgSortie || e->GRILLE_CODE.toUpper() != grille)
                continue;
            const tEtudeEleve etude = e->GetEtude();
            if (etude.FORME != forme)
                continue;
            // Each rule that holds adds the pupil, in this order.
            if (forme != QLatin1String("1") && phase == QLatin1String("OBS") &&
                etude.PHASE_SP == QLatin1String("OBS"))
                liste.append(e);
            // With phase "OBS" the digits are empty, so this rule takes pupils whose Phase is
            // empty. One who also met the rule above is then in the list twice, and the returned
            // size counts both entries.
            if (forme != QLatin1String("1") && etude.Phase == chiffres)
                liste.append(e);
            // For form "1" the requested phase plays no part.
            if (forme == QLatin1String("1"))
                liste.append(e);
        }
    return static_cast<int>(liste.size());
}

// Adds to the given list without clearing it, skipping classes already there and pupils without a
// class. The pupil list must not contain null.
void TEcole::GetClassesDesEleves(const QList<TEleve *> &eleves, QList<TClasse *> &classes) const
{
    for (const TEleve *e : eleves)
        if (e->Classe && !classes.contains(e->Classe))
            classes.append(e->Classe);
}

// Has no test on FlgSortie, so pupils who have left are listed too.
void TEcole::GetElevesSansMatricule(TEleveLines &liste) const
{
    liste.clear();
    for (const auto &c : m_classes)
        for (int s = 0; s < c->NbEleves(); ++s) {
            TEleve *e = c->GetEleve(s);
            if (e->IsSansMatricule())
                liste.append({e->GetNomPrenom(), e});
        }
}

namespace {
// The predicate receives the class as well as the pupil, because the level is read from the class
// and the exit flag from the pupil.
template <class Pred> int CompteEleves(const std::vector<std::unique_ptr<TClasse>> &classes, Pred pred)
{
    int n = 0;
    for (const auto &c : classes)
        for (int s = 0; s < c->NbEleves(); ++s)
            if (pred(*c, *c->GetEleve(s)))
                ++n;
    return n;
}
} // namespace

int TEcole::GetNbElevesPresentsSecondaire() const
{
    return CompteEleves(m_classes,
                        [](const TClasse &c, const TEleve &e) { return !e.FlgSortie && !c.IsFondamental(); });
}

int TEcole::GetNbElevesPresentsFondamental() const
{
    return CompteEleves(m_classes,
                        [](const TClasse &c, const TEleve &e) { return !e.FlgSortie && c.IsFondamental(); });
}

// Uses the opposite exit test of GetNbElevesPresentsSecondaire, so the two counts add up to the
// pupils of the classes that are not fondamental.
int TEcole::GetNbElevesSortisSecondaire() const
{
    return CompteEleves(m_classes,
                        [](const TClasse &c, const TEleve &e) { return e.FlgSortie && !c.IsFondamental(); });
}
