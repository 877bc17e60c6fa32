#include "organisation/ui/ImportListesCsvCommande.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/base/Messages.h"
#include "organisation/ImportReferencesWBE.h"
#include "platform/TDatabase.h"

#include <QApplication>
#include <QFileDialog>

std::function<QString(QWidget *parent)> DemandeDossierListes(const QString &titre)
{
    return [titre](QWidget *parent) { return QFileDialog::getExistingDirectory(parent, titre); };
}

bool ImporteDossierListesCsv(QWidget *parent, const std::function<QString(QWidget *parent)> &demande,
                             const std::function<TImportWBEResultat(TDatabase &, const QString &)> &importe,
                             const TCommandeListesCsv &textes)
{
    const QString dossier = demande ? demande(parent) : QString();
    if (dossier.isEmpty())
        return false;
    TImportWBEResultat r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        r = importe(*DataModule1->DBItm, dossier);
    } catch (const EDroitRefuse &e) {
        QApplication::restoreOverrideCursor();
        ShowWarning(e.Message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (!r.Ok()) {
        ShowWarning(r.Erreur + QStringLiteral("\r\n\r\n") + textes.Refus);
        return false;
    }
    ShowInfo(textes.Fin.arg(r.Inseres).arg(r.MisAJour));
    return true;
}
