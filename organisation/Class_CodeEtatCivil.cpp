/*
 * Turns each row of the civil state table into an item and copies an item's code and label back
 * into the query's fields for writing. Construction loads the list at once, or leaves it empty
 * when ListePersonnelExiste finds no table.
 */
#include "organisation/Class_CodeEtatCivil.h"

#include "core/SqlValues.h"
#include "organisation/Class_ListeLocalite.h"

TCodesEtatsCivils::TCodesEtatsCivils()
{
    if (ListePersonnelExiste(QStringLiteral("LISTE_CODE_ETAT_CIVIL")))
        Load();
}

void TCodesEtatsCivils::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_CODE_ETAT_CIVIL");
    KeyField = QStringLiteral("ETAT_CIVIL_ID");
    CounterName = QStringLiteral("CodeEtatCivil");
}

void TCodesEtatsCivils::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *c = new TCodeEtatCivil;
        Items.append(c);
        c->Id = q.FieldByName(QStringLiteral("ETAT_CIVIL_ID")).AsInteger();
        c->CODE_ETAT_CIVIL = q.FieldByName(QStringLiteral("CODE_ETAT_CIVIL")).AsInteger();
        c->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        q.Next();
    }
}

// The key is not among the fields set here; a column added to LoadItems must be added here too.
void TCodesEtatsCivils::WriteItem(int index)
{
    const TCodeEtatCivil *c = GetCode(index);
    Query->FieldByName(QStringLiteral("CODE_ETAT_CIVIL")).SetAsInteger(c->CODE_ETAT_CIVIL);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->LIBELLE);
}
