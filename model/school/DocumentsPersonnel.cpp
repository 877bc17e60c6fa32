// The staff member's document log: his entries share the pupils' table.

#include "core/GlobalRecords.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"

namespace {

TDocumentEleve *NouveauSmsPersonnel(const QString &texte, TDateTime date)
{
    // The text fills both the entry's name and its SMS text; callers then adjust whatever differs
    // for their kind of message. The entry belongs to no list until EnregistreDocument adds it.
    auto *d = new TDocumentEleve;
    d->NOM_DOCUMENT = texte;
    d->SMS_TEXTE = texte;
    d->TYPE_COMMUNIC = tcSms;
    d->DATE_ENVOI = date;
    return d;
}

} // namespace

bool TPersonnel::EnregistreDocument(TDocumentEleve *document) const
{
    // Without a school attached, the year comes from the global parameters.
    TDocumentsEleve log(Id, Ecole ? Ecole->AnneeScolaire : GlobalParams.ANNEE, true);
    log.m_journal = true;
    document->State = osNew;
    log.Add(document);
    // The identifier is read only after a successful save and while the log still exists. The
    // callers do not touch the entry after this returns.
    return log.Save() && document->Id > 0;
}

bool TPersonnel::AjouteDocument(const QString &texte, int type, int identifiant, TDateTime date) const
{
    TDocumentEleve *d = NouveauSmsPersonnel(texte, date);
    d->TYPE_COMMUNIC = type;
    // The identifier's column depends on the type: SMS_ID, with its flag, for an SMS, otherwise
    // MODELE_DOCUMENT_ID. Other types drop the SMS text, leaving the text only in NOM_DOCUMENT.
    if (type == tcSms) {
        d->SMS_ID = identifiant;
        d->HasSmsId = true;
    } else {
        d->SMS_TEXTE.clear();
        d->MODELE_DOCUMENT_ID = identifiant;
    }
    return EnregistreDocument(d);
}

bool TPersonnel::AjouteSmsOVH(const QString &texte, int identifiant, const QString &numero, TDateTime date) const
{
    TDocumentEleve *d = NouveauSmsPersonnel(texte, date);
    // This column holds text, so 42 is stored as "42".
    d->SMS_OVH_ID = QString::number(identifiant);
    d->NUM_TEL = numero;
    return EnregistreDocument(d);
}

bool TPersonnel::AjouteSmsUid(const QString &texte, const QString &identifiant, const QString &numero,
                              TDateTime date) const
{
    TDocumentEleve *d = NouveauSmsPersonnel(texte, date);
    d->SMS_UID = identifiant;
    d->NUM_TEL = numero;
    return EnregistreDocument(d);
}
