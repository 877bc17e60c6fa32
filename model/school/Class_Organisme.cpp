/*
 * Loads, finds and writes the rows of ORGANISME_EXTERIEUR. Apart from the key, the columns come
 * from kColonnesOrganisme, which pairs a column name with a text member and drives both reading
 * and writing.
 */
#include "model/school/Class_Organisme.h"

#include "core/SqlValues.h"

TOrganismes::TOrganismes()
{
    Load();
}

void TOrganismes::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM ORGANISME_EXTERIEUR");
    KeyField = QStringLiteral("Organisme_ID");
    CounterName = QStringLiteral("ORGANISMES");
}

void TOrganismes::LoadItems()
{
    while (!Query->Eof()) {
        auto *o = new TOrganisme;
        Items.append(o);
        // KeyField is filled by SetSQL, which therefore has to run before this loop.
        o->Id = Query->FieldByName(KeyField).AsInteger();
        for (const auto &c : kColonnesOrganisme)
            o->*c.Membre = Query->FieldByName(QString::fromLatin1(c.Colonne)).AsString();
        Query->Next();
    }
}

void TOrganismes::WriteItem(int index)
{
    const TOrganisme *o = GetItem(index);
    // Walks the same table as LoadItems, so an entry added there is both read and saved. The key
    // is not among the fields set here.
    for (const auto &c : kColonnesOrganisme)
        SetFieldText(Query->FieldByName(QString::fromLatin1(c.Colonne)), o->*c.Membre);
}

TOrganisme *TOrganismes::FindById(int id) const
{
    return FindItemById<TOrganisme>(Items, id);
}
