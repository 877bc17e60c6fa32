/*
 * Keeps one school year's activities in memory and writes edits back to ACTIVITES through the
 * TDistributor base. The constructor sets the year and starts the load; one override supplies the
 * query, another turns its rows into items, and a third copies an item back into the query's
 * fields. The year ties both directions together: it filters what is read and is stamped on each
 * row written.
 */
#include "childcare/Class_Activites.h"

#include "core/FieldFlags.h"


TActivites::TActivites(int anneeScolaire, TDatabase *db) : TDistributor(false, db), AnneeScolaire(anneeScolaire)
{
    // Called from this constructor, not the base's, because virtual calls made while the base is
    // being built would not reach the overrides below.
    Load();
}

void TActivites::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM ACTIVITES WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY ACTIVITE_ID");
    KeyField = QStringLiteral("ACTIVITE_ID");
    CounterName = QStringLiteral("ACTIVITES");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TActivites::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *a = new garderie::TActivite;
        Items.append(a);
        a->Id = q.FieldByName(QStringLiteral("ACTIVITE_ID")).AsInteger();
        a->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        a->HEURE_DEBUT = q.FieldByName(QStringLiteral("HEURE_DEBUT")).AsDateTime();
        a->HEURE_FIN = q.FieldByName(QStringLiteral("HEURE_FIN")).AsDateTime();
        a->DATE_DEBUT = q.FieldByName(QStringLiteral("DATE_DEBUT")).AsDateTime();
        a->DATE_FIN = q.FieldByName(QStringLiteral("DATE_FIN")).AsDateTime();
    }
}

void TActivites::WriteItem(int index)
{
    const garderie::TActivite *a = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("LIBELLE")).SetAsString(a->LIBELLE);
    // The item carries no year of its own, so the collection's is written.
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    SetStamp(q.FieldByName(QStringLiteral("HEURE_DEBUT")), a->HEURE_DEBUT);
    SetStamp(q.FieldByName(QStringLiteral("HEURE_FIN")), a->HEURE_FIN);
    q.FieldByName(QStringLiteral("DATE_DEBUT")).SetAsDateTime(a->DATE_DEBUT);
    q.FieldByName(QStringLiteral("DATE_FIN")).SetAsDateTime(a->DATE_FIN);
}

garderie::TActivite *TActivites::FindById(int id) const
{
    return FindItemById<garderie::TActivite>(Items, id);
}

garderie::TActivite *TActivites::Add(garderie::TActivite *item)
{
    return static_cast<garderie::TActivite *>(TDistributor::Add(item));
}

void TActivites::Delete(garderie::TActivite *item)
{
    TDistributor::Delete(item);
}
