/*
 * Connects the data module on a device that nobody attends: once at once, then on a timer inside a
 * local event loop, so the caller waits while events are still handled. One lambda makes the
 * attempt on both paths and shares the attempt counter and the last error with them. During an
 * attempt, message boxes are answered in code and their text goes to the trace log.
 */
#include "kiosks/ui/AttenteConnexion.h"

#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "shell/Frm_Splash.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// A box that nobody will press: the device starts alone in the hall.
class AttenteSansBoite : public ScopedMessageResponder
{
public:
    explicit AttenteSansBoite(QString nom) : m_nom(std::move(nom)) {}
    // A Yes/No question gets No and any other box Ok. simplified() folds line breaks, so a box
    // takes one trace line.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        WriteTraceLog(m_nom + QStringLiteral(" : ") + box.text.simplified());
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }

private:
    QString m_nom;
};
} // namespace

bool AttendConnexionBorne(TDataModule1 &module, TFrmSplash *splash, const QString &nomBorne, int intervalMs,
                          const std::function<bool(int tentatives)> &abandon)
{
    int tentatives = 0;
    QString derniereErreur;
    auto essaie = [&]() {
        ++tentatives;
        // Lives for this attempt only, being destroyed when the lambda returns.
        AttenteSansBoite sansBoite(nomBorne);
        if (module.Connect())
            return true;
        // One trace line per new cause, not one every 100 ms.
        if (module.LastConnectionError() != derniereErreur) {
            derniereErreur = module.LastConnectionError();
            WriteTraceLog(nomBorne + QStringLiteral(" : connexion échouée : ") + derniereErreur);
        }
        if (splash)
            splash->SetStatus(QStringLiteral("Connexion à la base de données (tentative %1)...").arg(tentatives));
        return false;
    };
    if (splash)
        splash->SetStatus(QStringLiteral("Connexion à la base de données..."));
    if (essaie())
        return true;
    QEventLoop attente;
    QTimer minuterie;
    minuterie.setInterval(intervalMs);
    bool connecte = false;
    QObject::connect(&minuterie, &QTimer::timeout, &attente, [&] {
        connecte = essaie();
        if (connecte || (abandon && abandon(tentatives))) {
            minuterie.stop();
            attente.quit();
        }
    });
    // Asked with 1 attempt made, so a caller can give up before the timer ever starts.
    if (abandon && abandon(tentatives))
        return false;
    minuterie.start();
    attente.exec();
    return connecte;
}

