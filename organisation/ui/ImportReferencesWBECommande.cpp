/*
 * Puts the import of the WBE reference lists behind a Direction command. The registered action
 * starts the import on the main window, and the import asks a replaceable function for its folder.
 */
#include "organisation/ui/ImportReferencesWBECommande.h"

#include "core/ConstantLists.h"
#include "organisation/ImportReferencesWBE.h"
#include "organisation/ui/ImportListesCsvCommande.h"
#include "shell/Frm_Main.h"

std::function<QString(QWidget *parent)> &DemandeDossierReferencesWBE()
{
    // A single static object, so that replacing it through the returned reference changes the
    // folder question for later imports.
    static std::function<QString(QWidget *)> demande =
        DemandeDossierListes(QStringLiteral("Dossier des listes de référence WBE"));
    return demande;
}

bool ImporteListesReferencesWBE(QWidget *parent)
{
    return ImporteDossierListesCsv(
        parent, DemandeDossierReferencesWBE(), ImportReferencesWBEDossier,
        {QStringLiteral("Aucune liste de référence n'a été modifiée."),
         QStringLiteral("Listes de référence importées : %1 ligne(s) ajoutée(s), %2 mise(s) à jour.")});
}

void RegisterImportReferencesWBECommand()
{
    TModuleCommand command;
    // Found by text: a spelling absent from ModulesDroits would give -1.
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    command.ObjectName = QStringLiteral("btnListesReferencesWBE");
    command.Caption = QStringLiteral("Listes de référence WBE");
    command.Action = [](TFrmMain &main) { ImporteListesReferencesWBE(&main); };
    RegisterModuleCommand(std::move(command));
}
