#include "internships/ui/ImportListesDiplomesCommande.h"

#include "core/ConstantLists.h"
#include "internships/ImportListesDiplomes.h"
#include "organisation/ui/ImportListesCsvCommande.h"
#include "shell/Frm_Main.h"

std::function<QString(QWidget *parent)> &DemandeDossierListesDiplomes()
{
    static std::function<QString(QWidget *)> demande =
        DemandeDossierListes(QStringLiteral("Dossier des listes des diplômes et attestations"));
    return demande;
}

bool ImporteListesDiplomes(QWidget *parent)
{
    return ImporteDossierListesCsv(
        parent, DemandeDossierListesDiplomes(), ImportListesDiplomesDossier,
        {QStringLiteral("Aucune liste n'a été modifiée."),
         QStringLiteral(
             "Listes des diplômes et attestations importées : %1 ligne(s) ajoutée(s), %2 mise(s) à jour.")});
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
