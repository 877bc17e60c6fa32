#pragma once

#include "shell/Frm_Main.h"

#include <QString>

#include <functional>

class TEcole;

// The two commands of a view that follows the chosen pupil: one on the
// "Bulletins" tab docks it into the main window (the year set, the tree's
// selection replayed), one on the teachers' tab into the workspace shown.
struct TCommandesVueEleve
{
    QString Bouton;           // on the "Bulletins" tab
    QString BoutonProfesseur; // on the teachers' tab
    QString Libelle;
    QString Nom; // the view's name in the workspace
    // False when nothing new was docked.
    std::function<bool(TFrmMain &main)> DockePrincipale;
    std::function<QWidget *(QWidget *parent)> Fabrique;
    // False when the docked window is not the view.
    std::function<bool(QWidget *fenetre, TEcole *ecole)> PoseEcole;
    std::function<bool(const TFrmMain &main)> VisibleProfesseur;
};

template <class TVue>
TCommandesVueEleve CommandesVueEleve(const QString &bouton, const QString &boutonProfesseur,
                                     const QString &libelle, const QString &nom,
                                     std::function<bool(const TFrmMain &)> visibleProfesseur)
{
    // The main window tells a view already docked by its class.
    const auto fabrique = [](QWidget *parent) { return new TVue(parent); };
    return {bouton,
            boutonProfesseur,
            libelle,
            nom,
            [fabrique](TFrmMain &main) { return main.DockModuleForm(fabrique, 0); },
            fabrique,
            [](QWidget *fenetre, TEcole *ecole) {
                auto *vue = dynamic_cast<TVue *>(fenetre);
                if (vue)
                    vue->SetEcole(ecole);
                return vue != nullptr;
            },
            std::move(visibleProfesseur)};
}

void RegisterCommandesVueEleve(const TCommandesVueEleve &commandes);
// The teachers' command: nothing without a workspace shown.
void DockeVueEspaceProfesseur(TFrmMain &main, const TCommandesVueEleve &commandes);
