#include "model/school/Class_Organisme.h"

#include "core/FieldFlags.h"

#include "core/SqlValues.h"

namespace {
const TMemberColumn<TOrganisme, QString> kOrganismeColumns[] = {
    {"NOM", &TOrganisme::NOM},
    {"ADRESSE", &TOrganisme::ADRESSE},
    {"NUMERO", &TOrganisme::NUMERO},
    {"BOITE", &TOrganisme::BOITE},
    {"CODE_POSTAL", &TOrganisme::CODE_POSTAL},
    {"LOCALITE", &TOrganisme::LOCALITE},
    {"PAYS", &TOrganisme::PAYS},
    {"TELEPHONE", &TOrganisme::TELEPHONE},
    {"PERSONNE_CONTACT", &TOrganisme::PERSONNE_CONTACT},
};
} // namespace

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
        o->Id = Query->FieldByName(KeyField).AsInteger();
        for (const auto &c : kOrganismeColumns)
            o->*c.member = Query->FieldByName(QString::fromLatin1(c.name)).AsString();
        Query->Next();
    }
}

void TOrganismes::WriteItem(int index)
{
    const TOrganisme *o = GetItem(index);
    for (const auto &c : kOrganismeColumns)
        SetFieldText(Query->FieldByName(QString::fromLatin1(c.name)), o->*c.member);
}

TOrganisme *TOrganismes::FindById(int id) const
{
    return FindItemById<TOrganisme>(Items, id);
}
