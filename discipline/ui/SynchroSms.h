#pragma once

#include <QString>

class TEcole;
class TEleve;

// How one delivery-state synchronisation ended.
struct TResultatSynchroSms
{
    bool Lancee = false; // the route is the one in use and the run started
    bool Ecrite = false; // the file was applied and committed
    int Changees = 0;    // log rows written
    QString DernierEtat; // the last progress text shown ("Aucun accusé présent", ...)
};

// The three synchronisations of the delivery states of the school's SMS,
// from the relay named by the deployment setting
// Deploiement/PasserelleSmsExtraPro (HTTPS only) or, for the new module,
// through the communication library. Each does nothing unless its route is
// in use; `eleve` is the displayed student (routes 3 and 4 need one). After a
// write the year's cached document logs are released so that the history
// reads the new states.
TResultatSynchroSms SyncSmsRoute3(TEcole *ecole, TEleve *eleve);
// fichierLocal: a file chosen by hand (debug menu) replaces the relay's and
// leaves SMS_SYNCH as it was.
TResultatSynchroSms SyncSmsRoute4(TEcole *ecole, TEleve *eleve, const QString &fichierLocal = QString());
TResultatSynchroSms SyncSmsNouveauModule(TEcole *ecole, TEleve *eleve);

// The follow-up window's "Actualiser la liste": route 3, route 4, then the
// new module. True when any of them wrote, so that the history is rebuilt.
// With the main window's debug menu shown, route 4 first offers a file.
bool SynchroniseStatutsSms(TEcole *ecole, TEleve *eleve);

// Makes the follow-up window's "Actualiser la liste" run the three
// synchronisations above, and its print requests reach the follow-up reports.
void InstalleSynchroSmsSuivi();
