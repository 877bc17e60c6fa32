#include "model/student/Class_Parents.h"

#include "core/FieldFlags.h"


TParent *TParents::FindById(int id) const
{
    return FindItemById<TParent>(Items, id);
}

void TParents::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM PARENT ORDER BY PARENT_ID");
    KeyField = QStringLiteral("PARENT_ID");
    CounterName = QStringLiteral("PARENT");
}

void TParents::LoadItems()
{
    while (!Query->Eof()) {
        auto *p = new TParent;
        p->Id = Query->FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        p->CODE_LOGIN = Query->FieldByName(QStringLiteral("CODE_LOGIN")).AsString();
        p->MOT_PASSE = Query->FieldByName(QStringLiteral("MOT_PASSE")).AsString();
        p->NOM = Query->FieldByName(QStringLiteral("NOM")).AsString();
        p->PRENOM = Query->FieldByName(QStringLiteral("PRENOM")).AsString();
        p->TYPE_CIVILITE = Query->FieldByName(QStringLiteral("TYPE_CIVILITE")).AsInteger();
        p->FLG_STATUT = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_STATUT")));
        p->FLG_RESP2 = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_RESP2")));
        p->DATE_MODIF = Query->FieldByName(QStringLiteral("DATE_MODIF")).AsDateTime();
        Items.append(p);
        Query->Next();
    }
}

void TParents::WriteItem(int index)
{
    const TParent *p = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_LOGIN")), p->CODE_LOGIN);
    SetFieldText(Query->FieldByName(QStringLiteral("MOT_PASSE")), p->MOT_PASSE);
    SetFieldText(Query->FieldByName(QStringLiteral("NOM")), p->NOM);
    SetFieldText(Query->FieldByName(QStringLiteral("PRENOM")), p->PRENOM);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("TYPE_CIVILITE")), p->TYPE_CIVILITE);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_STATUT")), p->FLG_STATUT);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_RESP2")), p->FLG_RESP2);
    SetStamp(Query->FieldByName(QStringLiteral("DATE_MODIF")), p->DATE_MODIF);
}

TParentEleve *TParentsEleves::FindById(int id) const
{
    return FindItemById<TParentEleve>(Items, id);
}

TParentEleve *TParentsEleves::FindByEleve(int eleveId, bool second) const
{
    TParentEleve *found = nullptr;
    for (TBaseObject *item : Items) {
        auto *link = static_cast<TParentEleve *>(item);
        if (link->ELEVE_ID == eleveId && link->FLG_RESP2 == second)
            found = link;
    }
    return found;
}

void TParentsEleves::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM PARENT_ELEVE ORDER BY PARENT_ELEVE_ID");
    KeyField = QStringLiteral("PARENT_ELEVE_ID");
    CounterName = QStringLiteral("PARENT_ELEVE");
}

void TParentsEleves::LoadItems()
{
    while (!Query->Eof()) {
        auto *link = new TParentEleve;
        link->Id = Query->FieldByName(QStringLiteral("PARENT_ELEVE_ID")).AsInteger();
        link->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        link->PARENT_ID = Query->FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        link->FLG_STATUT = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_STATUT")));
        link->FLG_RESP2 = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_RESP2")));
        Items.append(link);
        Query->Next();
    }
}

void TParentsEleves::WriteItem(int index)
{
    const TParentEleve *link = GetItem(index);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("ELEVE_ID")), link->ELEVE_ID);
    SetFieldIntegerAlways(Query->FieldByName(QStringLiteral("PARENT_ID")), link->PARENT_ID);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_STATUT")), link->FLG_STATUT);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_RESP2")), link->FLG_RESP2);
}
