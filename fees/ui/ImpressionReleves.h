#pragma once

// The account window's statements, provision statement, closing, supply and
// reminder-recap documents: each builds its data tree from the loaded
// collections and shows the report preview (or the message of an empty
// result). Nothing is written to the database.

class QWidget;
struct TDemandeDocument;

// `variante` is the document number of the offer: 2 "Relevé de compte",
// 6 and 7 with "Autre paiement" (7: pupils in the negative only), 9 without
// transfer form, 11 for a pupil who left.
void PrintStatement(QWidget *parent, const TDemandeDocument &demande, int variante);
// The provision statement, with the request text of PARAM TYPE_DECOM.
void PrintProvisionStatement(QWidget *parent, const TDemandeDocument &demande);
// Document 5 is addressed to the responsible person, 8 to the pupil.
void PrintClosingDocument(QWidget *parent, const TDemandeDocument &demande);
// Documents 3 and 4 (the list of document 4 is the request's own).
void PrintSupplyDocument(QWidget *parent, const TDemandeDocument &demande);
void PrintReminderRecap(QWidget *parent, const TDemandeDocument &demande);
