/*
 * Loads and saves the log of documents and messages of one pupil or staff member for one school
 * year, and adds entries to it. TDocumentsEleve gives its base class the query and the reading and
 * writing of a row. The TEleve methods each build one entry and pass it to EnregistreDocument,
 * differing mainly in which identifier they fill. HasSmsId and HasSmsStatus carry the difference
 * between an empty field and a stored number from loading to writing.
 */
#include "model/student/Class_DocumentsEleve.h"

#include "core/SqlValues.h"
#include "core/base/TextRoutines.h"
#include "model/student/Class_Eleve.h"

#include <memory>

QString TDocumentEleve::GetLibelle() const
{
    // A message with a blank text falls back to the document name, like every other type.
    if (TYPE_COMMUNIC == tcSms && !SMS_TEXTE.trimmed().isEmpty())
        return SMS_TEXTE;
    return NOM_DOCUMENT;
}

TDocumentsEleve::TDocumentsEleve(int eleveId, int anneeScolaire) : m_eleveId(eleveId), m_annee(anneeScolaire)
{
    Load();
}

// m_eleveId holds the staff member's id here. m_personnel selects the column in SetSQL, so it is
// set before Load runs.
TDocumentsEleve::TDocumentsEleve(int personId, int anneeScolaire, bool personnel)
    : m_eleveId(personId), m_personnel(personnel), m_annee(anneeScolaire)
{
    Load();
}

// Rows are loaded newest first, so of several entries made from one model the latest is found;
// null when there is none. Messages are passed over even if their model id matches.
TDocumentEleve *TDocumentsEleve::FindByModele(int modeleId) const
{
    for (TBaseObject *item : Items) {
        auto *d = static_cast<TDocumentEleve *>(item);
        if (d->TYPE_COMMUNIC != tcSms && d->MODELE_DOCUMENT_ID == modeleId)
            return d;
    }
    return nullptr;
}

// Entries with the same sending date are ordered by id, the higher first; FindByModele relies on
// this order.
void TDocumentsEleve::SetSQL()
{
    // Both values are integers of the program, never typed text.
    SelectSQL = QStringLiteral("SELECT * FROM DOCUMENT_ELEVE WHERE %1 = %2 AND ANNEE_SCOLAIRE = %3 "
                               "ORDER BY DATE_ENVOI DESC, DOCUMENT_ELEVE_ID DESC")
                    .arg(m_personnel ? QStringLiteral("PERSONNEL_ID") : QStringLiteral("ELEVEID"))
                    .arg(m_eleveId)
                    .arg(m_annee);
    KeyField = QStringLiteral("DOCUMENT_ELEVE_ID");
    CounterName = QStringLiteral("DOCUMENT_ELEVE");
}

void TDocumentsEleve::LoadItems()
{
    auto text = [this](const char *c) { return Query->FieldByName(QLatin1String(c)).AsString(); };
    auto number = [this](const char *c) { return Query->FieldByName(QLatin1String(c)).AsInteger(); };
    while (!Query->Eof()) {
        auto *d = new TDocumentEleve;
        d->Id = number("DOCUMENT_ELEVE_ID");
        d->NOM_DOCUMENT = text("NOM_DOCUMENT");
        d->DATE_ENVOI = Query->FieldByName(QStringLiteral("DATE_ENVOI")).AsDateTime();
        d->TYPE_COMMUNIC = number("TYPE_COMMUNIC");
        d->MODELE_DOCUMENT_ID = number("MODELE_DOCUMENT_ID");
        d->SMS_ID = number("SMS_ID");
        // The number alone would not tell an empty field from a stored 0, so the flag records it
        // and WriteItem chooses its setter by it.
        d->HasSmsId = !Query->FieldByName(QStringLiteral("SMS_ID")).IsNull();
        d->SMS_STATUS = number("SMS_STATUS");
        d->HasSmsStatus = !Query->FieldByName(QStringLiteral("SMS_STATUS")).IsNull();
        d->SMS_OVH_ID = text("SMS_OVH_ID");
        d->NUM_TEL = text("NUM_TEL");
        d->SMS_TEXTE = text("SMS_TEXTE");
        d->SMS_UID = text("SMS_UID");
        d->CODE_USER = text("CODE_USER");
        Items.append(d);
        Query->Next();
    }
}

