/*
 * Registers four commands that open payment windows from the main form's module tabs. Each action
 * docks a form through DockModuleForm, takes it back from DockedForm and shows it; three of the
 * four also hand it the current school first. No form is built when the commands are installed:
 * the factories run inside the actions.
 */
#include "fees/ui/CommandesVuesPaiement.h"

#include "core/ConstantLists.h"
#include "fees/ui/Frm_FraisVisionProf.h"
#include "fees/ui/Frm_MouvementFrais.h"
#include "fees/ui/Frm_RecapitulatifPaiementBiblio.h"
#include "fees/ui/Frm_Statistique.h"
#include "shell/Frm_Main.h"

namespace {

// The module number is the name's position in ModulesDroits, so the text must match an entry
// letter for letter. A name the list does not hold gives -1.
int ModuleVuesPaiement(const char *nom)
{
    return int(ModulesDroits.indexOf(QString::fromUtf8(nom)));
}

} // namespace

void InstallVuesPaiementCommands()
{
    TModuleCommand prof;
    prof.Module = kModuleProfesseur;
    prof.ObjectName = QStringLiteral("btnFraisVisionProf");
    prof.Caption = QStringLiteral("Suivi du paiement des activités");
    prof.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmFraisVisionProf(parent); }, 0))
            return;
        // DockedForm is typed as a plain widget, so the cast both recovers the form's own methods
        // and gives null when another kind of form is docked.
        auto *form = qobject_cast<TFrmFraisVisionProf *>(main.DockedForm());
        if (!form)
            return;
        form->Init(main.Ecole(), main.ProfesseurId());
        form->show();
    };
    RegisterModuleCommand(std::move(prof));

    TModuleCommand biblio;
    biblio.Module = ModuleVuesPaiement("Prêt du livre");
    biblio.ObjectName = QStringLiteral("btnRecapitulatifPaiementBiblio");
    biblio.Caption = QStringLiteral("Récapitulatif des Paiements");
    biblio.Action = [](TFrmMain &main) {
        // The result is kept instead of ending the action when it is false: a recap that is
        // already docked still gets the school through Init and is then refreshed by FormActivate.
        const bool nouveau = main.DockModuleForm(
            [](QWidget *parent) { return new TFrmRecapitulatifPaiementBiblio(parent); }, 0);
        auto *form = qobject_cast<TFrmRecapitulatifPaiementBiblio *>(main.DockedForm());
        if (!form)
            return;
        form->Init(main.Ecole());
        // Shown for the first time it builds the list itself.
        if (nouveau)
            form->show();
        else
            form->FormActivate();
    };
    RegisterModuleCommand(std::move(biblio));

    TModuleCommand statistique;
    statistique.Module = ModuleVuesPaiement("Direction");
    statistique.ObjectName = QStringLiteral("btnStatistique");
    statistique.Caption = QStringLiteral("Statistiques");
    statistique.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistique(parent); }, 0))
            return;
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(statistique));

    TModuleCommand recap;
    recap.Module = ModuleVuesPaiement("Frais Scolaire");
    recap.ObjectName = QStringLiteral("btnMouvementFrais");
    recap.Caption = QStringLiteral("Récapitulatif Comptable");
    recap.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmMouvementFrais(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmMouvementFrais *>(main.DockedForm());
        if (!form)
            return;
        form->Init(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(recap));
}
