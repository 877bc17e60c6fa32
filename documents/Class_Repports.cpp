/*
 * Stores the saved lists (REPPORT) and their columns (REPPORT_ITEM) as two levels of collections.
 * TRepports loads the lists at once, while each TRepport creates its TRepportItems at the first
 * GetItems call, with the list's identifier bound to the query. Columns depend on that identifier,
 * so a new list must be saved before its columns are added and saved. Deleting a list removes its
 * columns too, and RunInRepportTransaction makes the two one unit of work.
 */
#include "documents/Class_Repports.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "platform/TDatabase.h"

// Calls can be nested: the outermost one owns the transaction, and an inner one finds it open and
// just runs its work. Without a main database the work runs with no transaction around it.
void RunInRepportTransaction(const std::function<void()> &work)
{
    TDatabase *db = DataModule1 ? DataModule1->DBItm : nullptr;
    if (!db || db->InTransaction()) {
        work();
        return;
    }
    db->StartTransaction();
    try {
        work();
    } catch (...) {
        db->Rollback();
        throw;
    }
    db->Commit();
}

namespace {
// A text never written as a null string: the row's cached value must read
// back as the empty text the server keeps, or a later update of the same row
// would compare it with NULL and find no row.
QString TexteRepport(const QString &texte)
{
    // Qt tells a null string from an empty one; only the null one is replaced, any other text
    // passes through unchanged.
    return texte.isNull() ? QStringLiteral("") : texte;
}
} // namespace

// ---- columns

TRepportItems::TRepportItems(TRepport *parent) : m_parent(parent)
{
    // m_parent is set by the initialiser list before this call, as SetSQL reads the parent's
    // identifier.
    Load();
}

void TRepportItems::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM REPPORT_ITEM WHERE PARENT_REPPORT_ID = :iRepport "
                               "ORDER BY REPPORT_ITEM_ID");
    KeyField = QStringLiteral("REPPORT_ITEM_ID");
    CounterName = QStringLiteral("REPPORT_ITEM");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    // A list that is not saved yet has no columns to find: its identifier of -1, also used when
    // there is no parent, matches no stored list.
    Query->ParamByName(QStringLiteral("iRepport")).SetAsInteger(m_parent ? m_parent->Id : -1);
}

void TRepportItems::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *c = new TRepportItem;
        Items.append(c);
        c->Id = q.FieldByName(QStringLiteral("REPPORT_ITEM_ID")).AsInteger();
        c->ParentRepportId = q.FieldByName(QStringLiteral("PARENT_REPPORT_ID")).AsInteger();
        c->CodeDocument = q.FieldByName(QStringLiteral("CODE_DOCUMENT")).AsInteger();
        c->Titre = q.FieldByName(QStringLiteral("TITRE")).AsString();
        c->Operateur1 = q.FieldByName(QStringLiteral("OPERATEUR1")).AsString();
        c->Condition1 = q.FieldByName(QStringLiteral("CONDITION1")).AsString();
        c->Operateur2 = q.FieldByName(QStringLiteral("OPERATEUR2")).AsString();
        c->Condition2 = q.FieldByName(QStringLiteral("CONDITION2")).AsString();
        c->Position = q.FieldByName(QStringLiteral("POSITION")).AsInteger();
        c->Longueur = q.FieldByName(QStringLiteral("LONGUEUR")).AsInteger();
        c->IndexPos = q.FieldByName(QStringLiteral("INDEX_POS")).AsInteger();
    }
}

void TRepportItems::WriteItem(int index)
{
    const TRepportItem *c = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("PARENT_REPPORT_ID")).SetAsInteger(c->ParentRepportId);
    q.FieldByName(QStringLiteral("CODE_DOCUMENT")).SetAsInteger(c->CodeDocument);
    q.FieldByName(QStringLiteral("TITRE")).SetAsString(TexteRepport(c->Titre));
    q.FieldByName(QStringLiteral("OPERATEUR1")).SetAsString(TexteRepport(c->Operateur1));
    q.FieldByName(QStringLiteral("CONDITION1")).SetAsString(TexteRepport(c->Condition1));
    q.FieldByName(QStringLiteral("OPERATEUR2")).SetAsString(TexteRepport(c->Operateur2));
    q.FieldByName(QStringLiteral("CONDITION2")).SetAsString(TexteRepport(c->Condition2));
    q.FieldByName(QStringLiteral("POSITION")).SetAsInteger(c->Position);
    q.FieldByName(QStringLiteral("LONGUEUR")).SetAsInteger(c->Longueur);
    q.FieldByName(QStringLiteral("INDEX_POS")).SetAsInteger(c->IndexPos);
}