void TDocumentsEleve::WriteItem(int index)
{
    const TDocumentEleve *d = GetItem(index);
    auto field = [this](const char *c) -> TField & { return Query->FieldByName(QLatin1String(c)); };
    // A staff entry gets 0 as its pupil and the person's id in PERSONNEL_ID; for a pupil that
    // second field is left untouched.
    field("ELEVEID").SetAsInteger(m_personnel ? 0 : m_eleveId);
    if (m_personnel)
        field("PERSONNEL_ID").SetAsInteger(m_eleveId);
    field("ANNEE_SCOLAIRE").SetAsInteger(m_annee);
    SetFieldText(field("NOM_DOCUMENT"), d->NOM_DOCUMENT);
    SetFieldDate(field("DATE_ENVOI"), d->DATE_ENVOI);
    SetFieldInteger(field("TYPE_COMMUNIC"), d->TYPE_COMMUNIC);
    SetFieldInteger(field("MODELE_DOCUMENT_ID"), d->MODELE_DOCUMENT_ID);
    // Kept even when 0 (phone, messenger) or -1 (no counter row): the
    // delivery states are matched on it.
    if (d->HasSmsId)
        SetFieldIntegerAlways(field("SMS_ID"), d->SMS_ID);
    else
        SetFieldInteger(field("SMS_ID"), d->SMS_ID);
    if (d->HasSmsStatus)
        SetFieldIntegerAlways(field("SMS_STATUS"), d->SMS_STATUS);
    else
        SetFieldInteger(field("SMS_STATUS"), d->SMS_STATUS);
    SetFieldText(field("SMS_OVH_ID"), d->SMS_OVH_ID);
    SetFieldText(field("NUM_TEL"), d->NUM_TEL);
    SetFieldText(field("SMS_TEXTE"), d->SMS_TEXTE);
    SetFieldText(field("SMS_UID"), d->SMS_UID);
    SetFieldText(field("CODE_USER"), d->CODE_USER);
}

// ---- the pupil's side

TDocumentsEleve *TEleve::GetDocuments()
{
    // Built on first use and then shared by later callers. Adding an entry drops it, so fetch the
    // list again after any Ajoute call instead of keeping the pointer.
    return Cache.Slot(TCacheEleve::Documents).GetOrCreate<TDocumentsEleve>([this] {
        return std::make_unique<TDocumentsEleve>(ELEVE_ID, AnneeScolaire);
    });
}

bool TEleve::EnregistreDocument(TDocumentEleve *document)
{
    // The entry is written on a list of its own, so that a window's pending
    // edits of the cached log are not saved with it; the cache is dropped
    // afterwards and reads the new entry on next use.
    TDocumentsEleve log(ELEVE_ID, AnneeScolaire);
    log.m_journal = true;
    document->State = osNew;
    log.Add(document);
    // A save that leaves the entry without a positive id counts as failed; the cached log is
    // released either way.
    const bool saved = log.Save() && document->Id > 0;
    ReleaseDocuments();
    return saved;
}

bool TEleve::AjouteDocument(const QString &texte, int type, int identifiant, TDateTime date)
{
    auto *d = new TDocumentEleve;
    d->NOM_DOCUMENT = texte;
    d->TYPE_COMMUNIC = type;
    d->DATE_ENVOI = date;
    // The type decides what identifiant means: the message's SMS_ID, kept even when 0 or -1
    // because the flag is set, or otherwise the id of the document model.
    if (type == tcSms) {
        d->SMS_ID = identifiant;
        d->HasSmsId = true;
        d->SMS_TEXTE = texte;
    } else {
        d->MODELE_DOCUMENT_ID = identifiant;
    }
    return EnregistreDocument(d);
}

bool TEleve::AjouteDocumentStatut(const QString &texte, int type, int statut, int identifiant, TDateTime date)
{
    auto *d = new TDocumentEleve;
    d->NOM_DOCUMENT = texte;
    d->TYPE_COMMUNIC = type;
    d->DATE_ENVOI = date;
    d->SMS_STATUS = statut;
    d->HasSmsStatus = true;
    // Stricter than AjouteDocument: a message with an identifier of 0 or less matches neither
    // branch, so it keeps only its name, type, date and status. GetLibelle then shows the name,
    // which is the same text.
    if (type == tcSms && identifiant > 0) {
        d->SMS_ID = identifiant;
        d->HasSmsId = true;
        d->SMS_TEXTE = texte;
    } else if (type != tcSms) {
        d->MODELE_DOCUMENT_ID = identifiant;
    }
    return EnregistreDocument(d);
}

bool TEleve::AjouteSmsOVH(const QString &texte, int identifiant, const QString &numero, TDateTime date)
{
    auto *d = new TDocumentEleve;
    d->NOM_DOCUMENT = texte;
    d->SMS_TEXTE = texte;
    d->TYPE_COMMUNIC = tcSms;
    d->DATE_ENVOI = date;
    // This numeric identifier is stored as text in a field of its own, 1234 as "1234"; SMS_ID and
    // its flag are not set.
    d->SMS_OVH_ID = QString::number(identifiant);
    d->NUM_TEL = numero;
    return EnregistreDocument(d);
}

bool TEleve::AjouteSmsUid(const QString &texte, const QString &identifiant, const QString &numero,
                          TDateTime date)
{
    auto *d = new TDocumentEleve;
    d->NOM_DOCUMENT = texte;
    d->SMS_TEXTE = texte;
    d->TYPE_COMMUNIC = tcSms;
    d->DATE_ENVOI = date;
    // The identifier is already text and goes unchanged into SMS_UID, the only difference from
    // AjouteSmsOVH.
    d->SMS_UID = identifiant;
    d->NUM_TEL = numero;
    return EnregistreDocument(d);
}
