#include "organisation/ui/ImportReferencesWBECommande.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "organisation/ImportReferencesWBE.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QFileDialog>

std::function<QString(QWidget *parent)> &DemandeDossierReferencesWBE()
{
    static std::function<QString(QWidget *)> demande = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Dossier des listes de référence WBE"));
    };
    return demande;
}

bool ImporteListesReferencesWBE(QWidget *parent)
{
    const QString dossier = DemandeDossierReferencesWBE() ? DemandeDossierReferencesWBE()(parent) : QString();
    if (dossier.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TImportWBEResultat r = ImportReferencesWBEDossier(*DataModule1->DBItm, dossier);
    QApplication::restoreOverrideCursor();
    if (!r.Ok()) {
        ShowWarning(r.Erreur + QStringLiteral("\r\n\r\nAucune liste de référence n'a été modifiée."));
        return false;
    }
    ShowInfo(QStringLiteral("Listes de référence importées : %1 ligne(s) ajoutée(s), %2 mise(s) à jour.")
                 .arg(r.Inseres)
                 .arg(r.MisAJour));
    return true;
}

void RegisterImportReferencesWBECommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    command.ObjectName = QStringLiteral("btnListesReferencesWBE");
    command.Caption = QStringLiteral("Listes de référence WBE");
    command.Action = [](TFrmMain &main) { ImporteListesReferencesWBE(&main); };
    RegisterModuleCommand(std::move(command));
}
