#pragma once

// The closing document (documents 5 and 8 of the account's offer), the
// supply document (3 and 4) and the recap of the unpaid fees with their
// reminder letters (10), each filling a TDocumentCompte from the year's
// collections already loaded.

#include "fees/DocumentsCompte.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class TEcole;
class TFrais;

// The closing document (DocCloture): addressed to the responsible person,
// or to the pupil when the demand says so (document 8); the request text
// of the demand's text type.
TDocumentCompte ConstruitCloture(const TDemandeDocument &demande);

// The supply letter: the user document 106 when the user-document module
// is on and it exists, else the "FRAISAPPRO" letter; neither leaves the
// body empty (the form still prints).
struct TLettreApprovisionnement
{
    QByteArray Contenu;
    bool Adresse = false; // FLG_ADRESSE: the addressee block shows
    bool Trouvee = false;
};
// Reads it (one row, bound values).
TLettreApprovisionnement ChargeLettreApprovisionnement(bool moduleDocumentsUtilisateur);
// Any stored fee letter the same way: the user document `docUserId` when the
// module is on and it exists, else the DOCUMENTS row `codeDoc`.
TLettreApprovisionnement ChargeLettreDocument(bool moduleDocumentsUtilisateur, int docUserId,
                                              const QString &codeDoc);
inline constexpr int kDocUserApprovisionnement = 106;

extern const QString kApproAucuneInformation;

// The supply document (DocApprovisionement), asking `provision` euros
// (PARAM PROV_FRAIS) of every pupil of the demand.
TDocumentCompte ConstruitApprovisionnement(const TDemandeDocument &demande, const TLettreApprovisionnement &lettre,
                                           int provision);

// The fees of the year the pupil still owes, one entry per attribution row
// (text = the balance, the fee), fees in collection order.
void ListUnpaidFees(TEcole &ecole, int eleveId, QList<QPair<QString, TFrais *>> &list);

// The recap of the unpaid reminder letters (DocFraisGlobal); previewed
// even when empty.
TDocumentCompte ConstruitRecapRappels(const TDemandeDocument &demande);
