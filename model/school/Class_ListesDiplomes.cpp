/*
 * Keeps three diploma tables in memory and searches them by label. TListesDiplomes builds each
 * list on first request, and each list reads its table in its constructor. The variants resolve
 * their reference into pointers to the referents, so the referents are always obtained first. The
 * search merges variants and complementary diplomas into one sorted answer, while the lookups by
 * identifier serve the staff members' diplomas.
 */
#include "model/school/Class_ListesDiplomes.h"

#include "core/FieldFlags.h"
#include "model/school/QUIOCLASSE.h"

#include <algorithm>

// ---------------------------------------------------------------- referents

TDiplomesReferents::TDiplomesReferents() : TDistributor(true)
{
    Load();
}

void TDiplomesReferents::SetSQL()
{
    // No ORDER BY here or in the two other queries: the rows come in the order the database gives
    // them, so code that needs a sorted list sorts it itself, as SearchDiplomes does.
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_DIPLOMES_REFERENCE ");
    KeyField = QStringLiteral("DIPLOME_ID");
    CounterName = QStringLiteral("DiplomeReferentS");
}

void TDiplomesReferents::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *r = new TDiplomeReferent;
        Items.append(r);
        r->Id = q.FieldByName(QStringLiteral("DIPLOME_ID")).AsInteger();
        r->DIPLOME_TYPE = q.FieldByName(QStringLiteral("DIPLOME_TYPE")).AsInteger();
        r->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        r->PAYS_ID = q.FieldByName(QStringLiteral("PAYS_ID")).AsInteger();
        q.Next();
    }
}

TDiplomeReferent *TDiplomesReferents::FindById(int id) const
{
    return FindItemById<TDiplomeReferent>(Items, id);
}

// ---------------------------------------------------------------- variants

TDiplomesVariants::TDiplomesVariants(const TDiplomesReferents *referents) : TDistributor(true), m_referents(referents)
{
    // Load comes after m_referents is set in the initializer list, because LoadItems resolves each
    // row's reference through it.
    Load();
}

void TDiplomesVariants::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_DIPLOMES_VARIANTES ");
    KeyField = QStringLiteral("DIPLOME_VARIANTE_ID");
    CounterName = QStringLiteral("DiplomeVariant");
}

void TDiplomesVariants::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *v = new TDiplomeVariant;
        Items.append(v);
        v->Id = q.FieldByName(QStringLiteral("DIPLOME_VARIANTE_ID")).AsInteger();
        v->CODE_VARIANTE = q.FieldByName(QStringLiteral("CODE_VARIANTE")).AsString();
        v->LIBELLE_VARIANTE = q.FieldByName(QStringLiteral("LIBELLE_VARIANTE")).AsString();
        const TField &reference = q.FieldByName(QStringLiteral("DIPLOME_REFERENCE_ID"));
        // A NULL reference skips the lookup and leaves DiplomeReference null, so a reader of a
        // variant checks the pointer before using it.
        if (!reference.IsNull())
            v->DiplomeReference = m_referents->FindById(reference.AsInteger());
        v->VARIANTE_NUMERO = q.FieldByName(QStringLiteral("VARIANTE_NUMERO")).AsInteger();
        v->VARIANTE_DATE_DEBUT = q.FieldByName(QStringLiteral("VARIANTE_DATE_DEBUT")).AsDateTime();
        q.Next();
    }
}

TDiplomeVariant *TDiplomesVariants::FindById(int id) const
{
    return FindItemById<TDiplomeVariant>(Items, id);
}

// ---------------------------------------------------------------- complementary diplomas

TDiplomesComplementaires::TDiplomesComplementaires() : TDistributor(true)
{
    Load();
}

void TDiplomesComplementaires::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_DIPLOMES_COMPLEMENTAIRES ");
    KeyField = QStringLiteral("DIPLOME_COMPLEMENTAIRE_ID");
    CounterName = QStringLiteral("DiplomeComplementaires");
}

void TDiplomesComplementaires::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *c = new TDiplomeComplementaire;
        Items.append(c);
        c->Id = q.FieldByName(QStringLiteral("DIPLOME_COMPLEMENTAIRE_ID")).AsInteger();
        c->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        q.Next();
    }
}

