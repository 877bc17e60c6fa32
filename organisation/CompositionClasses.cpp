// The composition of next year's classes of one study year.

#include "organisation/CompositionClasses.h"

#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

#include <algorithm>

// The rank of the language is part of the category and empty codes keep their rank: ("N", "", "A")
// gives "LM 1 : N" and "LM 3 : A", never "LM 2 : A". The same language taken at two different
// ranks therefore counts as two categories.
QStringList TEleveComposition::CategoriesLangues(const QString &l1, const QString &l2, const QString &l3)
{
    QStringList categories;
    const QString *langues[] = {&l1, &l2, &l3};
    for (int i = 0; i < 3; ++i)
        if (!langues[i]->isEmpty())
            categories << QStringLiteral("LM ") + QChar(u'1' + i) + QStringLiteral(" : ") + *langues[i];
    return categories;
}

// Each pupil adds sens once to a grid and once to a religion, empty codes included, but up to
// three times to Langues, so the language counts may add up to more than the number of pupils. A
// call with -1 must see the same values as the earlier +1; an entry brought back to 0 stays in its
// hash. A Sexe other than "F" or "M" touches neither Filles nor Garcons.
void TComptesComposition::Compte(const TEleveComposition &eleve, int sens)
{
    if (eleve.Sexe == QLatin1String("F"))
        Filles += sens;
    else if (eleve.Sexe == QLatin1String("M"))
        Garcons += sens;
    Grilles[eleve.GrilleCode] += sens;
    Religions[eleve.Religion] += sens;
    for (const QString &c : eleve.Categories)
        Langues[c] += sens;
}

// m_ecriture reads the next-year rows while it is being built, so this can raise its read error.
// The lists stay empty until ChoisitAnnee is called, and the school is held by reference and must
// outlive this object.
TCompositionClasses::TCompositionClasses(TEcole &prochaine)
    : m_ecole(prochaine), m_ecriture(prochaine.AnneeScolaire, prochaine.GetDateDebutAnnee())
{
}

QStringList TCompositionClasses::AnneesEtude() const
{
    QStringList codes;
    m_ecole.GetListeCodesClasses(codes);
    return codes;
}

// The pointer leads into m_eleves, which ChoisitAnnee empties and fills again: don't keep it
// beyond that call. It is null for a pupil who is not in the chosen study year.
const TEleveComposition *TCompositionClasses::EleveParId(int eleveId) const
{
    const auto it = m_positions.constFind(eleveId);
    return it == m_positions.constEnd() ? nullptr : &m_eleves[*it];
}

// Only the length of the chosen study year is used, so the name must belong to that year: with
// "3G" chosen, "3G B" is cut at position 3 and gives "B". A name without a letter gives an empty
// string.
QString TCompositionClasses::LettreClasse(const QString &nomClasse) const
{
    return nomClasse.mid(m_annee.size() + 1, 1);
}

// An empty letter gives an empty list, not the pupils still without a class.
QList<const TEleveComposition *> TCompositionClasses::ElevesClasse(const QString &lettre) const
{
    QList<const TEleveComposition *> eleves;
    if (lettre.isEmpty())
        return eleves;
    for (const TEleveComposition &e : m_eleves)
        if (e.SousClasse == lettre)
            eleves << &e;
    return eleves;
}

