#pragma once

#include <QString>
#include <functional>

class QWidget;

// Where the official evaluation tables (common-core grid, learning units and
// profiles, criteria, indicators) are taken from: a folder of "<TABLE>.csv"
// files; empty when the user cancels. Replaceable so that tests answer
// without a dialog.
std::function<QString(QWidget *parent)> &DemandeDossierReferentielsOfficiels();

// Imports the folder's files (all or nothing) and says what happened; false
// when nothing was imported.
bool ImporteReferentielsOfficiels(QWidget *parent);

// The Direction tab's command, beside the other reference lists.
void RegisterImportReferentielsOfficielsCommand();
