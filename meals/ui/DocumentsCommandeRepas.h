#pragma once

// The orders overview's documents on paper: the layouts of its four
// templates, built in code (a school's stored layout of the same name wins),
// their preview, the kitchen documents through the kiosk's hook, and the
// boarders' spreadsheet opened for the user. The hook itself
// (`TBorneCuisineRepas`, `SetFabriqueBorneCuisine`) is declared with the
// data in meals/CommandeRepas.h.

#include "meals/CommandeRepas.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

// "DocCommande", "PresenceRepas" (its columns from the grid),
// "DocCommandeClasse", "ListeEleveRefectoire".
QByteArray ModeleCommandeRepas(const QString &nom, const TGrillePresencesInternes *grille = nullptr);

// The document's message, or its preview; `memeVide` previews an empty one
// too. False when only the message was shown.
bool AfficheDocumentCommandeRepas(const TDocumentCompte &document, const QByteArray &modele, bool memeVide = false);

// The service dialog (TFrmNumService) over those numbers; nothing when cancelled.
std::optional<int> ChoisitServiceRepas(QWidget *parent, const QStringList &services);

// Index 2 to 6, 9 and 10 for the day; the hook's absence is told.
void ImprimeDocumentCuisineRepas(QWidget *parent, TEcole &ecole, int index, TDateTime jour);

// The spreadsheet written, opened and announced; a failure is told.
bool ExportePresencesInternesExcel(const TGrillePresencesInternes &tableau, TDateTime jour);
