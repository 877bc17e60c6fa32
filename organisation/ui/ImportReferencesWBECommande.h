#pragma once

#include <QString>
#include <functional>

class QWidget;

// The folder of the published reference lists the user picks; empty when he
// cancels. Tests replace it.
std::function<QString(QWidget *parent)> &DemandeDossierReferencesWBE();

// Asks the folder and imports its lists (one file per table), then tells
// what was added and updated, or why nothing was. True when imported.
bool ImporteListesReferencesWBE(QWidget *parent);

// "Listes de référence WBE" on the Direction tab.
void RegisterImportReferencesWBECommand();