TRepportItem *TRepportItems::Add(TRepportItem *item)
{
    // The identifier is taken at each call, not when the columns were read. If the query was bound
    // to -1 and the list has since been saved as 12, the column gets 12.
    if (m_parent)
        item->ParentRepportId = m_parent->Id;
    TDistributor::Add(item);
    return item;
}

// Codes are not checked for duplicates when columns are added; the first match in the collection's
// order is returned.
TRepportItem *TRepportItems::FindByCode(int codeDocumentId) const
{
    for (TBaseObject *item : Items)
        if (static_cast<TRepportItem *>(item)->CodeDocument == codeDocumentId)
            return static_cast<TRepportItem *>(item);
    return nullptr;
}

// ---- lists

TRepport::TRepport() = default;
TRepport::~TRepport() = default;

TRepportItems *TRepport::GetItems()
{
    // Later calls return the same collection, with any unsaved changes to the columns. It belongs
    // to the list and must not be used after the list is freed.
    if (!m_items)
        m_items = std::make_unique<TRepportItems>(this);
    return m_items.get();
}

TRepports::TRepports()
{
    Load();
}

void TRepports::SetSQL()
{
    // The identifier settles the order of lists that share a name, so it is the same at each load.
    SelectSQL = QStringLiteral("SELECT * FROM REPPORT ORDER BY NOM, REPPORT_ID");
    KeyField = QStringLiteral("REPPORT_ID");
    CounterName = QStringLiteral("REPPORT");
}

void TRepports::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *r = new TRepport;
        Items.append(r);
        r->Id = q.FieldByName(QStringLiteral("REPPORT_ID")).AsInteger();
        r->Nom = q.FieldByName(QStringLiteral("NOM")).AsString();
        r->GroupeId = q.FieldByName(QStringLiteral("GROUPE_ID")).AsInteger();
        r->PrintTotalGroupe = FlagIsOne(q.FieldByName(QStringLiteral("FLG_PRINT_TOTAL_GRP")));
        r->GroupeParPage = FlagIsOne(q.FieldByName(QStringLiteral("FLG_PRINT_GRP_PAGE")));
        // Just 2 means landscape; any other stored number, such as 0 or 3, is read as portrait.
        // WriteItem applies the same rule on the way back.
        r->Orientation = q.FieldByName(QStringLiteral("ORIENTATION_PAPIER")).AsInteger() == 2 ? 2 : 1;
    }
}

void TRepports::WriteItem(int index)
{
    const TRepport *r = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("NOM")).SetAsString(TexteRepport(r->Nom));
    // A list saved without a group no longer has one.
    if (r->GroupeId > 0)
        q.FieldByName(QStringLiteral("GROUPE_ID")).SetAsInteger(r->GroupeId);
    else
        q.FieldByName(QStringLiteral("GROUPE_ID")).Clear();
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_PRINT_TOTAL_GRP")), r->PrintTotalGroupe);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_PRINT_GRP_PAGE")), r->GroupeParPage);
    q.FieldByName(QStringLiteral("ORIENTATION_PAPIER")).SetAsInteger(r->Orientation == 2 ? 2 : 1);
}

TRepport *TRepports::FindById(int id) const
{
    return FindItemById<TRepport>(Items, id);
}

TRepport *TRepports::Add(TRepport *item)
{
    // Tested before the base Add, so a refused list is not in the collection and stays with its
    // caller. A name of spaces alone counts as blank.
    if (item->Nom.trimmed().isEmpty())
        throw ERepportError(QStringLiteral("Un nom est obligatoire pour ce rapport"));
    TDistributor::Add(item);
    return item;
}

void TRepports::Delete(TRepport *item)
{
    if (!item || !Items.contains(item))
        return;
    // Before the columns go from the list.
    ExigeDroit(*DroitEcriture());
    // The columns are deleted and saved before the list they refer to. If a later step raises, the
    // rollback brings their rows back in the database.
    RunInRepportTransaction([&] {
        TRepportItems *colonnes = item->GetItems();
        // Each Delete takes the column out of the collection, so the next one is again at index 0
        // and the loop ends when none is left.
        while (colonnes->Count() > 0)
            colonnes->Delete(colonnes->GetItem(0));
        colonnes->Save();
        // The class name is needed: a plain Delete would call this method again. The Save that
        // follows writes the whole collection, so other pending changes to the lists go with it.
        TDistributor::Delete(item);
        Save();
    });
}
