#include "organisation/ui/ImportReferentielsOfficielsCommande.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "organisation/ImportReferentielsOfficiels.h"
#include "organisation/ui/ImportListesCsvCommande.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"

#include <QFileDialog>

std::function<QString(QWidget *parent)> &DemandeDossierReferentielsOfficiels()
{
    static std::function<QString(QWidget *)> demande = [](QWidget *parent) {
        return QFileDialog::getExistingDirectory(parent,
                                                 QStringLiteral("Dossier des référentiels officiels"));
    };
    return demande;
}

bool ImporteReferentielsOfficiels(QWidget *parent)
{
    return ImporteDossierListesCsv(
        parent, DemandeDossierReferentielsOfficiels(),
        [](const QString &dossier) {
            return ImportListesCsvDossier(*DataModule1->DBItm, dossier, ListesReferentielsOfficiels());
        },
        QStringLiteral("Aucun référentiel n'a été modifié."),
        QStringLiteral("Référentiels officiels importés : %1 ligne(s) ajoutée(s), %2 mise(s) à jour."));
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
