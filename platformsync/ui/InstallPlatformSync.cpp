/*
 * Puts the platform's commands into the main window and runs the year closings, the manual
 * synchronisation and the attribution update behind them. These operations get their engine from
 * CreeMoteurFenetre and must give it the school or the year before asking it anything; an
 * Exception from that engine ends in an error box. InstallPlatformSync only registers actions and
 * hooks, which read GlobalParams when they are called, so a setting changed later still counts.
 * State that outlives a call is small: the delay between two closing tries, and the log pointer in
 * GlobalVar, which a session widget sets and clears.
 */
#include "platformsync/ui/InstallPlatformSync.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/BackgroundCall.h"
#include "model/school/QUIOCLASSE.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/ui/Frm_ChangeAnneeLMV.h"
#include "platformsync/ui/Frm_ConnexionEleve.h"
#include "platformsync/ui/Frm_SynchronisationLog.h"
#include "platformsync/ui/PresencesPlateformeUi.h"
#include "platformsync/ui/Frm_SynchronisationManuelle.h"
#include "platformsync/ui/Frm_SynchronisationWeb.h"
#include "platformsync/ui/Frm_SynchroWeb.h"
#include "shell/Frm_InProgress.h"
#include "platformsync/ui/Frm_SynchroResultat.h"
#include "platformsync/ui/Frm_WebSynchroCote.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {
// Counts the first try too. With the 30000 ms delay, ten failures mean nine pauses, so about 4
// minutes 30 of waiting plus the time the tries themselves take.
constexpr int kClotureEssais = 10;
int g_delaiRelanceMs = 30000;

const QString kClotureReussie = QStringLiteral(
    "Changement d'année scolaire réussie. Veuillez faire une synchonisation générale de vos informations.");

// Holds the program-wide log for the main window's life.
class TDetenteurSynchroLog : public QWidget
{
public:
    // m_log is built before the body runs, so the global pointer receives the address of a
    // finished log. That address is inside this widget and is valid only as long as the widget
    // lives.
    TDetenteurSynchroLog() : m_log(DebutSynchroLogRecent()) { GlobalVar.SynchroLog = &m_log; }
    ~TDetenteurSynchroLog() override
    {
        // Clears the pointer only while it still designates this log. If holder B is made before
        // holder A is destroyed, the pointer already leads to B's log, and A's end must not take
        // it away.
        if (GlobalVar.SynchroLog == &m_log)
            GlobalVar.SynchroLog = nullptr;
    }

private:
    TSynchroLog m_log;
};

bool PlateformeConfiguree()
{
    // A WEB_URL made of spaces counts as not configured.
    return !GlobalParams.WEB_URL.trimmed().isEmpty();
}

// The confirmation, when the platform answers and is behind the program's
// year; false when the closing must not start.
bool ConfirmeCloture(TFrmMain &main, TFrmSynchronisationAutomatique &moteur)
{
    // The connection is tested first, so the year is compared only once the platform has answered.
    if (!moteur.TestConnexion()) {
        ShowError(QStringLiteral("Aucune connexion internet. Veuillez vérifier votre connexion."));
        return false;
    }
    // With the program in 2024, a platform in 2023 goes on to the confirmation, while one in 2024
    // or 2025 stops here with the message.
    if (moteur.GetAnneeScolairePlateforme() >= GlobalParams.ANNEE) {
        ShowInfo(QStringLiteral("Vous êtes déjà dans l'année en cours sur Lumeval"));
        return false;
    }
    TFrmChangeAnneeLMV confirmation(&main);
    // Any way of leaving the dialog other than accepting it counts as a no.
    return ShowModal(confirmation) == QDialog::Accepted;
}
} // namespace

