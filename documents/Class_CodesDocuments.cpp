#include "documents/Class_CodesDocuments.h"

#include "core/base/Exception.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TMemTable.h"

TCodesDocuments::TCodesDocuments(int usage) : TDistributor(true), m_usage(usage)
{
    Load();
}

void TCodesDocuments::SetSQL()
{
    QString filtre;
    switch (m_usage) {
    case 1: filtre = QStringLiteral(" WHERE TYPE_USAGE = 1 OR TYPE_USAGE = 3"); break;
    case 2: filtre = QStringLiteral(" WHERE TYPE_USAGE = 2 OR TYPE_USAGE = 3"); break;
    case 3: filtre = QStringLiteral(" WHERE TYPE_ETIQUETTE = 1"); break;
    default: break;
    }
    SelectSQL = QStringLiteral("SELECT CODEDOCUMENT_ID, NOM_CODE, LIBELLE_CHAMPS, PARENT_ID, FLG_STATIC "
                               "FROM CODE_DOCUMENTS") +
                filtre + QStringLiteral(" ORDER BY CODEDOCUMENT_ID");
    KeyField = QStringLiteral("CODEDOCUMENT_ID");
}

void TCodesDocuments::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *c = new TCodeDocument;
        Items.append(c);
        c->Id = q.FieldByName(QStringLiteral("CODEDOCUMENT_ID")).AsInteger();
        c->NomCode = q.FieldByName(QStringLiteral("NOM_CODE")).AsString();
        c->LibelleChamps = q.FieldByName(QStringLiteral("LIBELLE_CHAMPS")).AsString();
        c->ParentId = q.FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        c->Statique = q.FieldByName(QStringLiteral("FLG_STATIC")).AsInteger() == 1;
        q.Next();
    }
}

void TCodesDocuments::WriteItem(int)
{
    throw Exception(QStringLiteral("Les codes de fusion des documents ne sont pas modifiables."));
}

TCodeDocument *TCodesDocuments::FindById(int id) const
{
    for (TBaseObject *item : Items)
        if (item->Id == id)
            return static_cast<TCodeDocument *>(item);
    return nullptr;
}

TCodesDocuments *TEcole::GetCodesDocuments()
{
    return Cache(TCacheEcole::CodesDocuments).GetOrCreate<TCodesDocuments>(
        [] { return std::make_unique<TCodesDocuments>(2); });
}

void TEcole::RemplitDonneesEleves(TMemTable &donnees, bool avecSortis)
{
    TCodesDocuments *codes = GetCodesDocuments();
    RemplitDonneesEleves(donnees, avecSortis, [codes](int numero) {
        const TCodeDocument *code = codes->FindById(numero);
        return code ? code->NomCode : QString();
    });
}
