/*
 * Puts the import of the official evaluation tables behind a Direction command. The action passes
 * the main window to the import, which takes its folder from a replaceable function and reports
 * through the shared folder command.
 */
#include "organisation/ui/ImportReferentielsOfficielsCommande.h"

#include "core/ConstantLists.h"
#include "organisation/ImportReferentielsOfficiels.h"
#include "organisation/ui/ImportListesCsvCommande.h"
#include "shell/Frm_Main.h"

std::function<QString(QWidget *parent)> &DemandeDossierReferentielsOfficiels()
{
    // The static keeps the function between calls; the reference returned lets a caller put
    // another in its place.
    static std::function<QString(QWidget *)> demande =
        DemandeDossierListes(QStringLiteral("Dossier des référentiels officiels"));
    return demande;
}

bool ImporteReferentielsOfficiels(QWidget *parent)
{
    return ImporteDossierListesCsv(
        parent, DemandeDossierReferentielsOfficiels(),
        [](TDatabase &db, const QString &dossier) {
            // ListesReferentielsOfficiels() names the lists to load; the loader itself is shared
            // with the countries, communes and schools import.
            return ImportListesCsvDossier(db, dossier, ListesReferentielsOfficiels());
        },
        {QStringLiteral("Aucun référentiel n'a été modifié."),
         QStringLiteral("Référentiels officiels importés : %1 ligne(s) ajoutée(s), %2 mise(s) à jour.")});
}

void RegisterImportReferentielsOfficielsCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    command.ObjectName = QStringLiteral("btnReferentielsOfficiels");
    command.Caption = QStringLiteral("Référentiels officiels (tronc commun, UAA, profils)");
    command.Action = [](TFrmMain &main) { ImporteReferentielsOfficiels(&main); };
    RegisterModuleCommand(std::move(command));
}