void OuvreSynchronisationManuelle(TFrmMain &main, bool financier, bool absences)
{
    // This engine serves the check alone and is destroyed at the end of the block. The window
    // opens after it, outside the try, so this catch covers the right, the parameters and the
    // check, not the window's own run.
    try {
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        auto moteur = CreeMoteurFenetre(&main);
        moteur->InitParam(main.Ecole(), 1);
        QString message;
        // Zero means the synchronisation may go on; for another result, the text to show is in
        // message.
        if (moteur->VerifiePlateforme(message) != 0) {
            ShowError(message);
            return;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    TFrmSynchronisationManuelle fenetre(&main);
    // The recheck is a technician's tool: offered once the hidden menus show.
    fenetre.InitSynchro(main.Ecole(), GlobalParams.ModeMaintenance, financier, absences);
    ShowModal(fenetre);
    // Read after the modal window has closed, which works because the window is a local object.
    // Leaving without a finished run keeps the reminder.
    if (fenetre.SynchroTerminee)
        main.AttributionsModifiees = false;
}

bool SynchroniseAttributionsLumeval(TFrmMain &main)
{
    TFrmInProgress progression(&main);
    progression.SetTitle(QStringLiteral("Synchronisation Lumeval"), QStringLiteral("Mise à jour des attributions"));
    progression.show();
    bool fait = false;
    try {
        auto moteur = CreeMoteurFenetre(&main);
        moteur->InitParam(main.Ecole(), 1);
        // The callback holds a reference to the progress window. That window is declared before
        // the engine and so outlives it, an order to keep.
        fait = moteur->SynchroniseTout([&progression](int position, int maximum) {
            progression.SetProgress(position, maximum);
        });
    } catch (const Exception &e) {
        // Closed before the error box, so that the progress window does not stay up behind it.
        progression.close();
        ShowError(e.Message());
        return false;
    }
    progression.close();
    // An exception has already returned with its own text, so this message is for a sequence that
    // ended with false without raising one.
    if (!fait)
        ShowError(QStringLiteral("La mise à jour de Lumeval n'a pas abouti. Consultez l'historique des "
                                 "synchronisations."));
    return fait;
}

void SetDelaiRelanceCloture(int millisecondes)
{
    // The value is read when a relaunched closing sets up its timer. A closing already under way
    // keeps its old delay.
    g_delaiRelanceMs = millisecondes;
}

std::unique_ptr<TFrmSynchronisationAutomatique> CreeMoteurFenetre(QWidget *fenetre)
{
    auto moteur = std::make_unique<TFrmSynchronisationAutomatique>();
    // The engine may outlive the window. The guarded pointer turns null when the window is
    // destroyed, and the executor then runs the request directly in the caller's thread instead of
    // touching a dead widget. A null window given from the start takes the same path.
    QPointer<QWidget> garde(fenetre);
    moteur->Executeur = [garde](const std::function<void()> &requete) {
        if (garde)
            RunInBackground(garde.data(), requete);
        else
            requete();
    };
    moteur->OnRefus = [](const QString &message) { ShowError(message); };
    return moteur;
}

void ClotureAnneeLumeval(TFrmMain &main)
{
    try {
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        auto moteur = CreeMoteurFenetre(&main);
        moteur->InitParam(main.Ecole(), 1);
        if (!ConfirmeCloture(main, *moteur))
            return;
        // A false result opens no box here, as the engine reports its refusals through OnRefus.
        if (moteur->ClotureAnneeScolaire())
            ShowInfo(kClotureReussie);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void ClotureAnneeLumevalRelancee(TFrmMain &main)
{
    try {
        ExigeDroit({.Module = ModuleDroit::Lumeval});
        // Used for the checks and the confirmation only; it is gone before the first try, and each
        // try builds its own.
        auto moteur = CreeMoteurFenetre(&main);
        moteur->InitParam(main.Ecole(), 1);
        if (!ConfirmeCloture(main, *moteur))
            return;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Each try is a fresh, silent engine: its refusals go to the log only.
    // A try waits for the platform in a nested event loop; the next one is
    // armed only once it has ended, so two tries never overlap however slow
    // the platform answers.
    auto *minuterie = new QTimer(&main);
    // One timeout gives one try, and only a failed try starts the timer again. The timer is a
    // child of the main window, so closing that window also ends the series.
    minuterie->setSingleShot(true);
    minuterie->setInterval(g_delaiRelanceMs);
    // The closure is copied twice, into the timeout connection and into the immediate first call.
    // A shared counter makes both copies count the same tries; a plain int would give each copy
    // its own.
    auto essais = std::make_shared<int>(0);
    // Taken once, so that later tries ask for the confirmed year even if the window's school
    // changes in between. Without a school it is 0.
    const int annee = main.Ecole() ? main.Ecole()->AnneeScolaire : 0;
    const auto essai = [minuterie, essais, annee, &main] {
        ++*essais;
        bool fait = false;
        try {
            auto moteur = CreeMoteurFenetre(&main);
            moteur->InitParamAnnee(annee, false);
            fait = moteur->ClotureAnneeScolaire();
        } catch (const Exception &e) {
            // An exception ends the series at once, whatever the number of tries left. The timer
            // is freed later because this code may be running inside its own timeout signal.
            minuterie->deleteLater();
            ShowError(e.Message());
            return;
        }
        // The counter was raised before this test: a ninth failure gives 9 < 10 and arms the
        // timer, a tenth gives 10 < 10 and falls through to the final error box.
        if (!fait && *essais < kClotureEssais) {
            minuterie->start();
            return;
        }
        minuterie->deleteLater();
        if (fait)
            ShowInfo(kClotureReussie);
        else
            ShowError(
                QStringLiteral("La clôture de l'année sur Lumeval n'a pas abouti. Consultez l'historique des "
                               "synchronisations."));
    };
    QObject::connect(minuterie, &QTimer::timeout, &main, essai);
    // The first try goes through the event loop without waiting for the delay, so the command
    // returns before it starts. With the timer as context, the call is dropped if the timer is
    // destroyed first.
    QTimer::singleShot(0, minuterie, essai);
}

void InstallPlatformSync()
{
    static bool installe = false;
    // A second call would register the commands twice and wrap the attribution hook around itself.
    if (installe)
        return;
    installe = true;
    InstallPresencesPlateforme();
    InstallOutilsTechnicienPlateforme();
    TModuleCommand historique;
    historique.Module = ModuleDroit::Lumeval;
    historique.ObjectName = QStringLiteral("btnHistoriqueSynchro");
    historique.Caption = QStringLiteral("Historique des synchronisations");
    historique.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSynchronisationLog(parent); }, 0))
            return;
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(historique));

    TModuleCommand cloture;
    cloture.Module = ModuleDroit::Lumeval;
    cloture.ObjectName = QStringLiteral("btnClotureLmv");
    cloture.Caption = QStringLiteral("Clôture de l'année sur Lumeval");
    cloture.Action = ClotureAnneeLumeval;
    // Evaluated when the main window asks, not at installation, so the URL may be set afterwards.
    cloture.Visible = [](const TFrmMain &) { return PlateformeConfiguree(); };
    RegisterModuleCommand(std::move(cloture));

    TModuleCommand relancee;
    relancee.Module = ModuleDroit::Lumeval;
    relancee.ObjectName = QStringLiteral("btnClotureLmv2");
    relancee.Caption = QStringLiteral("Clôture de l'année sur Lumeval");
    // Both closing commands bear the same caption; the hint is what tells the user that this one
    // repeats.
    relancee.Hint = QStringLiteral("Clôture relancée jusqu'à ce que Lumeval l'accepte");
    relancee.Action = ClotureAnneeLumevalRelancee;
    relancee.Visible = [](const TFrmMain &) { return PlateformeConfiguree(); };
    RegisterModuleCommand(std::move(relancee));

    TModuleCommand accesEleves;
    accesEleves.Module = ModuleDroit::Lumeval;
    accesEleves.ObjectName = QStringLiteral("btnAccesEleve");
    accesEleves.Caption = QStringLiteral("Accès élèves");
    accesEleves.Action = OuvreConnexionEleves;
    accesEleves.Visible = [](const TFrmMain &) { return PlateformeConfiguree(); };
    RegisterModuleCommand(std::move(accesEleves));

    // SMS and mail need no platform: the head reaches it from the direction's tab.
    TModuleCommand resultats;
    resultats.Module = ModuleDroit::Direction;
    resultats.ObjectName = QStringLiteral("btnPublicationResultats");
    resultats.Caption = QStringLiteral("Publication des résultats de délibérations");
    resultats.Action = OuvreSynchroResultat;
    RegisterModuleCommand(std::move(resultats));

    const auto synchroManuelle = [](const char *nom, const char *libelle, bool financier, bool absences) {
        TModuleCommand c;
        c.Module = ModuleDroit::Lumeval;
        c.ObjectName = QString::fromLatin1(nom);
        c.Caption = QString::fromUtf8(libelle);
        // The two flags are captured by value because the action is called long after this helper
        // has returned.
        c.Action = [financier, absences](TFrmMain &main) { OuvreSynchronisationManuelle(main, financier, absences); };
        c.Visible = [](const TFrmMain &) { return PlateformeConfiguree(); };
        RegisterModuleCommand(std::move(c));
    };
    synchroManuelle("btnSynchroManuelle", "Synchronisation Lumeval", false, false);
    synchroManuelle("btnSynchroFraisLMV", "Synchronisation Financière", true, false);
    synchroManuelle("Button2", "Synchronisation des absences", false, true);

    // The platform's own engine for every window that asks through the
    // interface (the meal catalogue, the attribution wizards).
    if (!SynchronisationPlateformeInstallee())
        InstallSynchronisationPlateforme([]() -> std::unique_ptr<TSynchronisationPlateforme> {
            // The active window is looked up when an engine is requested. There may be none, in
            // which case the engine runs its requests directly.
            return CreeMoteurFenetre(QApplication::activeWindow());
        });
    // The closing question's Yes: each engine generation brings the platform
    // up to date its own way; another version keeps the hook it had.
    auto precedent = ShellHooks().SynchroniserAttributions;
    // The earlier hook was copied before this assignment; calling it through ShellHooks() here
    // would come back to this same function. WEB_VERS 1 takes the automatic engine, 0 the
    // parameter synchronisation, and 2, for example, goes to the earlier hook if there was one.
    ShellHooks().SynchroniserAttributions = [precedent](TFrmMain &main) {
        if (GlobalParams.WEB_VERS == 1)
            SynchroniseAttributionsLumeval(main);
        else if (GlobalParams.WEB_VERS == 0)
            SynchroniseParametresWeb(main);
        else if (precedent)
            precedent(main);
    };

    TModuleCommand web;
    web.Module = ModuleDroit::Lumeval;
    web.ObjectName = QStringLiteral("mnuSynchronisationWeb");
    web.Caption = QStringLiteral("Synchronisation Quio <-> Lumeval");
    web.Action = mnuSynchronisationWebClick;
    web.Visible = [](const TFrmMain &) { return GlobalParams.WEB_VERS == 0 && PlateformeConfiguree(); };
    RegisterModuleCommand(std::move(web));
    InstallSynchroWebAncienne();

    // The list holds widgets, which is why the log's holder is one: the session can then own it
    // and destroy it like a window. Without a URL the list is empty and GlobalVar.SynchroLog is
    // left as it was.
    ShellHooks().FenetresSession.push_back([](TFrmMain &) {
        std::vector<std::unique_ptr<QWidget>> fenetres;
        if (PlateformeConfiguree())
            fenetres.push_back(std::make_unique<TDetenteurSynchroLog>());
        return fenetres;
    });
}