TDiplomeComplementaire *TDiplomesComplementaires::FindById(int id) const
{
    return FindItemById<TDiplomeComplementaire>(Items, id);
}

// ---------------------------------------------------------------- holder

TListesDiplomes::TListesDiplomes() = default;

// Members are destroyed in reverse order of declaration: the complementary list, then the
// variants, then the referents. Changing the order of the three fields changes this.
TListesDiplomes::~TListesDiplomes() = default;

TDiplomesReferents *TListesDiplomes::GetDiplomesReferents()
{
    if (!m_referents)
        m_referents = std::make_unique<TDiplomesReferents>();
    return m_referents.get();
}

TDiplomesVariants *TListesDiplomes::GetDiplomesVariants()
{
    // The argument is evaluated before the variants are built, so asking for the variants alone
    // also reads the referents if they are not there yet. If either constructor throws, m_variants
    // stays empty and the next call tries again.
    if (!m_variants)
        m_variants = std::make_unique<TDiplomesVariants>(GetDiplomesReferents());
    return m_variants.get();
}

TDiplomesComplementaires *TListesDiplomes::GetDiplomesComplementaires()
{
    if (!m_complementaires)
        m_complementaires = std::make_unique<TDiplomesComplementaires>();
    return m_complementaires.get();
}

// Gathers the matches of both lists, then sorts them together. Each answer keeps the label as
// stored, and just one of its two pointers is set. For example, " bac " becomes "BAC" and finds
// "Bachelier", compared as "BACHELIER".
QList<TDiplomeTrouve> TListesDiplomes::SearchDiplomes(const QString &texte)
{
    QList<TDiplomeTrouve> trouves;
    const QString cherche = texte.trimmed().toUpper();
    // Leaves before any list is requested, so a blank text causes no reading. Without this test an
    // empty text would match every label, since every string contains the empty one.
    if (cherche.isEmpty())
        return trouves;
    auto contient = [&](const QString &libelle) { return libelle.trimmed().toUpper().contains(cherche); };
    TDiplomesVariants *variants = GetDiplomesVariants();
    for (int i = 0; i < variants->Count(); ++i)
        if (contient(variants->GetItem(i)->LIBELLE_VARIANTE))
            trouves.append({variants->GetItem(i)->LIBELLE_VARIANTE, variants->GetItem(i), nullptr});
    // Appended after the variants: the stable sort relies on this order to place a variant before
    // a complementary diploma of the same label.
    TDiplomesComplementaires *complementaires = GetDiplomesComplementaires();
    for (int i = 0; i < complementaires->Count(); ++i)
        if (contient(complementaires->GetItem(i)->LIBELLE))
            trouves.append({complementaires->GetItem(i)->LIBELLE, nullptr, complementaires->GetItem(i)});
    // Stable: equal labels keep the variants first, each in list order.
    std::stable_sort(trouves.begin(), trouves.end(), [](const TDiplomeTrouve &a, const TDiplomeTrouve &b) {
        // Case is ignored, so "BACHELIER" and "Bachelier" count as equal and keep their order of
        // insertion. The comparison must stay strictly less-than, as std::stable_sort requires.
        return a.Libelle.compare(b.Libelle, Qt::CaseInsensitive) < 0;
    });
    return trouves;
}

// Goes through the getter, so the first lookup may read the variants and the referents; later ones
// search the lists already in memory.
TDiplomeVariant *TListesDiplomes::FindDiplomeVariant(int id)
{
    return GetDiplomesVariants()->FindById(id);
}

TDiplomeComplementaire *TListesDiplomes::FindDiplomeComplementaire(int id)
{
    return GetDiplomesComplementaires()->FindById(id);
}

// The lambda builds an empty holder and reads no table; reading waits for the first getter, search
// or lookup called on it.
TListesDiplomes *TEcole::GetListesDiplomes()
{
    return ListesDiplomes.GetOrCreate<TListesDiplomes>([] { return std::make_unique<TListesDiplomes>(); });
}
