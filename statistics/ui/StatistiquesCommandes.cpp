/*
 * Puts the statistics module's commands in the main window and supplies the routine that sends the
 * statistics from a server start. InstallStatisticsCommands registers everything; each button then
 * runs one small function that receives the main window. Those functions either dock a form, give
 * it the current school and show it, or open a modal wizard. SendStatistics works without a main
 * window: it connects, builds its own school and wizard, and turns the outcome into an exit code,
 * with failures written to the technical log.
 */
#include "core/Class_LogTechnique.h"
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/QuioStartup.h"
#include "statistics/ui/Frm_Siel.h"
#include "statistics/ui/Frm_StatistiquesMurv.h"
#include "statistics/ui/Frm_StatistiquesGlobales.h"
#include "statistics/ui/Frm_StatistiquesVerificateur.h"
#include "statistics/ui/Wiz_Statistique.h"
#include "statistics/ui/Wiz_StatistiqueWBE.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

namespace {

constexpr int kTagSiel = 0;
constexpr int kTagStatistiquesGlobales = 0;
constexpr int kTagStatistiquesVerificateur = 0;

// The form is built by DockModuleForm and then fetched back through DockedForm(). A refused
// docking, or a docked form of another type, ends the command without touching anything.
void ScDockeSiel(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSiel(parent); }, kTagSiel))
        return;
    auto *form = qobject_cast<TFrmSiel *>(main.DockedForm());
    if (!form)
        return;
    TEcole *ecole = main.Ecole();
    // With no school, or a school without a list of sites, the form gets an empty list. List and
    // filter are both set before show(), so it never appears without them.
    form->SetStudentList(ecole && ecole->ListeImplantations ? *ecole->ListeImplantations : QStringList(),
                         main.ModeFondamental());
    form->CodeImplantationFiltre = ecole ? ecole->CodeImplantationFiltre : QString();
    form->show();
}

void ScDockeStatistiquesGlobales(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiquesGlobales(parent); },
                             kTagStatistiquesGlobales))
        return;
    auto *form = qobject_cast<TFrmStatistiquesGlobales *>(main.DockedForm());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->show();
}

void ScDockeStatistiquesVerificateur(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiquesVerificateur(parent); },
                             kTagStatistiquesVerificateur))
        return;
    auto *form = qobject_cast<TFrmStatistiquesVerificateur *>(main.DockedForm());
    if (!form)
        return;
    // Must precede show(): showing starts the form's 500 ms timer, and a filling without a school
    // does nothing.
    form->SetEcole(main.Ecole());
    form->show();
}

void ScEnregistre(const char *objet, const QString &titre, void (*action)(TFrmMain &))
{
    TModuleCommand c;
    // The rights module is found by its name in ModulesDroits, so reordering that list is
    // harmless, but renaming "Direction" there would give -1 here.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    c.ObjectName = QLatin1String(objet);
    c.Caption = titre;
    c.Hint = titre;
    c.Action = action;
    RegisterModuleCommand(std::move(c));
}

void ScEnvoiStatistiquesWBE(TFrmMain &main)
{
    TWizStatistiqueWBE wiz(&main);
    wiz.SetParams(main.Ecole(), true, CurrentUser.NomUtilisateur);
    // The wizard's debug part follows the visibility of the main window's debug menu, and stays
    // off when that menu does not exist.
    wiz.DebugVisible = main.mnuDebug && main.mnuDebug->menuAction()->isVisible();
    // Capturing the main window by reference is enough, as the wizard lives on this stack frame
    // and is gone when the command returns.
    wiz.OuvreStatistiquesAge = [&main](TEcole *ecole) { OuvreStatistiquesAge(&main, ecole); };
    ShowModal(wiz);
}

void ScEnvoiStatistiquesAnnee(TFrmMain &main)
{
    // Only an open school year of exactly 2018 is refused; another year, or no school at all, goes
    // on to the wizard. ScEnvoiStatistiquesAge opens the same wizard without this test.
    if (main.Ecole() && main.Ecole()->AnneeScolaire == 2018) {
        ShowWarning(QStringLiteral("Les statistiques ne doivent être envoyées que pour les années scolaires "
                                   "2016-2017 et 2017-2018.\nVeuillez changer d'année scolaire dans le menu "
                                   "\"élèves\"."));
        return;
    }
    OuvreStatistiquesAge(&main, main.Ecole());
}

