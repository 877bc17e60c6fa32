#pragma once

#include <QString>
#include <functional>
#include <memory>

class TEcole;

// What the windows ask of the online platform's synchronisation engine. The
// engine installs its maker; without one the platform is never asked.
class TSynchronisationPlateforme
{
public:
    virtual ~TSynchronisationPlateforme();

    // The year to work on; mode 1 for the interactive windows.
    virtual void InitParam(TEcole *ecole, int mode) = 0;
    // 0 with an empty message when the platform can be used now; otherwise 1
    // (the platform is in another school year, or has none), 2 (program too
    // old), 3 (maintenance, or service not configured) or 5 (no internet),
    // with the message to show.
    virtual int VerifiePlateforme(QString &message) = 0;
    // Fetches the grades entered on the platform and sends the local ones;
    // false on failure.
    virtual bool RecupereNouvellesCotes() = 0;
};

using TFabriqueSynchronisationPlateforme = std::function<std::unique_ptr<TSynchronisationPlateforme>()>;

void InstallSynchronisationPlateforme(TFabriqueSynchronisationPlateforme fabrique);
// Null while no engine is installed.
std::unique_ptr<TSynchronisationPlateforme> CreeSynchronisationPlateforme();
