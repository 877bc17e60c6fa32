/*
 * Loads the rows of LISTE_ECOLE at construction into TEcoleDetail items, then serves them by
 * identifier or as name lines. SetSQL prepares the query that LoadItems walks, and its ORDER BY
 * NOM becomes the order of the items and of the lines.
 */
#include "model/school/Class_ListeEcole.h"

#include "core/FieldFlags.h"

TListeEcole::TListeEcole() : TDistributor(true)
{
    Load();
}

void TListeEcole::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_ECOLE ORDER BY NOM");
    KeyField.clear();
    CounterName = QStringLiteral("*");
}

void TListeEcole::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEcoleDetail;
        Items.append(e);
        e->Id = Query->FieldByName(QStringLiteral("ECOLE_ID")).AsInteger();
        e->NOM = Query->FieldByName(QStringLiteral("NOM")).AsString();
        e->ADRESSE = Query->FieldByName(QStringLiteral("ADRESSE")).AsString();
        e->CODE_POSTAL = Query->FieldByName(QStringLiteral("CODE_POSTAL")).AsString();
        e->LOCALITE = Query->FieldByName(QStringLiteral("LOCALITE")).AsString();
        Query->Next();
    }
}

TEcoleDetail *TListeEcole::FindById(int id) const
{
    return FindItemById<TEcoleDetail>(Items, id);
}

int TListeEcole::FillStrings(TEcoleLines &strings) const
{
    // Emptied first, so the same list can be refilled; the lines point to this list's own items,
    // not to copies.
    strings.clear();
    for (TBaseObject *item : Items) {
        auto *e = static_cast<TEcoleDetail *>(item);
        strings.append({e->NOM, e});
    }
    return static_cast<int>(strings.size());
}
