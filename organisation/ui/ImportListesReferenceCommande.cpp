/*
 * Puts the import of the countries, communes and schools lists behind a Direction command. The
 * command's action calls the import with the main window as parent, and the import gets its folder
 * from a replaceable function.
 */
#include "organisation/ui/ImportListesReferenceCommande.h"

#include "core/ConstantLists.h"
#include "organisation/ImportListesReference.h"
#include "organisation/ui/ImportListesCsvCommande.h"
#include "shell/Frm_Main.h"

std::function<QString(QWidget *parent)> &DemandeDossierListesReference()
{
    // Made at the first call and returned by reference, so a function assigned by a caller stays
    // in use afterwards.
    static std::function<QString(QWidget *)> demande =
        DemandeDossierListes(QStringLiteral("Dossier des listes des pays, communes et écoles"));
    return demande;
}

bool ImporteListesReference(QWidget *parent)
{
    return ImporteDossierListesCsv(
        parent, DemandeDossierListesReference(),
        [](TDatabase &db, const QString &dossier) {
            return ImportListesCsvDossier(db, dossier, ListesReference());
        },
        {QStringLiteral("Aucune liste n'a été modifiée."),
         QStringLiteral(
             "Listes des pays, communes et écoles importées : %1 ligne(s) ajoutée(s), %2 mise(s) à "
             "jour.")});
}

void RegisterImportListesReferenceCommand()
{
    // The module is a position in ModulesDroits; indexOf gives -1 when the text differs from the
    // list's.
    RegisterModuleCommand({.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction"))),
                           .ObjectName = QStringLiteral("btnListesReference"),
                           .Caption = QStringLiteral("Listes de référence (pays, communes, écoles)"),
                           .Action = [](TFrmMain &main) { ImporteListesReference(&main); }});
}
