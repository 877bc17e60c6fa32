/*
 * Loads and writes the school's predefined comments and links each one to its heading. Loading
 * takes two passes: the rows are read with the number of their heading, then the numbers are
 * turned into pointers within the same list. The school object creates the collection on first
 * request and keeps it in its cache.
 */
#include "model/evaluation/Class_Commentaires.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"

#include <memory>

TCommentaires::TCommentaires()
{
    Load();
}

void TCommentaires::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM COMMENTAIRES ORDER BY COMMENTAIRE_ID");
    KeyField = QStringLiteral("COMMENTAIRE_ID");
    CounterName = QStringLiteral("COMMENTAIRES");
}

void TCommentaires::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TCommentaire;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->Numero = Query->FieldByName(QStringLiteral("NUMERO")).AsString();
        c->Libelle = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        c->Conseil = Query->FieldByName(QStringLiteral("CONSEIL")).AsString();
        c->TypeCommentaire =
            static_cast<std::uint8_t>(Query->FieldByName(QStringLiteral("TYPE_COMMENTAIRE")).AsInteger());
        c->ParentId = Query->FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        Query->Next();
    }
    // Once every row is read: a heading read after its comments is theirs too.
    for (int i = 0; i < Count(); ++i) {
        TCommentaire *c = GetItem(i);
        // A number of 0 or less means no heading, and a number not found in the list gives null as
        // well.
        c->Parent = c->ParentId > 0 ? FindById(c->ParentId) : nullptr;
        // A comment that names itself is treated as having no heading, so that following Parent
        // cannot circle on it.
        if (c->Parent == c)
            c->Parent = nullptr;
    }
}

// The heading is stored from Parent, not from ParentId, so moving a comment means changing the
// pointer. A heading not yet saved has no usable number and is passed over.
void TCommentaires::WriteItem(int index)
{
    const TCommentaire *c = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("NUMERO")), c->Numero);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->Libelle);
    SetFieldText(Query->FieldByName(QStringLiteral("CONSEIL")), c->Conseil);
    Query->FieldByName(QStringLiteral("TYPE_COMMENTAIRE")).SetAsInteger(c->TypeCommentaire);
    // A new comment keeps its heading; without one the column keeps its value.
    if (c->Parent && c->Parent->Id > 0)
        Query->FieldByName(QStringLiteral("PARENT_ID")).SetAsInteger(c->Parent->Id);
}

TCommentaire *TCommentaires::FindById(int id) const
{
    return FindItemById<TCommentaire>(Items, id);
}

TCommentaires *TEcole::GetCommentaires()
{
    return Cache(TCacheEcole::Commentaires).GetOrCreate<TCommentaires>([] {
        return std::make_unique<TCommentaires>();
    });
}
