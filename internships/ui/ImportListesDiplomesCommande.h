#pragma once

#include <QString>
#include <functional>

class QWidget;

// Where the official diploma lists and the attestations catalogue are taken
// from: a folder of "<TABLE>.csv" files; empty when the user cancels.
// Replaceable so that tests answer without a dialog.
std::function<QString(QWidget *parent)> &DemandeDossierListesDiplomes();

// Imports the folder's files (all or nothing) and says what happened; false
// when nothing was imported.
bool ImporteListesDiplomes(QWidget *parent);

// The Direction tab's command, beside the WBE reference lists.
void RegisterImportListesDiplomesCommand();
