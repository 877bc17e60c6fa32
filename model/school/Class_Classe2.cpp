#include "model/school/Class_Classe2.h"

#include "core/SqlValues.h"

TClasses2::TClasses2()
{
    Load();
}

void TClasses2::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM CLASSE2");
    KeyField = QStringLiteral("CLASSE_ID");
    CounterName = QStringLiteral("CLASSE2");
}

void TClasses2::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TClasse2;
        Items.append(c);
        c->Id = Query->FieldByName(QStringLiteral("CLASSE_ID")).AsInteger();
        c->CODE_CLASSE = Query->FieldByName(QStringLiteral("CODE_CLASSE")).AsString();
        c->IMPLANTATION = Query->FieldByName(QStringLiteral("IMPLANTATION")).AsString();
        c->NUM_SERVICE = Query->FieldByName(QStringLiteral("NUM_SERVICE")).AsInteger();
        Query->Next();
    }
}

void TClasses2::WriteItem(int index)
{
    const TClasse2 *c = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("CODE_CLASSE")), c->CODE_CLASSE);
    SetFieldText(Query->FieldByName(QStringLiteral("IMPLANTATION")), c->IMPLANTATION);
    Query->FieldByName(QStringLiteral("NUM_SERVICE")).SetAsInteger(c->NUM_SERVICE);
}

bool TClasses2::SaveItem(TBaseObject *item, bool)
{
    // The identifier is never left to the database: there are no identity columns.
    return TDistributor::SaveItem(item, false);
}

TClasse2 *TClasses2::Find(const QString &classCode, const QString &site) const
{
    const QString code = classCode.trimmed();
    const QString where = site.trimmed();
    for (TBaseObject *item : Items) {
        auto *c = static_cast<TClasse2 *>(item);
        if (c->IMPLANTATION.trimmed() == where && c->CODE_CLASSE.trimmed() == code)
            return c;
    }
    return nullptr;
}

void TClasses2::Reload()
{
    qDeleteAll(Items);
    Items.clear();
    Query->First();
    LoadItems();
}
