/*
 * Registers two buttons under the Stage module, which dock the internship and the employer
 * management in the main window handed to the action. Nothing is docked until an action runs.
 */
#include "core/ConstantLists.h"
#include "internships/ui/Frm_Employeur.h"
#include "internships/ui/Frm_Stage.h"
#include "shell/Frm_Main.h"

void InstallStagesCommands()
{
    // indexOf gives -1 for an absent name, so the text must match the ModulesDroits entry.
    const int stages = int(ModulesDroits.indexOf(QStringLiteral("Stage")));
    TModuleCommand gestionStages;
    gestionStages.Module = stages;
    gestionStages.ObjectName = QStringLiteral("btnGestionStages");
    gestionStages.Caption = QStringLiteral("Gestion individuelle des stages");
    gestionStages.Action = [](TFrmMain &main) { DockeGestionStages(main); };
    RegisterModuleCommand(std::move(gestionStages));

    TModuleCommand employeurs;
    employeurs.Module = stages;
    employeurs.ObjectName = QStringLiteral("btnGestionEmployeurs");
    employeurs.Caption = QStringLiteral("Gestion des employeurs");
    employeurs.Action = [](TFrmMain &main) { DockeGestionEmployeurs(main); };
    RegisterModuleCommand(std::move(employeurs));
}
