#pragma once

#include <QString>
#include <functional>

class QWidget;

// The folder of the countries, communes and other schools lists the user
// picks; empty when he cancels. Tests replace it.
std::function<QString(QWidget *parent)> &DemandeDossierListesReference();

// Asks the folder and imports its lists (all or nothing), then tells what
// was added and updated, or why nothing was. True when imported.
bool ImporteListesReference(QWidget *parent);

// "Listes de référence (pays, communes, écoles)" on the Direction tab,
// beside the WBE reference lists.
void RegisterImportListesReferenceCommand();
