/*
 * Holds two competence catalogues that share their loading, writing, searching and checking in one
 * base class driven by a small table description. Each concrete catalogue supplies its statement,
 * column names, item type and exception. Adding or modifying goes through the same validation
 * before the base list is touched. Whether a competence is in use is a separate question, answered
 * by counting rows in the tables that refer to it.
 */
#include "model/evaluation/Class_Competences.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/SchoolCollation.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"

#include <algorithm>

bool CompetenceReferencee(TDatabase *db, std::span<const TReferenceCompetence> references, int id)
{
    // An item that was never saved has no positive identifier, so no row can refer to it and no
    // query is run.
    if (id <= 0)
        return false;
    bool referencee = false;
    WithDistributorErrors([&] {
        for (const TReferenceCompetence &r : references) {
            const QString table = QString::fromLatin1(r.table);
            if (!Schema::FindTable(table))
                continue;
            TQuery q(db);
            // Table and column names cannot be bound as parameters, so they are put into the text
            // from the constant lists below; the identifier is bound.
            q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :iCompetence")
                            .arg(table, QString::fromLatin1(r.column)));
            q.ParamByName(QStringLiteral("iCompetence")).SetAsInteger(id);
            q.Open();
            if (q.Fields(0).AsInteger() > 0) {
                referencee = true;
                // Leaves only the lambda, skipping the remaining tables; the answer travels out
                // through the captured variable.
                return;
            }
        }
    });
    return referencee;
}

namespace {
// Where the two catalogues' identifiers are kept.
constexpr TReferenceCompetence kReferencesCompetences[] = {
    {"MATIERES_CLASSES_COMPETENCES", "COMPETENCE_ID"},
    {"BULLETIN_ELEVE_MATIERE_COMPET", "COMPETENCE_ID"},
};
constexpr TReferenceCompetence kReferencesCompetencesPIA[] = {
    {"MATIERES_CLASSES_COMPET_PIA", "COMPETENCE_ID"},
};
} // namespace

TCompetenceCommune *TCatalogueCompetences::FindCommune(int id) const
{
    return FindItemById<TCompetenceCommune>(Items, id);
}

// Only the label searched for is trimmed, and the family is compared as given. A search for " lire
// " finds "LIRE" in the same family. The item passed as except is skipped, so a competence being
// modified is not its own duplicate.
TCompetenceCommune *TCatalogueCompetences::FindDoublonCommun(const QString &libelle, const QString &famille,
                                                             const TCompetenceCommune *except) const
{
    const QString cherche = libelle.trimmed().toUpper();
    const QString familleCherchee = famille.toUpper();
    for (TBaseObject *o : Items) {
        auto *c = static_cast<TCompetenceCommune *>(o);
        if (c != except && c->Libelle.toUpper() == cherche && c->Famille.toUpper() == familleCherchee)
            return c;
    }
    return nullptr;
}

// The trimmed label is written back to the item and is what the duplicate search uses. Refuse does
// not return, so reaching the end means the item is accepted.
void TCatalogueCompetences::Valide(TCompetenceCommune *item) const
{
    item->Libelle = item->Libelle.trimmed();
    if (item->Libelle.isEmpty())
        Refuse(QStringLiteral("Un libellé est obligatoire pour la compétence."));
    if (FindDoublonCommun(item->Libelle, item->Famille, item))
        Refuse(QStringLiteral("Cette compétence est existe déjà."));
}

void TCatalogueCompetences::ListeFamilles(QStringList &liste) const
{
    for (const TBaseObject *o : Items) {
        const QString &famille = static_cast<const TCompetenceCommune *>(o)->Famille;
        if (!liste.contains(famille))
            liste << famille;
    }
    // Families that differ only in case count as separate entries above but as equal here; the
    // stable sort keeps them in the order they were met.
    std::stable_sort(liste.begin(), liste.end(), [](const QString &a, const QString &b) {
        return CompareTextLocale(a, b, Qt::CaseInsensitive) < 0;
    });
}

