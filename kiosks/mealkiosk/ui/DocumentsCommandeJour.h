#pragma once

// The kitchen's printed documents of the day: the ten layouts of NumeroDoc
// built in code (a school's stored layout of the same name wins), printed
// through the report builder of the account documents, on the default
// printer or in preview. The numbered sandwich list (documents 7 and 8) is
// kiosks/mealkiosk/ListePreparation.h's.

#include "fees/DocumentsCompte.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TCommandesJour;

// "DocCommandeDuJour", "DocCommandeCode", "DocCommande3" to "DocCommande8";
// empty for another name.
QByteArray ModeleCommandeJour(const QString &nom);

// Whether a printer is installed (QPrinterInfo); tests answer for it.
void SetImprimanteInstallee(std::function<bool()> test);
bool ImprimanteInstallee();
inline const QString kAucuneImprimante = QStringLiteral("Aucune imprimante installée");

// The document printed (`apercu` false) or previewed. Direct print without
// a printer: "Aucune imprimante installée" and nothing printed. False when
// nothing was printed or shown; `message` gets why (empty document, no
// printer, report failure).
bool ImprimeDocumentCommandeJour(const TDocumentCompte &document, bool apercu, QString *message = nullptr);

// The document of NumeroDoc for the day built last (BuildDayOrderTree):
// 9 by class, 10 by hour, 7 and 8 the numbered sandwich list, 0 to 6 the
// groups. A NumeroDoc outside 0 to 10 prints nothing and says which setting
// to correct.
bool PrintDayOrders(TCommandesJour &jour, bool apercu, QString *message = nullptr);
bool PrintOrdersByClass(TCommandesJour &jour, bool apercu, QString *message = nullptr);
bool PrintOrdersByHour(TCommandesJour &jour, int service, bool apercu, QString *message = nullptr);
