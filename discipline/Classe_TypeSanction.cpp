/*
 * Loads the sanction types into a list on construction and answers lookups on it by identifier or
 * by label. Both label lookups go through one search, so they agree on what counts as a match. The
 * school hands out one cached list, built at the first request.
 */
#include "discipline/Classe_TypeSanction.h"

#include "model/school/QUIOCLASSE.h"

TTypeSanctions::TTypeSanctions() : TDistributor(true)
{
    Load();
}

void TTypeSanctions::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM TYPE_SANCTION ORDER BY TYPE_SANCTION_ID");
    KeyField = QStringLiteral("TYPE_SANCTION_ID");
}

void TTypeSanctions::LoadItems()
{
    for (Query->First(); !Query->Eof(); Query->Next()) {
        auto *t = new TTypeSanctionDetail;
        Items.append(t);
        t->TypeSanctionId = Query->FieldByName(QStringLiteral("TYPE_SANCTION_ID")).AsInteger();
        t->Libelle = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        t->Famille = Query->FieldByName(QStringLiteral("FAMILLE")).AsString();
    }
}

TTypeSanctionDetail *TTypeSanctions::FindById(int id) const
{
    for (TBaseObject *o : Items) {
        auto *t = static_cast<TTypeSanctionDetail *>(o);
        if (t->TypeSanctionId == id)
            return t;
    }
    return nullptr;
}

// Labels are compared in upper case and the first match wins; as the list is ordered by
// identifier, that is the lowest one. " retenue 2h " becomes "RETENUE 2H" and finds "Retenue 2H".
const TTypeSanctionDetail *TTypeSanctions::ParLibelle(const QString &libelle) const
{
    const QString cle = libelle.trimmed().toUpper();
    for (TBaseObject *o : Items) {
        const auto *t = static_cast<const TTypeSanctionDetail *>(o);
        if (t->Libelle.toUpper() == cle)
            return t;
    }
    return nullptr;
}

// Empty for an unknown label as well as for a type with an empty family.
QString TTypeSanctions::GetFamille(const QString &libelle) const
{
    const TTypeSanctionDetail *t = ParLibelle(libelle);
    return t ? t->Famille : QString();
}

int TTypeSanctions::GetIdByLibelle(const QString &libelle) const
{
    const TTypeSanctionDetail *t = ParLibelle(libelle);
    return t ? t->TypeSanctionId : 0;
}

TTypeSanctions *TEcole::GetTypeSanctions()
{
    return Cache(TCacheEcole::TypeSanctions).GetOrCreate<TTypeSanctions>([] {
        return std::make_unique<TTypeSanctions>();
    });
}
