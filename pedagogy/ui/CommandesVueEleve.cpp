/*
 * Turns one description of a view into two module commands. Each action docks the view, hands it
 * the school and shows it, stopping at the first step that fails. The actions hold their own copy
 * of the description, because they run after the registration has returned.
 */
#include "pedagogy/ui/CommandesVueEleve.h"

#include "core/ConstantLists.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"

void RegisterCommandesVueEleve(const TCommandesVueEleve &commandes)
{
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = commandes.Bouton;
    commande.Caption = commandes.Libelle;
    commande.Action = [commandes](TFrmMain &main) {
        if (!commandes.DockePrincipale(main))
            return;
        QWidget *form = main.DockedForm();
        if (!commandes.PoseEcole(form, main.Ecole()))
            return;
        // Comes after the school is set, so the view already has it when the selection reaches it,
        // and before the form is shown.
        main.ReplaySelection();
        form->show();
    };
    RegisterModuleCommand(std::move(commande));

    TModuleCommand professeur;
    professeur.Module = kModuleProfesseur;
    professeur.ObjectName = commandes.BoutonProfesseur;
    professeur.Caption = commandes.Libelle;
    professeur.Action = [commandes](TFrmMain &main) { DockeVueEspaceProfesseur(main, commandes); };
    professeur.Visible = commandes.VisibleProfesseur;
    RegisterModuleCommand(std::move(professeur));
}

void DockeVueEspaceProfesseur(TFrmMain &main, const TCommandesVueEleve &commandes)
{
    auto *espace = qobject_cast<TEspaceProfesseur *>(main.DockedForm());
    if (!espace)
        return;
    if (!espace->DockForm(commandes.Fabrique, commandes.Nom, false))
        return;
    QWidget *form = espace->DockedWindow();
    if (!commandes.PoseEcole(form, main.Ecole()))
        return;
    form->show();
}
