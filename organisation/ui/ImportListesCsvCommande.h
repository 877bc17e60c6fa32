#pragma once

#include <QString>
#include <functional>

class QWidget;
class TDatabase;
struct TImportWBEResultat;

// What a Direction tab's command that loads a folder of lists says.
struct TCommandeListesCsv
{
    QString Refus; // after the refused line's reason: nothing changed
    QString Fin;   // %1 rows added, %2 updated
};

// Asks the folder the user picks (empty when he cancels) in a dialog titled
// `titre`.
std::function<QString(QWidget *parent)> DemandeDossierListes(const QString &titre);

// Asks the folder through `demande` (nothing is read when it answers
// nothing), imports it with `importe` (all or nothing), and tells the rows
// added and updated, the refused line, or the refused right. True when
// imported.
bool ImporteDossierListesCsv(QWidget *parent, const std::function<QString(QWidget *parent)> &demande,
                             const std::function<TImportWBEResultat(TDatabase &, const QString &)> &importe,
                             const TCommandeListesCsv &textes);