// The rows are read again first, so a failed read raises while the pupils and counts of the
// previous choice are still in place. Everything gathered here is rebuilt from nothing.
void TCompositionClasses::ChoisitAnnee(const QString &classeCode)
{
    // What the user sees is what was read, and the optimistic check of the
    // moves compares with it: the rows are read again when they changed.
    m_ecriture.Relit();
    m_annee = classeCode;
    m_eleves.clear();
    m_positions.clear();
    // Classes made by CreeClasses that received nobody disappear here, since the list is rebuilt
    // from the letters the pupils carry.
    m_classes.clear();
    m_comptesAnnee = {};
    m_comptesClasses.clear();

    QSet<int> vus;
    for (int i = 0; i < m_ecole.NbClasses(); ++i) {
        TClasse *classe = m_ecole.GetClasse(i);
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *eleve = classe->GetEleve(s);
            // A pupil met in several classes of the school is kept once; a second entry would
            // count twice and m_positions could point to only one of them.
            if (eleve->FlgSortie || vus.contains(eleve->ELEVE_ID))
                continue;
            const TEtudesProchaineAnnee::TLigne *ligne = m_ecriture.Ligne(eleve->ELEVE_ID);
            if (!ligne || ligne->ClasseCode != classeCode)
                continue;
            vus.insert(eleve->ELEVE_ID);
            TEleveComposition e;
            e.Eleve = eleve;
            e.EleveId = eleve->ELEVE_ID;
            e.NomMajuscule = eleve->GetNomMajuscule();
            e.Prenom = eleve->PRENOM;
            e.Nom = e.NomMajuscule + QLatin1Char(' ') + e.Prenom; // as GetNomPrenom
            e.Sexe = eleve->GetInfo().SEXE_TYPE;
            e.ClasseCode = ligne->ClasseCode;
            e.GrilleCode = ligne->GrilleCode;
            e.SousClasse = ligne->SousClasse;
            e.Religion = ligne->CodeReligion;
            e.Langue1 = ligne->CodeLangue;
            e.Langue2 = ligne->CodeLangue2;
            e.Langue3 = ligne->CodeLangue3;
            e.Categories = TEleveComposition::CategoriesLangues(e.Langue1, e.Langue2, e.Langue3);
            m_eleves << std::move(e);
        }
    }
    // m_positions stores indexes, so it can be filled only after this sort, and m_eleves must not
    // be reordered later. The id settles namesakes, which keeps their order the same from one
    // reading to the next.
    std::sort(m_eleves.begin(), m_eleves.end(), [](const TEleveComposition &a, const TEleveComposition &b) {
        if (a.NomMajuscule != b.NomMajuscule)
            return a.NomMajuscule < b.NomMajuscule;
        if (a.Prenom != b.Prenom)
            return a.Prenom < b.Prenom;
        return a.EleveId < b.EleveId;
    });

    QStringList lettres;
    QSet<QString> grilles, religions, langues;
    for (int i = 0; i < m_eleves.size(); ++i) {
        const TEleveComposition &e = m_eleves[i];
        m_positions.insert(e.EleveId, i);
        m_comptesAnnee.Compte(e, 1);
        grilles.insert(e.GrilleCode);
        religions.insert(e.Religion);
        for (const QString &c : e.Categories)
            langues.insert(c);
        // A pupil without a letter is counted for the study year only and creates no class.
        if (!e.SousClasse.isEmpty()) {
            m_comptesClasses[e.SousClasse].Compte(e, 1);
            if (!lettres.contains(e.SousClasse))
                lettres << e.SousClasse;
        }
    }
    lettres.sort();
    for (const QString &l : lettres)
        m_classes << NomClasse(l);
    m_grilles = QStringList(grilles.begin(), grilles.end());
    m_religions = QStringList(religions.begin(), religions.end());
    m_langues = QStringList(langues.begin(), langues.end());
    m_grilles.sort();
    m_religions.sort();
    m_langues.sort();
}

// Adding maximum - 1 rounds the division up: 50 pupils at 24 a class give (50 + 23) / 24 = 3. The
// limit of 26 keeps the letters of CreeClasses within A to Z.
int TCompositionClasses::NombreClasses(int eleves, int maximum)
{
    if (maximum <= 0 || eleves <= 0)
        return 0;
    return std::min(26, (eleves + maximum - 1) / maximum);
}

// Classes already listed count towards the need: if three are needed and A and C exist, only B is
// added, after C, and 1 is returned.
int TCompositionClasses::CreeClasses(int maximum)
{
    const int nombre = NombreClasses(int(m_eleves.size()), maximum);
    int ajoutees = 0;
    for (int i = 0; i < nombre; ++i) {
        const QString nom = NomClasse(QString(QChar(u'A' + i)));
        if (!m_classes.contains(nom)) {
            m_classes << nom;
            ++ajoutees;
        }
    }
    return ajoutees;
}

// Unknown ids are skipped without a word. The other fields of each choice repeat the row as read,
// which lets the writer see that only the letter changes.
void TCompositionClasses::Place(const QList<int> &eleveIds, const QString &lettre)
{
    QList<TChoixEtude> choix;
    QList<int> positions;
    for (int id : eleveIds) {
        const auto it = m_positions.constFind(id);
        if (it == m_positions.constEnd())
            continue;
        const TEleveComposition &e = m_eleves[*it];
        TChoixEtude c;
        c.EleveId = id;
        c.Nom = e.Nom;
        c.ClasseCode = e.ClasseCode;
        c.GrilleCode = e.GrilleCode;
        c.SousClasse = lettre;
        c.CodeReligion = e.Religion;
        c.CodeLangue = e.Langue1;
        c.CodeLangue2 = e.Langue2;
        c.CodeLangue3 = e.Langue3;
        choix << c;
        positions << *it;
    }
    // Refused: raised before anything below changes.
    m_ecriture.Ecrit(choix);
    // The pupil leaves the counts of the old letter before SousClasse is overwritten, as that
    // field is the key to them. The counts of the whole year don't move, and an id given twice is
    // taken out and put back with no net effect.
    for (int p : positions) {
        TEleveComposition &e = m_eleves[p];
        if (!e.SousClasse.isEmpty())
            m_comptesClasses[e.SousClasse].Compte(e, -1);
        e.SousClasse = lettre;
        if (!lettre.isEmpty())
            m_comptesClasses[lettre].Compte(e, 1);
        e.Eleve->SOUS_CLASSE = lettre;
    }
}
