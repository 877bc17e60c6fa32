/*
 * Maps the rows of ETIQUETTES to TEtiquette items and back, on top of the TDistributor collection.
 * Constructing the collection loads it: SetSQL supplies the query, key and counter names, and
 * LoadItems builds one item per row. WriteItem is the reverse path, copying one item into the
 * fields of the shared Query. The content passes through a pair of byte and text helpers in both
 * directions, so those two must stay inverse to each other.
 */
#include "documents/Class_Etiquettes.h"

namespace {
// The content column is a memo: RTF is seven-bit, and any other byte is kept
// one character a byte, so what was written reads back the same.
QString EtiquetteContenuTexte(const QByteArray &bytes)
{
    // Latin-1 maps each byte to the character of the same value: 0xE9 becomes U+00E9, which
    // toLatin1 turns back into 0xE9.
    return QString::fromLatin1(bytes);
}

QByteArray EtiquetteContenuOctets(const QString &text)
{
    // A character above 0xFF cannot have come from EtiquetteContenuTexte and has no Latin-1 byte.
    // One is enough to switch the whole text to UTF-8, so an é beside a € comes out as two bytes,
    // not one.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    return text.toLatin1();
}

// Never a null string: the row kept after an insert must compare equal to
// the empty text the server stores.
QString EtiquetteTexte(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

TEtiquettes::TEtiquettes()
{
    // Virtual calls made during construction stop at this class: overrides in a class derived from
    // it would not be reached from here.
    Load();
}

void TEtiquettes::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM ETIQUETTES ORDER BY ETIQUETTE_ID");
    KeyField = QStringLiteral("ETIQUETTE_ID");
    CounterName = QStringLiteral("ETIQUETTE");
}

void TEtiquettes::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *e = new TEtiquette;
        // The item joins the list before its fields are read, so an exception midway leaves it
        // there partly filled.
        Items.append(e);
        e->Id = q.FieldByName(QStringLiteral("ETIQUETTE_ID")).AsInteger();
        e->Nom = q.FieldByName(QStringLiteral("NOM")).AsString();
        e->ReferenceEtiq = q.FieldByName(QStringLiteral("REFERENCE_ETIQ")).AsString();
        e->TotEtiqHorizontal = q.FieldByName(QStringLiteral("TOT_ETIQ_HORIZONTAL")).AsInteger();
        e->TotEtiqVertical = q.FieldByName(QStringLiteral("TOT_ETIQ_VERTICAL")).AsInteger();
        e->Hauteur = q.FieldByName(QStringLiteral("HAUTEUR")).AsFloat();
        e->Largeur = q.FieldByName(QStringLiteral("LARGEUR")).AsFloat();
        e->MargeSuperieure = q.FieldByName(QStringLiteral("MARGE_SUPERIEURE")).AsFloat();
        e->MargeLaterale = q.FieldByName(QStringLiteral("MARGE_LATERALE")).AsFloat();
        e->PasHorizontal = q.FieldByName(QStringLiteral("PAS_HORIZONTAL")).AsFloat();
        e->PasVertical = q.FieldByName(QStringLiteral("PAS_VERTICAL")).AsFloat();
        e->MargeIntSuperieur = q.FieldByName(QStringLiteral("MARGE_INT_SUPERIEUR")).AsFloat();
        e->MargeIntLaterale = q.FieldByName(QStringLiteral("MARGE_INT_LATERALE")).AsFloat();
        e->Contenu = EtiquetteContenuOctets(q.FieldByName(QStringLiteral("CONTENU")).AsString());
    }
}

// The key is not written here. A column added to the table needs a line both here and in
// LoadItems, under the same name.
void TEtiquettes::WriteItem(int index)
{
    const TEtiquette *e = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("NOM")).SetAsString(EtiquetteTexte(e->Nom));
    q.FieldByName(QStringLiteral("REFERENCE_ETIQ")).SetAsString(EtiquetteTexte(e->ReferenceEtiq));
    q.FieldByName(QStringLiteral("TOT_ETIQ_HORIZONTAL")).SetAsInteger(e->TotEtiqHorizontal);
    q.FieldByName(QStringLiteral("TOT_ETIQ_VERTICAL")).SetAsInteger(e->TotEtiqVertical);
    q.FieldByName(QStringLiteral("HAUTEUR")).SetAsFloat(e->Hauteur);
    q.FieldByName(QStringLiteral("LARGEUR")).SetAsFloat(e->Largeur);
    q.FieldByName(QStringLiteral("MARGE_SUPERIEURE")).SetAsFloat(e->MargeSuperieure);
    q.FieldByName(QStringLiteral("MARGE_LATERALE")).SetAsFloat(e->MargeLaterale);
    q.FieldByName(QStringLiteral("PAS_HORIZONTAL")).SetAsFloat(e->PasHorizontal);
    q.FieldByName(QStringLiteral("PAS_VERTICAL")).SetAsFloat(e->PasVertical);
    q.FieldByName(QStringLiteral("MARGE_INT_SUPERIEUR")).SetAsFloat(e->MargeIntSuperieur);
    q.FieldByName(QStringLiteral("MARGE_INT_LATERALE")).SetAsFloat(e->MargeIntLaterale);
    q.FieldByName(QStringLiteral("CONTENU")).SetAsString(EtiquetteContenuTexte(e->Contenu));
}

TEtiquette *TEtiquettes::AddEtiquette(TEtiquette *etiquette)
{
    // The cast is unchecked and relies on Add returning a TEtiquette.
    return static_cast<TEtiquette *>(TDistributor::Add(etiquette));
}

void TEtiquettes::DeleteEtiquette(TEtiquette *etiquette)
{
    TDistributor::Delete(etiquette);
}
