#include "model/student/Class_Sorties.h"

#include "core/FieldFlags.h"


void TLibSorties::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM TYPE_SORTIE ORDER BY LIBELLE");
    KeyField = QStringLiteral("TYPE_SORTIE_ID");
    CounterName = QStringLiteral("TYPE_SORTIE");
}

void TLibSorties::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSortie;
        s->Id = Query->FieldByName(QStringLiteral("TYPE_SORTIE_ID")).AsInteger();
        s->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        s->CODE_SORTIE = Query->FieldByName(QStringLiteral("CODE_SORTIE")).AsString();
        s->TYPE_SORTIE = Query->FieldByName(QStringLiteral("TYPE_SORTIE")).AsInteger();
        Items.append(s);
        Query->Next();
    }
}

void TLibSorties::WriteItem(int index)
{
    const TSortie *s = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), s->LIBELLE);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_SORTIE")), s->CODE_SORTIE);
    SetFieldInteger(Query->FieldByName(QStringLiteral("TYPE_SORTIE")), s->TYPE_SORTIE);
}
