/*
 * Opens the teacher workspace in the main window and declares the buttons that lead to it.
 * OuvreEspaceProfesseur picks the workspace class from GlobalParams.OLDBULPROF, docks it, then
 * either initialises it or, on a reopening, returns to the view it already holds. The button
 * commands all go through that one function and differ in the teacher id and the two flags they
 * pass.
 */
#include "gradeentry/ui/Frm_BulletinProfesseur.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "gradeentry/ui/Frm_BulletinProfesseurOLD.h"
#include "gradeentry/ui/Frm_BulletinProfesseur3.h"
#include "gradeentry/ui/Frm_BulletinProfesseur4.h"
#include "shell/Frm_Main.h"

TFrmBulletinProfesseur::TFrmBulletinProfesseur(QWidget *parent)
    : TEspaceProfesseur(kEspaceGeneration2, parent)
{
    setObjectName(QStringLiteral("FrmBulletinProfesseur"));
}

namespace {

// The result tells the caller whether the form still has to be initialised; the form itself is
// fetched afterwards through DockedForm().
template <class Espace> bool DockeEspace(TFrmMain &main)
{
    return main.DockModuleForm([](QWidget *parent) { return new Espace(parent); }, 0);
}

} // namespace

void OuvreEspaceProfesseur(TFrmMain &main, int professeurId, bool carnet, bool rouvrir)
{
    // The offline gradebook is the first generation's in every setting.
    if (!carnet && GlobalParams.OLDBULPROF == 4) {
        OuvreEspaceCompetences(main, professeurId, rouvrir);
        return;
    }
    if (!carnet && GlobalParams.OLDBULPROF == 3) {
        const bool cree3 = DockeEspace<TFrmBulletinProfesseur3>(main);
        auto *f = qobject_cast<TFrmBulletinProfesseur3 *>(main.DockedForm());
        if (!f)
            return;
        // A form just docked has no school yet, so it is initialised even on a reopening. A form
        // that was already there keeps its teacher and tree, and just goes back to the grid.
        if (cree3 || !rouvrir) {
            f->InitModule(main.Ecole(), professeurId, 1);
            f->show();
        } else {
            f->ShowCompetences();
        }
        return;
    }
    // Other values than 2, 3 and 4 get the first generation.
    const bool deuxieme = GlobalParams.OLDBULPROF == 2;
    const bool cree =
        deuxieme ? DockeEspace<TFrmBulletinProfesseur>(main) : DockeEspace<TFrmBulletinProfesseurOld>(main);
    auto *espace = qobject_cast<TEspaceProfesseur *>(main.DockedForm());
    if (!espace)
        return;
    if (!cree && rouvrir) {
        if (!deuxieme)
            espace->CloseDockedForm();
        espace->ShowGradeSheet();
        return;
    }
    espace->InitModule(main.Ecole(), professeurId, carnet);
    espace->show();
}

void RegisterEspaceProfesseurCommands()
{
    const int bulletins = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    TModuleCommand professeur;
    professeur.Module = bulletins;
    professeur.ObjectName = QStringLiteral("btnBulletinProfesseur");
    professeur.Caption = QStringLiteral("Bulletin Professeur");
    // Teacher id 0 means no single teacher: the third-generation form then lists every teacher who
    // is not obsolete.
    professeur.Action = [](TFrmMain &main) { OuvreEspaceProfesseur(main, 0, false); };
    RegisterModuleCommand(std::move(professeur));

    TModuleCommand carnet;
    carnet.Module = bulletins;
    carnet.ObjectName = QStringLiteral("btnCarnetProfesseur");
    carnet.Caption = QStringLiteral("Créer un carnet de notes professeur");
    carnet.Action = [](TFrmMain &main) { OuvreEspaceProfesseur(main, 0, true); };
    RegisterModuleCommand(std::move(carnet));

    TModuleCommand scolaire;
    scolaire.Module = kModuleProfesseur;
    scolaire.ObjectName = QStringLiteral("btnBulletinScolaireProfesseur");
    scolaire.Caption = QStringLiteral("Bulletin Scolaire");
    // The teacher id is read when the button is pressed, not at registration. The last argument
    // asks for a reopening, so a second press keeps the workspace already docked.
    scolaire.Action = [](TFrmMain &main) { OuvreEspaceProfesseur(main, main.ProfesseurId(), false, true); };
    RegisterModuleCommand(std::move(scolaire));

    RegisterPermutationEspaces();
}

void UnregisterEspaceProfesseurCommands()
{
    // These must stay the ObjectName values registered above.
    for (const char *nom : {"btnBulletinProfesseur", "btnCarnetProfesseur", "btnBulletinScolaireProfesseur"})
        UnregisterModuleCommand(QString::fromLatin1(nom));
    RegisterMainWindowHandler(MSG_PERMUTER_ESPACES_PROFESSEUR, nullptr);
}
