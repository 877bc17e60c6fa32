#pragma once

#include <memory>

class QWidget;
class TFrmMain;
class TFrmSynchronisationAutomatique;

// The main window's platform commands on the Lumeval tab: the history of the
// synchronisations, the two year closings, the first generation's full
// synchronisation (WEB_VERS 0) and the older dialog; the closing question's
// answer for both engine generations; the program-wide log made after each
// login when WEB_URL is set (freed with the main window).
void InstallPlatformSync();

// An interactive engine for a window: each request runs in the background
// while `fenetre` waits and repaints; refusals go to an error box.
std::unique_ptr<TFrmSynchronisationAutomatique> CreeMoteurFenetre(QWidget *fenetre);

// The two commands, for the main window's buttons and the tests. The second
// one, once confirmed, asks again every 30 seconds (10 times at most) until
// the platform accepts the closing.
void ClotureAnneeLumeval(TFrmMain &main);
void ClotureAnneeLumevalRelancee(TFrmMain &main);

// The manual synchronisation of the main window's three buttons (full,
// financial, absences) after the platform check; a run that reached its end
// clears the main window's reminder that attributions changed.
void OuvreSynchronisationManuelle(TFrmMain &main, bool financier, bool absences);
// The automatic sequence in the in-progress window (closing question's Yes
// with the automatic engine); false after the error box.
bool SynchroniseAttributionsLumeval(TFrmMain &main);

// The time between two tries of the relaunched closing (tests shorten it).
void SetDelaiRelanceCloture(int millisecondes);
