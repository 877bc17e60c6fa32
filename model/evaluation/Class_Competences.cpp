#include "model/evaluation/Class_Competences.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"

TCompetenceCommune *TCatalogueCompetences::FindCommune(int id) const
{
    return FindItemById<TCompetenceCommune>(Items, id);
}

void TCatalogueCompetences::SetSQL()
{
    SelectSQL = QString::fromLatin1(m_table.select);
    KeyField = QString::fromLatin1(m_table.key);
    CounterName = QString::fromLatin1(m_table.counter);
}

void TCatalogueCompetences::LoadItems()
{
    while (!Query->Eof()) {
        TCompetenceCommune *c = NewItem();
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->Famille = Query->FieldByName(QStringLiteral("FAMILLE")).AsString();
        c->Numero = Query->FieldByName(QStringLiteral("NUMERO")).AsString();
        c->Libelle = Query->FieldByName(QString::fromLatin1(m_table.labelColumn)).AsString();
        c->ParentId = Query->FieldByName(QStringLiteral("PARENT_COMPETENCE_ID")).AsInteger();
        c->Titre = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_TITRE")));
        Query->Next();
    }
}

void TCatalogueCompetences::WriteItem(int index)
{
    const auto *c = static_cast<const TCompetenceCommune *>(Items[index]);
    SetFieldText(Query->FieldByName(QStringLiteral("FAMILLE")), c->Famille);
    SetFieldText(Query->FieldByName(QStringLiteral("NUMERO")), c->Numero);
    SetFieldText(Query->FieldByName(QString::fromLatin1(m_table.labelColumn)), c->Libelle);
    TField &parent = Query->FieldByName(QStringLiteral("PARENT_COMPETENCE_ID"));
    if (c->ParentId > 0)
        parent.SetAsInteger(c->ParentId);
    else
        parent.Clear();
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_TITRE")), c->Titre);
    if (m_table.dotInLibelle)
        Query->FieldByName(QStringLiteral("LIBELLE")).SetAsString(QStringLiteral("."));
}

TCompetences::TCompetences()
    : TCatalogueCompetences({"SELECT * FROM COMPETENCES ORDER BY FAMILLE, NUMERO, LIBELLE", "COMPETENCE_ID",
                             "COMPETENCES", "LIBELLE2", true})
{
    Load();
}

TCompetencesPIA::TCompetencesPIA()
    : TCatalogueCompetences({"SELECT * FROM COMPETENCES_PIA ORDER BY COMPETENCE_PIA_ID", "COMPETENCE_PIA_ID",
                             "COMPETENCES_PIA", "LIBELLE", false})
{
    Load();
}
