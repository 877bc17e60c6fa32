/*
 * Routes a window into the teachers' grade-entry workspace: the installed hook picks the workspace
 * class from OLDBULPROF, and the template finds it docked in the main window or opens it before
 * docking into it. The boolean result tells the caller whether a workspace was found.
 */
#include "app/DockageEspaceProfesseur.h"

#include "absences/ui/Frm_PresenceEleve.h"
#include "core/GlobalRecords.h"
#include "gradeentry/ui/Frm_BulletinProfesseur3.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "shell/Frm_Main.h"

namespace {

template <class Espace>
bool DockeDansEspace(TFrmMain &main, const std::function<QWidget *(QWidget *)> &fabrique, const QString &nom,
                     const std::function<void(QWidget *)> &prepare)
{
    auto *espace = qobject_cast<Espace *>(main.DockedForm());
    if (!espace) {
        // The docked form is read again after opening, because the cast gives null when another
        // class is docked.
        OuvreEspaceProfesseur(main, main.ProfesseurId(), false);
        espace = qobject_cast<Espace *>(main.DockedForm());
        if (!espace)
            return false;
    }
    // An empty prepare is skipped here, as calling an empty std::function throws.
    if (espace->DockForm(fabrique, nom, false) && prepare)
        prepare(espace->DockedWindow());
    // Docked already or new: its panel comes forward and hears the selection.
    espace->ReloadSelection();
    return true;
}

} // namespace

void InstallDockageEspaceProfesseur()
{
    DockageEspaceProfesseur() = [](TFrmMain &main, const std::function<QWidget *(QWidget *)> &fabrique,
                                   const QString &nom, const std::function<void(QWidget *)> &prepare) {
        switch (GlobalParams.OLDBULPROF) {
        case 4:
            return false;
        case 3:
            return DockeDansEspace<TFrmBulletinProfesseur3>(main, fabrique, nom, prepare);
        default:
            // Generations 1 and 2; other values open the first.
            return DockeDansEspace<TEspaceProfesseur>(main, fabrique, nom, prepare);
        }
    };
}