void ScEnvoiStatistiquesAge(TFrmMain &main)
{
    OuvreStatistiquesAge(&main, main.Ecole());
}

const QString kScServeur = QStringLiteral("SERVEUR QUIO");

// A log that cannot be written must not break the sending: the message then goes to the console
// output with the reason.
void ScJournalServeur(const QString &message)
{
    try {
        CreateGlobalLogTechnique().Write(2, 0, message, GetComputerNameStr(), GetVersionApplication(), kScServeur, 1);
    } catch (const std::exception &e) {
        qWarning().noquote() << message << QString::fromUtf8(e.what());
    }
}

} // namespace

// Returns 0 only when the whole sending succeeded. A failed connection has its own code; a failure
// at a later stage gives kCodeEnvoiIncomplet, and an exception there also logs which stage it was.
int SendStatistics(TStartupContext &context)
{
    // Nobody is in front of the server: a box here would be a fault.
    SetUnattended(true);
    if (!context.Module->Connect())
        return kCodeConnexionImpossible;
    CreateGlobalLogTechnique();
    // Declared before the wizard, which is given a bare pointer to it: locals are destroyed in
    // reverse order, so the school outlives the wizard.
    std::unique_ptr<TEcole> ecole;
    try {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false, TDateTime(),
                                         std::nullopt, false);
    } catch (const std::exception &) {
        ScJournalServeur(QStringLiteral("Erreur lors de la création de TEcole"));
        return kCodeEnvoiIncomplet;
    }
    std::unique_ptr<TWizStatistiqueWBE> wiz;
    try {
        wiz = std::make_unique<TWizStatistiqueWBE>(nullptr);
        wiz->SetParams(ecole.get(), false, kScServeur);
    } catch (const std::exception &) {
        ScJournalServeur(QStringLiteral("Erreur lors de l'initialisation de WizStatistique"));
        return kCodeEnvoiIncomplet;
    }
    try {
        // A plain false gives the incomplete code without a log line from here; only an exception
        // is logged below.
        return wiz->RunPopulationStatistics() ? 0 : kCodeEnvoiIncomplet;
    } catch (const std::exception &) {
        ScJournalServeur(QStringLiteral("Erreur lors de la procédure de création de l'envoi"));
        return kCodeEnvoiIncomplet;
    }
}

namespace {

// The command list has no pop-up menus: the custom statistics get their own
// button beside "Statistiques globales".
void ScDockeStatistiquesMurv(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiquesMurv(parent); }, 0))
        return;
    auto *form = qobject_cast<TFrmStatistiquesMurv *>(main.DockedForm());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->show();
}

} // namespace

void InstallStatisticsCommands()
{
    ScEnregistre("btnTransfertSiel", QStringLiteral("Transfert Infos CTI"), ScDockeSiel);
    ScEnregistre("btnStatistiquesGlobales", QStringLiteral("Statistiques globales"), ScDockeStatistiquesGlobales);
    ScEnregistre("btnStatistiquesVerificateur", QStringLiteral("Statistiques vérificateur"),
                 ScDockeStatistiquesVerificateur);
    ScEnregistre("btnEnvoiStatistiqueWBE", QStringLiteral("Transmission des statistiques WBE"),
                 ScEnvoiStatistiquesWBE);
    ScEnregistre("btnEnvoiStatistique0", QStringLiteral("Transmission des statistiques"), ScEnvoiStatistiquesAnnee);
    ScEnregistre("btnEnvoiStatistique", QStringLiteral("Transmission des statistiques AGE"), ScEnvoiStatistiquesAge);
    // Not a button: this ties the StatistiquesReseau start mode to SendStatistics, whose return
    // value is the result of that run.
    RegisterModeRoutine(TModeDemarrage::StatistiquesReseau, SendStatistics);
    ScEnregistre("btnStatistiquesPersonnalisees", QStringLiteral("Statistiques personnalisées"),
                 ScDockeStatistiquesMurv);
}
