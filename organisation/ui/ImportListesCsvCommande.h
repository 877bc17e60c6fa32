#pragma once

#include "organisation/ImportReferencesWBE.h"

#include <QString>
#include <functional>

class QWidget;

// A Direction command that loads a folder of list files: the folder asked by
// `demande` (empty: cancelled, nothing read), the import run behind the wait
// cursor, then a warning with the refusal followed by `rienModifie`, or the
// information `importees` (%1 rows added, %2 updated). False when nothing
// was imported; a refused right is shown as a warning.
bool ImporteDossierListesCsv(QWidget *parent, const std::function<QString(QWidget *)> &demande,
                             const std::function<TImportWBEResultat(const QString &dossier)> &importe,
                             const QString &rienModifie, const QString &importees);
