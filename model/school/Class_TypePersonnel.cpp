#include "model/school/Class_TypePersonnel.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"

TPersonnelsTypes::TPersonnelsTypes()
{
    Load();
}

void TPersonnelsTypes::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM PERSONNEL_TYPE ORDER BY LIBELLE");
    KeyField = QStringLiteral("PERSONNEL_TYPE_ID");
    CounterName = QStringLiteral("PERSONNEL_TYPE");
}

void TPersonnelsTypes::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *t = new TPersonnelType;
        Items.append(t);
        t->Id = q.FieldByName(QStringLiteral("PERSONNEL_TYPE_ID")).AsInteger();
        t->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        t->FLG_EXTERNE = FlagIsOne(q.FieldByName(QStringLiteral("FLG_EXTERNE")));
        q.Next();
    }
}

void TPersonnelsTypes::WriteItem(int index)
{
    const TPersonnelType *t = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), t->LIBELLE);
    SetFlagOneOrZero(Query->FieldByName(QStringLiteral("FLG_EXTERNE")), t->FLG_EXTERNE);
}

TPersonnelType *TPersonnelsTypes::FindById(int id) const
{
    return FindItemById<TPersonnelType>(Items, id);
}

TPersonnelType *TPersonnelsTypes::FindByLibelle(const QString &libelle) const
{
    const QString cherche = libelle.trimmed();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->LIBELLE.compare(cherche, Qt::CaseInsensitive) == 0)
            return GetItem(i);
    return nullptr;
}

TPersonnelType *TPersonnelsTypes::Add(TPersonnelType *type)
{
    m_retires.Reprend(type);
    TDistributor::Add(type);
    return type;
}

bool TPersonnelsTypes::IsUtilise(const TPersonnelType *type) const
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(PERSONNEL_ID) FROM PERSONNEL WHERE TYPE_PERSONNEL = :iType"));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(type->Id);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

void TPersonnelsTypes::Delete(TPersonnelType *type)
{
    if (IsUtilise(type))
        throw EPersonnelTypeUtiliser(QStringLiteral("Cet objet est utilisé dans une autre table"));
    const bool jamaisEnregistre = type->Id == -1 && Items.contains(type);
    TDistributor::Delete(type);
    if (jamaisEnregistre)
        m_retires.Garde(type);
}

TPersonnelsTypes *TEcole::GetPersonnelsTypes()
{
    return Cache(TCacheEcole::PersonnelsTypes).GetOrCreate<TPersonnelsTypes>([] {
        return std::make_unique<TPersonnelsTypes>();
    });
}
