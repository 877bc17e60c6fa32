#include "kiosks/cardscan/ui/AncienneBorne.h"

#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "kiosks/cardscan/ui/Frm_ScanEleve.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioStartup.h"

#include <QApplication>

namespace {

// A box that nobody will press: the kiosk starts alone in its restaurant.
class AncienneBorneSansBoite : public ScopedMessageResponder
{
public:
    MessageAnswer Answer(const MessageRequest &box) override
    {
        WriteTraceLog(QStringLiteral("Borne de scan : ") + box.text.simplified());
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

} // namespace

bool DemarreAncienneBorne(TStartupContext &context, TFrmScanEleve &borne)
{
    if (context.Splash)
        context.Splash->SetStatus(QStringLiteral("Connexion au serveur..."));
    bool connecte = false;
    {
        AncienneBorneSansBoite sansBoite;
        connecte = context.Module->Connect();
    }
    // Whatever the cause, a kiosk without its database works from its files.
    if (!connecte)
        WriteTraceLog(QStringLiteral("Borne de scan : démarrage hors connexion : ") +
                      context.Module->LastConnectionError());
    // The splash carries the steps of an online start only.
    TFrmSplash *splash = connecte ? context.Splash : nullptr;
    const bool demarre = borne.StartKiosk(!connecte, [splash](const QString &texte) {
        if (splash)
            splash->SetStatus(texte);
    });
    if (context.Splash)
        context.Splash->hide();
    return demarre;
}

int LanceAncienneBorne(TStartupContext &context)
{
    TFrmScanEleve borne;
    borne.SetDesktopCommand(qEnvironmentVariable("QUIO_BORNE_BUREAU"));
    if (!DemarreAncienneBorne(context, borne))
        return kCodeConnexionImpossible;
    borne.showFullScreen();
    return QApplication::exec();
}

void InstallAncienneBorne()
{
    RegisterModeRoutine(TModeDemarrage::AncienneBorne, LanceAncienneBorne);
}
