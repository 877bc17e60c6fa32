/*
 * Lets the user pick a folder of diploma and attestation lists and imports it into the DBItm
 * database, from a button registered under the Direction module. The folder question is a
 * replaceable function, so an import asks whatever callable is installed at that moment.
 */
#include "internships/ui/ImportListesDiplomesCommande.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "internships/ImportListesDiplomes.h"
#include "organisation/ui/ImportListesCsvCommande.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"

#include <QFileDialog>

std::function<QString(QWidget *parent)> &DemandeDossierListesDiplomes()
{
    // Built once, on the first call; callers get a reference to it, so an assignment through it
    // also replaces the dialog for later imports.
    static std::function<QString(QWidget *)> demande = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Dossier des listes des diplômes et attestations"));
    };
    return demande;
}

bool ImporteListesDiplomes(QWidget *parent)
{
    return ImporteDossierListesCsv(
        parent, DemandeDossierListesDiplomes(),
        [](const QString &dossier) { return ImportListesDiplomesDossier(*DataModule1->DBItm, dossier); },
        QStringLiteral("Aucune liste n'a été modifiée."),
        QStringLiteral("Listes des diplômes et attestations importées : %1 ligne(s) ajoutée(s), %2 mise(s) à jour."));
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