void TCatalogueCompetences::ListeTitres(TCompetenceLines *liste, const QString &famille) const
{
    if (!liste)
        return;
    for (TBaseObject *o : Items) {
        auto *c = static_cast<TCompetenceCommune *>(o);
        if (c->Titre && (famille.isEmpty() || c->Famille == famille))
            liste->append({c->Numero + QLatin1Char(' ') + c->Libelle, c});
    }
    SortLines(*liste);
}

// Gives false for a null item. The check runs on the same database as the catalogue's own query.
bool TCatalogueCompetences::IsUtilisee(const TCompetenceCommune *item)
{
    return item && CompetenceReferencee(Query->Database(), m_table.references, item->Id);
}

void TCatalogueCompetences::SetSQL()
{
    SelectSQL = QString::fromLatin1(m_table.select);
    KeyField = QString::fromLatin1(m_table.key);
    CounterName = QString::fromLatin1(m_table.counter);
}

void TCatalogueCompetences::LoadItems()
{
    while (!Query->Eof()) {
        TCompetenceCommune *c = NewItem();
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->Famille = Query->FieldByName(QStringLiteral("FAMILLE")).AsString();
        c->Numero = Query->FieldByName(QStringLiteral("NUMERO")).AsString();
        c->Libelle = Query->FieldByName(QString::fromLatin1(m_table.labelColumn)).AsString();
        c->ParentId = Query->FieldByName(QStringLiteral("PARENT_COMPETENCE_ID")).AsInteger();
        c->Titre = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_TITRE")));
        Query->Next();
    }
}

void TCatalogueCompetences::WriteItem(int index)
{
    const auto *c = static_cast<const TCompetenceCommune *>(Items[index]);
    SetFieldText(Query->FieldByName(QStringLiteral("FAMILLE")), c->Famille);
    SetFieldText(Query->FieldByName(QStringLiteral("NUMERO")), c->Numero);
    SetFieldText(Query->FieldByName(QString::fromLatin1(m_table.labelColumn)), c->Libelle);
    TField &parent = Query->FieldByName(QStringLiteral("PARENT_COMPETENCE_ID"));
    // No heading is stored as an empty column rather than 0, and an empty column is expected to
    // read back as no heading.
    if (c->ParentId > 0)
        parent.SetAsInteger(c->ParentId);
    else
        parent.Clear();
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_TITRE")), c->Titre);
    if (m_table.dotInLibelle)
        Query->FieldByName(QStringLiteral("LIBELLE")).SetAsString(QStringLiteral("."));
}

TCompetences::TCompetences()
    : TCatalogueCompetences({"SELECT * FROM COMPETENCES ORDER BY FAMILLE, NUMERO, LIBELLE", "COMPETENCE_ID",
                             "COMPETENCES", "LIBELLE2", true, kReferencesCompetences})
{
    // Load is called here and not in the base constructor because it needs NewItem, which is pure
    // virtual until this class is being constructed.
    Load();
}

// Valide throws before the list is touched, so a refused new item never enters it and stays with
// the caller.
TCompetence *TCompetences::Add(TCompetence *item)
{
    Valide(item);
    TDistributor::Add(item);
    return item;
}

void TCompetences::Refuse(const QString &message) const
{
    throw ECompetenceError(message);
}

TCompetencesPIA::TCompetencesPIA()
    : TCatalogueCompetences({"SELECT * FROM COMPETENCES_PIA ORDER BY COMPETENCE_PIA_ID", "COMPETENCE_PIA_ID",
                             "COMPETENCES_PIA", "LIBELLE", false, kReferencesCompetencesPIA})
{
    Load();
}

TCompetencePIA *TCompetencesPIA::Add(TCompetencePIA *item)
{
    Valide(item);
    TDistributor::Add(item);
    return item;
}

void TCompetencesPIA::Refuse(const QString &message) const
{
    throw ECompetencePIAError(message);
}
