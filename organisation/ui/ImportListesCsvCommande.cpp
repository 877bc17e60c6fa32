/*
 * Carries one folder import from the question to the answer: it asks for the folder, runs the
 * import it was given under a wait cursor and shows the outcome in a message box.
 */
#include "organisation/ui/ImportListesCsvCommande.h"

#include "core/Droits.h"
#include "core/base/Messages.h"

#include <QApplication>

bool ImporteDossierListesCsv(QWidget *parent, const std::function<QString(QWidget *)> &demande,
                             const std::function<TImportWBEResultat(const QString &dossier)> &importe,
                             const QString &rienModifie, const QString &importees)
{
    const QString dossier = demande ? demande(parent) : QString();
    if (dossier.isEmpty())
        return false;
    TImportWBEResultat r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        r = importe(dossier);
    } catch (const EDroitRefuse &e) {
        // Restored before the warning, so that the box is not shown under the wait cursor.
        QApplication::restoreOverrideCursor();
        ShowWarning(e.Message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (!r.Ok()) {
        ShowWarning(r.Erreur + QStringLiteral("\r\n\r\n") + rienModifie);
        return false;
    }
    // Successive arg calls fill the lowest marker left: %1 takes Inseres, %2 takes MisAJour.
    ShowInfo(importees.arg(r.Inseres).arg(r.MisAJour));
    return true;
}
