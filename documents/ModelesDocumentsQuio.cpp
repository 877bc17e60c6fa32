/*
 * Keeps the DOCUMENT_QUIO rows in memory as one collection shared by the program, and copies an
 * item back into the query's fields when it is saved. The constructor starts the base class's
 * Load; SetSQL supplies the statement, the key and the counter, LoadItems turns rows into items,
 * and WriteItem does the reverse for one index. The shared collection is null until
 * SetModelesDocumentsQuio hands one over.
 */
#include "documents/ModelesDocumentsQuio.h"

#include "core/FieldFlags.h"

namespace {
std::unique_ptr<TModelesDocumentsQuio> &ModelesInstance()
{
    // Built at the first call, so code that runs during static initialisation still finds a valid,
    // null pointer.
    static std::unique_ptr<TModelesDocumentsQuio> modeles;
    return modeles;
}
} // namespace

TModelesDocumentsQuio *ModelesDocumentsQuio()
{
    return ModelesInstance().get();
}

void SetModelesDocumentsQuio(std::unique_ptr<TModelesDocumentsQuio> modeles)
{
    // The previous collection is destroyed here, so pointers got earlier from
    // ModelesDocumentsQuio() dangle afterwards. Passing null frees it.
    ModelesInstance() = std::move(modeles);
}

TModelesDocumentsQuio::TModelesDocumentsQuio()
{
    // Virtual calls made during construction stop at this class: overrides of a further derived
    // class would not take part in this load.
    Load();
}

void TModelesDocumentsQuio::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM DOCUMENT_QUIO ORDER BY DOCUMENT_QUIO_ID");
    KeyField = QStringLiteral("DOCUMENT_QUIO_ID");
    CounterName = QStringLiteral("ModeleDocumentQuio");
}

void TModelesDocumentsQuio::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *m = new TModeleModeleDocumentQuio;
        // GetItem casts without a check, so nothing but this type may enter Items.
        Items.append(m);
        m->Id = q.FieldByName(QStringLiteral("DOCUMENT_QUIO_ID")).AsInteger();
        m->TypeModule = q.FieldByName(QStringLiteral("TYPE_MODULE")).AsInteger();
        m->TypeSousModule = q.FieldByName(QStringLiteral("TYPE_SOUS_MODULE")).AsInteger();
        m->TypeFonction = q.FieldByName(QStringLiteral("TYPE_FONCTION")).AsInteger();
        m->Libelle = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        const TField &layout = q.FieldByName(QStringLiteral("LAYOUT"));
        // A null layout leaves the array empty, and WriteItem turns an empty array back into null.
        if (!layout.IsNull())
            m->Layout = layout.AsBytes();
        m->Custom = FlagIsOne(q.FieldByName(QStringLiteral("FLG_CUSTOM")));
        m->Version = q.FieldByName(QStringLiteral("VERSION")).AsInteger();
    }
}

void TModelesDocumentsQuio::WriteItem(int index)
{
    const TModeleModeleDocumentQuio *m = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("DOCUMENT_QUIO_ID")).SetAsInteger(m->Id);
    q.FieldByName(QStringLiteral("TYPE_MODULE")).SetAsInteger(m->TypeModule);
    q.FieldByName(QStringLiteral("TYPE_SOUS_MODULE")).SetAsInteger(m->TypeSousModule);
    q.FieldByName(QStringLiteral("TYPE_FONCTION")).SetAsInteger(m->TypeFonction);
    // Never a null string: an update of the same row later compares the
    // cached value, which must be the empty text the server keeps.
    q.FieldByName(QStringLiteral("LIBELLE")).SetAsString(m->Libelle.isNull() ? QStringLiteral("") : m->Libelle);
    if (m->Layout.isEmpty())
        q.FieldByName(QStringLiteral("LAYOUT")).Clear();
    else
        q.FieldByName(QStringLiteral("LAYOUT")).SetAsBytes(m->Layout);
    q.FieldByName(QStringLiteral("VERSION")).SetAsInteger(m->Version);
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_CUSTOM")), m->Custom);
}
