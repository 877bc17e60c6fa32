#include "internships/ui/ImportListesDiplomesCommande.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/base/Messages.h"
#include "internships/ImportListesDiplomes.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QFileDialog>

std::function<QString(QWidget *parent)> &DemandeDossierListesDiplomes()
{
    static std::function<QString(QWidget *)> demande = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Dossier des listes des diplômes et attestations"));
    };
    return demande;
}

bool ImporteListesDiplomes(QWidget *parent)
{
    const QString dossier = DemandeDossierListesDiplomes() ? DemandeDossierListesDiplomes()(parent) : QString();
    if (dossier.isEmpty())
        return false;
    TImportListesDiplomesResultat r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        r = ImportListesDiplomesDossier(*DataModule1->DBItm, dossier);
    } catch (const EDroitRefuse &e) {
        QApplication::restoreOverrideCursor();
        ShowWarning(e.Message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (!r.Ok()) {
        ShowWarning(r.Erreur + QStringLiteral("\r\n\r\nAucune liste n'a été modifiée."));
        return false;
    }
    ShowInfo(QStringLiteral("Listes des diplômes et attestations importées : %1 ligne(s) ajoutée(s), %2 mise(s) à jour.")
                 .arg(r.Inseres)
                 .arg(r.MisAJour));
    return true;
}

void RegisterImportListesDiplomesCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    command.ObjectName = QStringLiteral("btnListesDiplomes");
    command.Caption = QStringLiteral("Listes des diplômes et attestations");
    command.Action = [](TFrmMain &main) { ImporteListesDiplomes(&main); };
    RegisterModuleCommand(std::move(command));
}
