#include "model/school/Class_User.h"

TAllUsers::TAllUsers() : TDistributor(true)
{
    Load();
}

void TAllUsers::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM UTILISATEUR");
    KeyField.clear();
    CounterName.clear();
}

void TAllUsers::LoadItems()
{
    while (!Query->Eof()) {
        auto *u = new TQuioUser;
        Items.append(u);
        u->USER_CODE = Query->FieldByName(QStringLiteral("USER_CODE")).AsString();
        u->NOM = Query->FieldByName(QStringLiteral("NOM")).AsString();
        u->PRENOM = Query->FieldByName(QStringLiteral("PRENOM")).AsString();
        Query->Next();
    }
}

TQuioUser *TAllUsers::FindByCode(const QString &code) const
{
    const QString wanted = code.trimmed();
    for (TBaseObject *item : Items) {
        auto *u = static_cast<TQuioUser *>(item);
        if (u->USER_CODE.compare(wanted, Qt::CaseInsensitive) == 0)
            return u;
    }
    return nullptr;
}
