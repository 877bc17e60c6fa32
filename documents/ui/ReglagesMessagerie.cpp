/*
 * Checks that the school's settings allow mail or SMS to be sent and, when they do not, tells the
 * user what to fill in. ServeurMailPret and ReglagesSmsPrets make the decision; the two Texte
 * functions word the refusal through ReglagesMessagerieConsigne, which turns setting codes into
 * labels, menu and page. SMTP_SRV and SMS_SENDER come from GlobalParams, while GSM_PORT is queried
 * from the PARAM table.
 */
#include "documents/ui/ReglagesMessagerie.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "documents/GsmModem.h"
#include "shell/Frm_Param.h"

namespace {

// The label the parameters window gives the setting; the code when it has none.
QString ReglagesMessagerieLibelle(const QString &code)
{
    for (const TParamCatalogue &entree : CatalogueParametres())
        if (code == QLatin1String(entree.Code))
            return QString::fromUtf16(entree.Libelle);
    return code;
}

QString ReglagesMessagerieGuillemets(const QString &texte)
{
    return QStringLiteral("« ") + texte + QStringLiteral(" »");
}

// "Renseignez « a », « b » et « c » dans Fichier > ..., page « ... »."
QString ReglagesMessagerieConsigne(const QStringList &codes, TPageParam page,
                                   const QString &precision = QString())
{
    QStringList libelles;
    for (const QString &code : codes)
        libelles << ReglagesMessagerieGuillemets(ReglagesMessagerieLibelle(code));
    // value(0) tolerates an empty list and covers a single label; from two on, the last is joined
    // with " et " and the others with commas.
    QString liste = libelles.value(0);
    if (libelles.size() > 1)
        liste = libelles.mid(0, libelles.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" et ") +
                libelles.constLast();
    return QStringLiteral("Renseignez ") + liste + precision + QStringLiteral(" dans Fichier > ") +
           kTitreParametres + QStringLiteral(", page ") + ReglagesMessagerieGuillemets(TitrePageParam(page)) +
           QLatin1Char('.');
}

// GSM_PORT as the absence wizard reads it (0 when absent or not a number).
int ReglagesMessageriePortGsm()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'GSM_PORT'"));
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsString().trimmed().toInt();
}

} // namespace

QString TexteServeurMailManquant()
{
    return QStringLiteral("Aucun serveur de courrier sortant n'est configuré. ") +
           ReglagesMessagerieConsigne({QStringLiteral("SMTP_SRV")}, TPageParam::Courriel);
}

QString TexteReglagesSmsManquants(const QStringList &codes)
{
    // An empty list means that nothing is missing, hence no text.
    if (codes.isEmpty())
        return QString();
    // This applies only when SMS_SENDER is the sole missing code; along with others it is listed
    // in the general sentence, without the two service numbers.
    if (codes == QStringList{QStringLiteral("SMS_SENDER")})
        // The family windows send through these two services only.
        return QStringLiteral("Aucun service d'envoi de SMS n'est configuré pour cet envoi. ") +
               ReglagesMessagerieConsigne(codes, TPageParam::Sms,
                                          QStringLiteral(" (3 pour SMS-ExtraPro, 4 pour OVH)"));
    return QStringLiteral("Les paramètres d'envoi des SMS sont incomplets. ") +
           ReglagesMessagerieConsigne(codes, TPageParam::Sms);
}

bool ServeurMailPret()
{
    if (!IsBlank(GlobalParams.SMTP_SRV))
        return true;
    ShowWarning(TexteServeurMailManquant());
    return false;
}

bool ReglagesSmsPrets(TFenetreSms fenetre)
{
    const TRouteSms route = SmsRoute(fenetre, GlobalParams.SMS_SENDER, GlobalParams.NouveauModuleSmsActif);
    // The port is queried only on the Telephone route: elsewhere the left side is already true, so
    // no modem is asked for.
    const bool modem =
        route != TRouteSms::Telephone || TModemGsmSerie::PeripheriqueDesigne(ReglagesMessageriePortGsm());
    const QStringList manquants = ReglagesSmsManquants(fenetre, route, CompteSmsEcole(), modem);
    if (manquants.isEmpty())
        return true;
    ShowWarning(TexteReglagesSmsManquants(manquants));
    return false;
}
