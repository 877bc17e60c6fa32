/*
 * Keeps three database tables as in-memory lists (meal services, product groups, and the links
 * between groups and catalogue types) and gives the school year its cached service list and
 * deletion log. A list loads itself when constructed: SetSQL names the query, key and counter,
 * LoadItems turns rows into items, and WriteItem copies an item's fields back to a row. Lookups
 * scan the loaded items and do not go to the database, so what they find depends on the list's
 * order and on what it holds at that moment.
 */
#include "meals/Class_RepasServices.h"

#include "core/FieldFlags.h"
#include "core/base/Clock.h"
#include "model/school/QUIOCLASSE.h"

namespace {

// Shared by the three lists despite its name. The column name must be Latin-1 text, and the
// reference returned is to the query's own field, so it is used at once and not kept.
TField &ServiceChamp(TQuery &q, const char *name)
{
    return q.FieldByName(QLatin1String(name));
}

} // namespace

// ---------------------------------------------------------------- services

TRepasServices::TRepasServices()
{
    // Called from this constructor and not left to the base one: while the base part is being
    // built, virtual calls would not yet reach the overrides below.
    Load();
}

TRepasService *TRepasServices::FindByNumero(int numero) const
{
    // The first match wins. With loaded rows (id 3, number 1), (id 5, number 2) and (id 9, number
    // 2), number 2 gives id 5.
    for (TBaseObject *item : Items)
        if (static_cast<TRepasService *>(item)->NUMERO_SERVICE == numero)
            return static_cast<TRepasService *>(item);
    return nullptr;
}

TRepasService *TRepasServices::FindById(int id) const
{
    return FindItemById<TRepasService>(Items, id);
}

void TRepasServices::SetSQL()
{
    // By identifier, so that "the first of a number" is the oldest service.
    SelectSQL = QStringLiteral("SELECT * FROM REPAS_SERVICE ORDER BY REPAS_SERVICE_ID");
    KeyField = QStringLiteral("REPAS_SERVICE_ID");
    CounterName = QStringLiteral("REPAS_SERVICE");
}

void TRepasServices::LoadItems()
{
    for (; !Query->Eof(); Query->Next()) {
        auto *s = new TRepasService;
        // Appended before its fields are read, so that an exception from a read leaves the item
        // held by the list and not lost.
        Items.append(s);
        s->Id = ServiceChamp(*Query, "REPAS_SERVICE_ID").AsInteger();
        s->NUMERO_SERVICE = ServiceChamp(*Query, "NUMERO_SERVICE").AsInteger();
        s->LIBELLE = ServiceChamp(*Query, "LIBELLE").AsString();
    }
}

void TRepasServices::WriteItem(int index)
{
    const TRepasService *s = GetItem(index);
    // The identifier is not set here; only the service's own columns are.
    ServiceChamp(*Query, "NUMERO_SERVICE").SetAsInteger(s->NUMERO_SERVICE);
    // Not null: an empty label is written as such, not as NULL.
    ServiceChamp(*Query, "LIBELLE").SetAsString(s->LIBELLE);
}

// ---------------------------------------------------------------- product groups

TGroupesProduits::TGroupesProduits()
{
    Load();
}

TGroupeProduit *TGroupesProduits::FindById(int id) const
{
    return FindItemById<TGroupeProduit>(Items, id);
}

void TGroupesProduits::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM GROUPE_PRODUIT ORDER BY GROUPE_PRODUIT_ID");
    KeyField = QStringLiteral("GROUPE_PRODUIT_ID");
    CounterName = QStringLiteral("GROUPE_PRODUIT");
}

void TGroupesProduits::LoadItems()
{
    for (; !Query->Eof(); Query->Next()) {
        auto *g = new TGroupeProduit;
        Items.append(g);
        g->Id = ServiceChamp(*Query, "GROUPE_PRODUIT_ID").AsInteger();
        g->LIBELLE = ServiceChamp(*Query, "LIBELLE").AsString();
    }
}

void TGroupesProduits::WriteItem(int index)
{
    ServiceChamp(*Query, "LIBELLE").SetAsString(GetItem(index)->LIBELLE);
}

TGroupesRepas::TGroupesRepas()
{
    Load();
}

TGroupeRepas *TGroupesRepas::FindByGroupeAndType(int groupeId, int repasTypeId) const
{
    for (TBaseObject *item : Items) {
        auto *l = static_cast<TGroupeRepas *>(item);
        // Both identifiers must match, since a group has several types and a type may be in
        // several groups.
        if (l->GROUPE_PRODUIT_ID == groupeId && l->REPAS_TYPE_ID == repasTypeId)
            return l;
    }
    return nullptr;
}

void TGroupesRepas::ListTypesOfGroupe(QStringList &liste, int groupeId) const
{
    for (TBaseObject *item : Items) {
        auto *l = static_cast<TGroupeRepas *>(item);
        // Links (1, 10), (2, 10) and (1, 12) give "10" and "12" for group 1. A type linked twice
        // to the group is listed twice.
        if (l->GROUPE_PRODUIT_ID == groupeId)
            liste.append(QString::number(l->REPAS_TYPE_ID));
    }
}

// Counts links, not distinct types, so it equals the number of entries ListTypesOfGroupe appends
// for the same group.
int TGroupesRepas::CountByGroupe(int groupeId) const
{
    int n = 0;
    for (TBaseObject *item : Items)
        if (static_cast<TGroupeRepas *>(item)->GROUPE_PRODUIT_ID == groupeId)
            ++n;
    return n;
}

void TGroupesRepas::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM GROUPE_REPAS ORDER BY GROUPE_REPAS_ID");
    KeyField = QStringLiteral("GROUPE_REPAS_ID");
    CounterName = QStringLiteral("GROUPE_REPAS");
}

void TGroupesRepas::LoadItems()
{
    for (; !Query->Eof(); Query->Next()) {
        auto *l = new TGroupeRepas;
        Items.append(l);
        l->Id = ServiceChamp(*Query, "GROUPE_REPAS_ID").AsInteger();
        l->GROUPE_PRODUIT_ID = ServiceChamp(*Query, "GROUPE_PRODUIT_ID").AsInteger();
        l->REPAS_TYPE_ID = ServiceChamp(*Query, "REPAS_TYPE_ID").AsInteger();
    }
}

void TGroupesRepas::WriteItem(int index)
{
    const TGroupeRepas *l = GetItem(index);
    ServiceChamp(*Query, "GROUPE_PRODUIT_ID").SetAsInteger(l->GROUPE_PRODUIT_ID);
    ServiceChamp(*Query, "REPAS_TYPE_ID").SetAsInteger(l->REPAS_TYPE_ID);
}

// ---------------------------------------------------------------- the year's

TRepasServices *TEcole::GetRepasServices()
{
    // The lambda puts off construction, and with it the database load, until the cache calls it.
    return Cache(TCacheEcole::RepasServices).GetOrCreate<TRepasServices>([] {
        return std::make_unique<TRepasServices>();
    });
}

TRepasSupprimer *TEcole::GetRepasSupprimer()
{
    // The deletions of the last 90 days.
    return Cache(TCacheEcole::RepasSupprimer).GetOrCreate<TRepasSupprimer>([] {
        // The limit is fixed when the log is created and does not move afterwards: one created on
        // 31 March at 10:00 in a common year starts at 31 December, 10:00.
        return std::make_unique<TRepasSupprimer>(Clock::Now() - 90.0);
    });
}
