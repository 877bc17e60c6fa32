/*
 * Loads the health centres into memory at construction, one item per row, and copies an item back
 * field by field when it is written. The locality is kept as a bare identifier, which nothing here
 * checks against the list of localities.
 */
#include "organisation/Class_ListeCentreSante.h"

#include "core/SqlValues.h"
#include "organisation/Class_ListeLocalite.h"

TCentresSantes::TCentresSantes()
{
    // The test comes first because selecting from a table that does not exist is an SQL error;
    // without the table the list stays empty.
    if (ListePersonnelExiste(QStringLiteral("LISTE_CENTRE_SANTE")))
        Load();
}

void TCentresSantes::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_CENTRE_SANTE");
    KeyField = QStringLiteral("CENTRE_SANTE_ID");
    CounterName = QStringLiteral("CentreSante");
}

void TCentresSantes::LoadItems()
{
    TQuery &q = *Query;
    // An empty result skips the loop; the Next at its end is what lets it finish.
    while (!q.Eof()) {
        auto *c = new TCentreSante;
        Items.append(c);
        c->Id = q.FieldByName(QStringLiteral("CENTRE_SANTE_ID")).AsInteger();
        c->NOM = q.FieldByName(QStringLiteral("NOM")).AsString();
        c->ADRESSE = q.FieldByName(QStringLiteral("ADRESSE")).AsString();
        c->LOCALITE_ID = q.FieldByName(QStringLiteral("LOCALITE_ID")).AsInteger();
        c->EMAIL = q.FieldByName(QStringLiteral("EMAIL")).AsString();
        c->TELEPHONE = q.FieldByName(QStringLiteral("TELEPHONE")).AsString();
        q.Next();
    }
}

void TCentresSantes::WriteItem(int index)
{
    const TCentreSante *c = GetCentre(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(QStringLiteral("NOM")), c->NOM);
    SetFieldText(q.FieldByName(QStringLiteral("ADRESSE")), c->ADRESSE);
    q.FieldByName(QStringLiteral("LOCALITE_ID")).SetAsInteger(c->LOCALITE_ID);
    SetFieldText(q.FieldByName(QStringLiteral("EMAIL")), c->EMAIL);
    SetFieldText(q.FieldByName(QStringLiteral("TELEPHONE")), c->TELEPHONE);
}
