#pragma once

// The account window's documents: its print offer, the request, the
// receipt, the fee letter, the recap and the adaptive-fee invoices, and
// the preview of any TDocumentCompte (the statements of
// fees/ui/ImpressionReleves.h show theirs the same way).

#include "fees/DocumentsCompte.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QWidget;
class TFrmCompteIndividuel;
class TPrintChoiceMessage;
class TPrintOfferMessage;
class TRapport2;

// The built-in template of that name (":/fees/modeles/<nom>.json"), or the
// school's own layout stored under the name; empty when neither exists.
QByteArray ModeleDocumentCompte(const QString &nom);

// The report of a document: its tree, report-wide lines, rich texts and
// logo. Null when the document has a message or no pupil.
std::unique_ptr<TRapport2> RapportDocumentCompte(const TDocumentCompte &document);
// The same over the given template (a layout built in code).
std::unique_ptr<TRapport2> RapportDocumentCompte(const TDocumentCompte &document, const QByteArray &modele);

// The message of a refused or empty document, else its preview. False when
// nothing was shown but the message.
bool AfficheDocumentCompte(const TDocumentCompte &document);

// The offer of message 6027 for the window's state.
void RemplitOffreDocuments(TPrintOfferMessage &offre, TFrmCompteIndividuel &fenetre);

// Documents 0, 1, 12 and 13.
void PrintFeeDocument(QWidget *parent, const TDemandeDocument &demande);
void PrintEffectiveFees(QWidget *parent, const TDemandeDocument &demande);
void PrintAdaptiveInvoiceNegative(QWidget *parent, const TDemandeDocument &demande);
void PrintAdaptiveInvoiceAll(QWidget *parent, const TDemandeDocument &demande);
