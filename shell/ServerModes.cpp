#include "shell/ServerModes.h"

#include "core/Class_LogTechnique.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/ServerMaintenance.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/QuioStartup.h"

namespace {

// Both modes run unattended: the start-up sends their boxes to stderr.
int RunServerMode(TStartupContext &context, bool updateCheck)
{
    if (!context.Module->Connect())
        return kCodeConnexionImpossible;
    CreateGlobalLogTechnique();
    if (updateCheck)
        return RunServerUpdateCheck();
    SendUsageReport(QString());
    return 0;
}

} // namespace

void InstallServerModes()
{
    RegisterModeRoutine(TModeDemarrage::MiseAJourServeur,
                        [](TStartupContext &context) { return RunServerMode(context, true); });
    RegisterModeRoutine(TModeDemarrage::RapportUtilisation,
                        [](TStartupContext &context) { return RunServerMode(context, false); });
}

void OfferDesktopUpgrade()
{
    // A build that does not know its own version would count as older than
    // any database and ask at every start.
    if (GetVersionApplication().isEmpty())
        return;
    int comparison = 0;
    try {
        comparison = CompareVersionApplication(true);
    } catch (const std::exception &e) {
        // A malformed stored version must not stop the start, nor a log that
        // cannot be written.
        try {
            WriteExceptionLog(QStringLiteral("Version de la base illisible, mise à jour non proposée : ") +
                              QString::fromUtf8(e.what()));
        } catch (const std::exception &) {
        }
        return;
    }
    if (comparison != 2)
        return;
    if (!AskConfirmation(
            QStringLiteral("Votre version d'QUIO est obsolète. Voulez-vous mettre à jour QUIO vers la version 1.5 ?")))
        return;
    QString path;
    if (!DownloadUpgrade(path))
        return;
    SaveServerName(GlobalParams.SERVEUR15);
    StartUpgrade(path);
}
