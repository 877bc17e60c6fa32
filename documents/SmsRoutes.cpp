/*
 * Chooses the road by which a window's SMS leave, shapes number and text for it, and sends a list
 * of messages while collecting the failures. EnvoieSms drives a run: SmsRoute picks one road for
 * the whole list, then each recipient goes through FormeNumeroSms and TexteSms, the sender of that
 * road, the recipient's log and the count. The two form-posting roads meet in PostSmsForm, and the
 * OVH road judges the text of its reply in JugeReponseOvh. Routing settings come from
 * GlobalParams, gateway hosts from the Deploiement settings, and four process-wide functions can
 * replace the outside services.
 */
#include "documents/SmsRoutes.h"

#include "documents/GsmModem.h"

#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/SchoolServices.h"
#include "core/SmsSending.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"

#include <QLibrary>
#include <QSettings>

namespace {

// Empty unless a setter below fills them. Without the first two, the real library and SendSmsTo
// are called; without a modem factory a TModemGsmSerie is made; without a messenger factory the
// messenger road cannot start.
AppelOvh g_appelOvh;
AppelSpryng g_appelSpryng;
FabriqueMessenger g_fabriqueMessenger;
FabriqueModem g_fabriqueModem;

void SmsTrace(const QString &text)
{
    if (!GlobalParams.ModeDebug)
        return;
    try {
        WriteTraceLog(text);
    } catch (...) {
        // A trace that cannot be written never stops an SMS.
    }
}

// An absent setting and one made of blanks both come back empty, which the callers take as not
// configured.
QString SmsDeploymentSetting(const char *name)
{
    return QSettings().value(QStringLiteral("Deploiement/") + QLatin1String(name)).toString().trimmed();
}

// The library is loaded and unloaded around each SMS. An export missing
// from it is an obsolete library: its box, nothing sent.
int OvhThroughLibrary(bool serveur, const QString &compte, const QString &login, const QString &motDePasse,
                      const QString &expediteur, const QString &numero, const QString &texte,
                      QString &reponse)
{
    QLibrary *lib = LoadCommLibrary();
    if (!lib)
        return -1;
    if (!GetProcAddressSafe(serveur ? "EnvoiSmsOVH2" : "EnvoiSmsOVH", lib) ||
        !GetProcAddressSafe("QuioCommFreeString", lib)) {
        UnloadCommLibrary(lib);
        ShowWarning(ObsoleteCommLibraryText());
        return -1;
    }
    const int status =
        SendSmsOvhViaComm(lib, serveur, compte, login, motDePasse, expediteur, numero, texte, reponse);
    UnloadCommLibrary(lib);
    // Any failure of the call itself becomes 1, because the caller reads a negative status as a
    // library that was not loaded. A raw status of -5 passed on would replace the text in
    // `reponse` with that message.
    return status == 0 ? 0 : 1;
}

// Road 1 and 3 post the same way: sent on a 2xx answer only.
bool PostSmsForm(const char *setting, const char *chemin, const QByteArray &body, const HttpProxy &proxy,
                 QString &erreur)
{
    const QString url = AdressePasserelleSms(setting, chemin);
    if (url.isEmpty()) {
        erreur =
            QStringLiteral("L'adresse de la passerelle SMS n'est pas configurée (paramètre Deploiement/") +
            QLatin1String(setting) + QStringLiteral(").");
        return false;
    }
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        SmsTrace(QStringLiteral("SMS : passerelle en HTTP simple (configurée) : ") + url);
    // The body of the reply goes to the trace only; whether the SMS counts as sent rests on the
    // HTTP status.
    QByteArray reply;
    int status = 0;
    const bool ok = HttpPostForm(url, body, reply, status, proxy);
    SmsTrace(
        QStringLiteral("SMS : réponse %1 de la passerelle : %2").arg(status).arg(QString::fromUtf8(reply)));
    if (ok && status >= 200 && status < 300)
        return true;
    // A status still at 0 is reported as no connection, any other one by its number.
    erreur = status == 0 ? QStringLiteral("Connexion impossible à la passerelle SMS")
                         : QStringLiteral("La passerelle SMS a répondu par l'erreur HTTP %1").arg(status);
    return false;
}

// Road 3's proxy: SMS_PROXY when it is not blank, at the port SMS_PXPORT
// (80, the HTTP proxies' port, when blank), with the connection header
// "Keep-alive"; direct otherwise. A port that is none fails before any
// connection.
bool ProxyExtraPro(HttpProxy &proxy, QString &erreur)
{
    // Cleared first, so that a true result with a blank host leaves a direct connection whatever
    // the caller passed in.
    proxy = HttpProxy();
    const QString hote = GlobalParams.SMS_PROXY.trimmed();
    if (hote.isEmpty())
        return true;
    const QString texte = GlobalParams.SMS_PXPORT.trimmed();
    bool ok = true;
    // `ok` keeps its initial true for a blank port, where nothing is parsed. "80a" fails in
    // toUInt; "70000" parses and is caught by the range test, without which the cast to quint16
    // would make it 4464.
    const uint port = texte.isEmpty() ? 80 : texte.toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        erreur = QStringLiteral("Le port du proxy SMS (SMS_PXPORT) n'est pas valide : « %1 ».").arg(texte);
        return false;
    }
    proxy.kind = HttpProxy::Kind::Server;
    proxy.host = hote;
    proxy.port = quint16(port);
    proxy.connection = QByteArrayLiteral("Keep-alive");
    return true;
}

QByteArray FormField(const char *name, const QString &value)
{
    return QByteArray(name) + '=' + UrlEncodeForm(value);
}

// EnvoiSms is the one window that does not know Spryng. SmsRoute combines this answer with the
// module flag.
bool RouteConnaitSpryng(TFenetreSms fenetre)
{
    return fenetre != TFenetreSms::EnvoiSms;
}

} // namespace

IModemGsm::~IModemGsm() = default;
IMessenger::~IMessenger() = default;

// The window counts as much as the setting. With sender 4 and the module on, TestEnvoi goes by
// Spryng while EnvoiSms gets no road; with the module off, both go by OVH. With sender 3 and the
// module on, EnvoiSms still goes by ExtraPro.
TRouteSms SmsRoute(TFenetreSms fenetre, int smsSender, bool nouveauModule)
{
    const bool spryng = nouveauModule && RouteConnaitSpryng(fenetre);
    // Only the absence wizard can reach the form gateway, the messenger or the telephone. Sender 2
    // stays with the messenger even while the module is on, and a sender outside 1 to 4 means the
    // telephone.
    if (fenetre == TFenetreSms::AssistantAbsences) {
        switch (smsSender) {
        case 1:
            return spryng ? TRouteSms::Spryng : TRouteSms::PasserelleFormulaire;
        case 2:
            return TRouteSms::Messenger;
        case 3:
            return spryng ? TRouteSms::Spryng : TRouteSms::ExtraPro;
        case 4:
            return spryng ? TRouteSms::Spryng : TRouteSms::Ovh;
        default:
            return TRouteSms::Telephone;
        }
    }
    // The results go by the new module or not at all.
    if (fenetre == TFenetreSms::ResultatsDeliberation)
        return spryng ? TRouteSms::Spryng : TRouteSms::Aucune;
    // TFrmEnvoiSMS2 and the meal reminders send every SMS through Spryng
    // while the module is on.
    if ((fenetre == TFenetreSms::EnvoiSms2 || fenetre == TFenetreSms::RappelRepas) && spryng)
        return TRouteSms::Spryng;
    // EnvoiSms and TestEnvoi come here in either state of the module, EnvoiSms2 and RappelRepas
    // only while it is off.
    switch (smsSender) {
    case 3:
        return spryng ? TRouteSms::Spryng : TRouteSms::ExtraPro;
    case 4:
        // The module flag stops the OVH road even where Spryng is unknown.
        return spryng ? TRouteSms::Spryng : (nouveauModule ? TRouteSms::Aucune : TRouteSms::Ovh);
    default:
        return TRouteSms::Aucune;
    }
}

// Reduces the stored number to its digits, then writes it in the form that the road expects. A
// number without a single digit gives an empty string, which EnvoieSms refuses as incorrect.
QString FormeNumeroSms(TRouteSms route, const QString &numeroStocke)
{
    const QString digits = KeepDigits(numeroStocke);
    if (digits.isEmpty())
        return QString();
    switch (route) {
    case TRouteSms::PasserelleFormulaire:
        return FormatPhoneCountryCode(digits, false);
    case TRouteSms::Messenger:
        return FormatPhoneCountryCode(digits, true);
    case TRouteSms::ExtraPro:
        return FormatPhoneE164(digits, false);
    case TRouteSms::Ovh:
    case TRouteSms::Spryng:
        return FormatPhoneInternational(digits);
    // The telephone road dials the digits as they were stored, without adding a country code.
    default:
        return digits;
    }
}

// Puts the acronym and ">" before the message where the window and road call for it: "ABC" and
// "Bonjour" give "ABC>Bonjour" from EnvoiSms by OVH, but "Bonjour" by ExtraPro, where the acronym
// travels in the Signature field. Only the message is sanitized here; the OVH sender may sanitize
// the signed text again, according to its options.
QString TexteSms(TFenetreSms fenetre, TRouteSms route, const QString &message, const QString &acronyme)
{
    const QString prefixe = acronyme + QLatin1Char('>');
    switch (fenetre) {
    case TFenetreSms::TestEnvoi:
        return message;
    case TFenetreSms::AssistantAbsences:
        if (route == TRouteSms::Ovh || route == TRouteSms::Spryng)
            return prefixe + message;
        return message;
    case TFenetreSms::EnvoiSms:
    case TFenetreSms::EnvoiSms2:
        if (route == TRouteSms::Ovh || route == TRouteSms::Spryng)
            return prefixe + SanitizeSmsText(message);
        return SanitizeSmsText(message);
    case TFenetreSms::RappelRepas:
        // Every road signs the reminder; the log keeps it unsigned.
        return prefixe + SanitizeSmsText(message);
    case TFenetreSms::ResultatsDeliberation:
        return prefixe + message;
    }
    return message;
}

// Encodes each character as one Windows-1252 byte, not as UTF-8: "é" becomes "%e9" and a space
// "+". A character outside that code page is replaced by "?", which is itself escaped as "%3f".
// "&" and "=" are escaped too, so a value cannot break the form into extra fields.
QByteArray UrlEncodeForm(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    for (QChar c : text) {
        int code = Cp1252Code(c);
        if (code < 0)
            code = '?';
        // Where char is signed, bytes from 0x80 up are negative here and match none of the ranges,
        // so they get escaped. The hex digits are taken from `code`, which keeps the positive
        // value.
        const char b = static_cast<char>(code);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            QByteArrayView("@!$'()*-._").contains(b)) {
            out += b;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[(code >> 4) & 0xF];
            out += hex[code & 0xF];
        }
    }
    return out;
}

TCompteSms CompteSmsEcole()
{
    return {GlobalParams.SMS_CPTCLI, GlobalParams.SMS_LOGCLI, GlobalParams.SMS_PASCLI,
            GlobalParams.SMS_ACRECO};
}

// Returns the names of the parameters still blank for this road, an empty list meaning that none
// lacks. By OVH with only the login blank, the result is SMS_LOGCLI alone.
QStringList ReglagesSmsManquants(TFenetreSms fenetre, TRouteSms route, const TCompteSms &compte,
                                 bool modemDesigne)
{
    QStringList manquants;
    auto exige = [&manquants](const char *code, const QString &valeur) {
        if (IsBlank(valeur))
            manquants << QLatin1String(code);
    };
    switch (route) {
    case TRouteSms::Aucune:
        // Without a road no account can be checked, so the choice of sender itself is what lacks.
        return {QStringLiteral("SMS_SENDER")};
    case TRouteSms::Telephone:
        if (!modemDesigne)
            manquants << QStringLiteral("GSM_PORT");
        break;
    case TRouteSms::Messenger:
        // The messenger program is found, or not, when the run starts.
        break;
    case TRouteSms::Spryng:
        // The sub-account's key switches the module on: only the name can lack.
        exige("SMS_CPTCLI", compte.Compte);
        break;
    case TRouteSms::ExtraPro:
        // SMS-ExtraPro ignores the customer account.
        if (fenetre == TFenetreSms::AssistantAbsences)
            exige("SMS_CPTCLI", compte.Compte);
        exige("SMS_LOGCLI", compte.Login);
        exige("SMS_PASCLI", compte.MotDePasse);
        break;
    case TRouteSms::PasserelleFormulaire:
    case TRouteSms::Ovh:
        exige("SMS_CPTCLI", compte.Compte);
        exige("SMS_LOGCLI", compte.Login);
        exige("SMS_PASCLI", compte.MotDePasse);
        break;
    }
    return manquants;
}

// A host stored as "hote/" gets the https scheme and loses its slash before `chemin`, which starts
// with one, is added. A scheme written in the setting is kept. An empty result means that the
// setting is absent.
QString AdressePasserelleSms(const char *setting, const char *chemin)
{
    QString host = SmsDeploymentSetting(setting);
    if (host.isEmpty())
        return QString();
    if (!host.contains(QLatin1String("://")))
        host.prepend(QLatin1String("https://"));
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QLatin1String(chemin);
}

bool SendSmsThroughFormGateway(const QString &compte, const QString &login, const QString &motDePasse,
                               const QString &originator, const QString &numero, const QString &texte,
                               QString &erreur)
{
    const QByteArray body = FormField("USERID", compte) + '&' + FormField("USERLOGIN", login) + '&' +
                            FormField("USERPSW", motDePasse) + '&' + FormField("ORIGINATOR", originator) +
                            '&' + FormField("TO", numero) + '&' + FormField("MSG", texte) + "&Type=1";
    return PostSmsForm("PasserelleSmsFormulaire", "/ZurODE/sendsms/HttpSendSMS.php", body, HttpProxy(),
                       erreur);
}

// The account comes first to match the form gateway's parameters, but it is left unnamed because
// nothing of it is posted.
bool SendSmsThroughGateway(const QString &, const QString &login, const QString &motDePasse,
                           const QString &signature, const QString &numero, const QString &texte, int smsId,
                           QString &erreur)
{
    // With a domain configured as "dom", the login "ecole" is posted as "ecole@dom"; without one,
    // the login goes alone.
    const QString domaine = SmsDeploymentSetting("DomaineSmsExtraPro");
    const QString identifiant = domaine.isEmpty() ? login : login + QLatin1Char('@') + domaine;
    QByteArray body = FormField("Login", identifiant) + '&' + FormField("Psw", motDePasse) + '&' +
                      FormField("DestNum", numero) + '&' + FormField("Signature", signature);
    // Zero stands for an SMS without identifier, and both extra fields are then left out.
    if (smsId > 0)
        body += "&Type=1&SmsID=" + QByteArray::number(smsId);
    body += '&' + FormField("Message", texte);
    HttpProxy proxy;
    if (!ProxyExtraPro(proxy, erreur))
        return false;
    return PostSmsForm("PasserelleSmsExtraPro", "/HttpSend/HttpSend.php", body, proxy, erreur);
}

// The flags are given by position, so a change in the order of TOptionsOvh's fields would alter
// their meaning here without any compile error.
TOptionsOvh OptionsOvh(TFenetreSms fenetre)
{
    switch (fenetre) {
    case TFenetreSms::AssistantAbsences:
        return {false, true, false};
    case TFenetreSms::EnvoiSms:
    case TFenetreSms::EnvoiSms2:
    case TFenetreSms::RappelRepas:
        return {true, false, false};
    case TFenetreSms::TestEnvoi:
        return {false, false, true};
    case TFenetreSms::ResultatsDeliberation:
        return {};
    }
    return {};
}

// Reads the reply line by line, with CR LF or LF endings. "OK", any second line, then "123" means
// sent with identifier 123. A third line that is not a number still means sent, with identifier 0.
bool JugeReponseOvh(const QString &reponse, int &smsId, QString &erreur)
{
    QString normalised = reponse;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    if (lines.value(0).trimmed() == QLatin1String("OK")) {
        // "OK" alone is not enough: the identifier's line must be there, or the SMS counts as
        // failed.
        if (lines.size() < 3) {
            erreur = QStringLiteral("Réponse incomplète de la passerelle SMS : ") + reponse.left(200);
            return false;
        }
        bool ok = false;
        const int id = lines[2].trimmed().toInt(&ok);
        smsId = ok ? id : 0;
        return true;
    }
    // After anything but "OK", the second line is taken as the reason. When it is missing or
    // blank, the first 200 characters of the reply are shown instead.
    if (lines.size() >= 2 && !lines[1].trimmed().isEmpty())
        erreur = lines[1].trimmed();
    else
        erreur = QStringLiteral("Réponse inattendue de la passerelle SMS : ") + reponse.left(200);
    return false;
}

// The replacement must keep the status convention of OvhThroughLibrary: negative for no library, 0
// for a reply to judge, anything else for a failed call. An empty function brings the library
// back.
void SetAppelOvhForTests(AppelOvh appel)
{
    g_appelOvh = std::move(appel);
}

void SetAppelSpryngForTests(AppelSpryng appel)
{
    g_appelSpryng = std::move(appel);
}

// The factory is called once at the start of a messenger run. Returning null refuses the run, with
// the reason left in its argument.
void SetFabriqueMessenger(FabriqueMessenger fabrique)
{
    g_fabriqueMessenger = std::move(fabrique);
}

void SetFabriqueModem(FabriqueModem fabrique)
{
    g_fabriqueModem = std::move(fabrique);
}

bool SendSmsThroughLibrary(const TOptionsOvh &options, const QString &compte, const QString &login,
                           const QString &motDePasse, const QString &expediteur, const QString &numero,
                           const QString &texte, int &smsId, QString &erreur)
{
    QString num = numero;
    QString txt = texte;
    // Done before the test below, so that the number checked is the very one handed to the
    // library.
    if (options.ReformeEtNettoie) {
        num = FormatPhoneInternational(num);
        txt = SanitizeSmsText(txt);
    }
    // Nothing is sent to a number that is not one: the gateway would take
    // the message and bill it.
    if ((options.RefuseNumeroVide || options.ReformeEtNettoie) && (num.isEmpty() || !IsDigits(num))) {
        erreur = QStringLiteral("Numéro incorrect");
        return false;
    }
    const bool serveur = GlobalVar.InfoCommunication.IsWindowsServer;
    QString reponse;
    const int status =
        g_appelOvh ? g_appelOvh(serveur, compte, login, motDePasse, expediteur, num, txt, reponse)
                   : OvhThroughLibrary(serveur, compte, login, motDePasse, expediteur, num, txt, reponse);
    if (status < 0) {
        erreur = CommLibraryNotLoadedText();
        return false;
    }
    if (status != 0) {
        erreur = reponse.isEmpty() ? QStringLiteral("Connexion impossible à la passerelle SMS") : reponse;
        return false;
    }
    // A status of 0 says only that the call went through; the gateway can still refuse the SMS in
    // its reply.
    const bool sent = JugeReponseOvh(reponse, smsId, erreur);
    if (sent && options.VideErreurSiEnvoye)
        erreur.clear();
    return sent;
}

// The first line names the columns and the second gives their widths, the last being 120 for
// EnvoiSms and 260 elsewhere. LigneErreurSms has to produce the same five fields in the same
// order.
QStringList EnteteErreursSms(TFenetreSms fenetre)
{
    return {QStringLiteral("Classe;Eleve;Numéro;Resp. 2;Erreur"), fenetre == TFenetreSms::EnvoiSms
                                                                      ? QStringLiteral("100;170;70;50;120")
                                                                      : QStringLiteral("100;170;70;50;260")};
}

// A class written "2A;B" comes out as "2A B". A recipient without a pupil, such as a staff member,
// leaves the second field empty.
QString LigneErreurSms(const TSmsDestinataire &d, const QString &numero, const QString &erreur)
{
    // The recap splits on ";": none may come from the texts themselves.
    auto field = [](QString s) { return s.replace(QLatin1Char(';'), QLatin1Char(' ')); };
    return QStringList{field(d.Classe), field(d.Eleve ? d.Eleve->GetNomPrenom() : QString()), field(numero),
                       d.Responsable2 ? QStringLiteral("OUI") : QStringLiteral(" "), field(erreur)}
        .join(QLatin1Char(';'));
}

// The recipient's own log: the pupil's, or the staff member's.
template <class Journal> void JournalSmsDestinataire(const TSmsDestinataire &d, Journal journal)
{
    // The pupil comes first when both are set, and with neither nothing is logged. The callback is
    // a template argument because it receives two different classes, which must both offer the
    // logging method it calls.
    if (d.Eleve)
        journal(*d.Eleve);
    else if (d.Personnel)
        journal(*d.Personnel);
}

// The result holds the number sent, the recap lines and, when Interrompu is set, the message that
// explains the stop. SMS sent before a stop remain counted and logged.
TResultatEnvoiSms EnvoieSms(const TParametresEnvoiSms &p, const QList<TSmsDestinataire> &liste)
{
    TResultatEnvoiSms r;
    r.Erreurs = EnteteErreursSms(p.Fenetre);
    const TRouteSms route = SmsRoute(p.Fenetre, GlobalParams.SMS_SENDER, GlobalParams.NouveauModuleSmsActif);
    if (route == TRouteSms::Aucune) {
        r.Interrompu = true;
        r.Message =
            QStringLiteral("Cette fenêtre n'envoie pas de SMS par la route choisie dans les paramètres.");
        return r;
    }
    const bool rappelRepas = p.Fenetre == TFenetreSms::RappelRepas;
    // The wizard, the reminders and the results ask for logging in every case, EnvoiSms and
    // EnvoiSms2 only when Memorise is set, and TestEnvoi not at all.
    const bool journal =
        p.Fenetre == TFenetreSms::AssistantAbsences || rappelRepas ||
        p.Fenetre == TFenetreSms::ResultatsDeliberation ||
        ((p.Fenetre == TFenetreSms::EnvoiSms || p.Fenetre == TFenetreSms::EnvoiSms2) && p.Memorise);

    std::unique_ptr<IModemGsm> modem;
    std::unique_ptr<IMessenger> messenger;
    if (route == TRouteSms::Telephone) {
        modem = g_fabriqueModem ? g_fabriqueModem() : std::make_unique<TModemGsmSerie>();
        // Set beforehand for a factory that returns null, since Connecte is then not called to
        // give a reason. One connection serves the whole list.
        QString erreur = QStringLiteral("Aucun téléphone GSM n'est disponible.");
        if (!modem || !modem->Connecte(p.ModeGsm, p.PortGsm, erreur)) {
            r.Interrompu = true;
            r.Message = QStringLiteral("Connexion au téléphone GSM impossible : ") + erreur;
            return r;
        }
    } else if (route == TRouteSms::Messenger) {
        // This text remains when no factory is set; a factory that fails may put its own reason
        // there.
        QString erreur = kMessengerAbsent;
        messenger = g_fabriqueMessenger ? g_fabriqueMessenger(erreur) : nullptr;
        if (!messenger) {
            r.Interrompu = true;
            r.Message = erreur;
            return r;
        }
    }

    // A meal reminder stops at its first failure, the SMS before it kept.
    const auto arreteRappel = [&r](const QString &raison) {
        r.Interrompu = true;
        r.Message = QStringLiteral("Message SMS non envoyé.\n\rRaison :") + raison;
    };
    for (const TSmsDestinataire &d : liste) {
        const QString numero = FormeNumeroSms(route, d.NumeroStocke);
        const QString texte = TexteSms(p.Fenetre, route, d.Message, p.Compte.Acronyme);
        const QString texteJournal = rappelRepas ? SanitizeSmsText(d.Message) : texte;
        // One leading "+" is accepted, as some number forms carry it. The recap shows the stored
        // number rather than the formed one, which may be empty here.
        if (numero.isEmpty() || !IsDigits(numero.startsWith(QLatin1Char('+')) ? numero.mid(1) : numero)) {
            if (rappelRepas) {
                arreteRappel(QStringLiteral("Numéro incorrect"));
                return r;
            }
            r.Erreurs << LigneErreurSms(d, d.NumeroStocke, QStringLiteral("Numéro incorrect"));
            continue;
        }
        QString erreur;
        bool envoye = false;
        switch (route) {
        case TRouteSms::Telephone:
            envoye = modem->EnvoieSms(numero, texte, erreur);
            if (envoye && journal)
                JournalSmsDestinataire(d, [&](auto &qui) { qui.AjouteDocument(texte, tcSms, 0, p.Date); });
            break;
        case TRouteSms::Messenger:
            envoye = messenger->SendSMS(QString(), numero, texte, erreur);
            if (envoye && journal)
                JournalSmsDestinataire(d, [&](auto &qui) { qui.AjouteDocument(texte, tcSms, 0, p.Date); });
            break;
        case TRouteSms::PasserelleFormulaire:
        case TRouteSms::ExtraPro: {
            int smsId = 0;
            // The family windows draw an identifier only for an SMS they log.
            const bool famille = p.Fenetre == TFenetreSms::EnvoiSms || p.Fenetre == TFenetreSms::EnvoiSms2;
            // Drawn before the sending because the same identifier goes to the gateway and then
            // into the recipient's log. When EnvoiSms or EnvoiSms2 does not memorise, it stays 0
            // and the gateway form leaves it out.
            if (route == TRouteSms::ExtraPro && (!famille || p.Memorise))
                smsId = DataModule1->NextGlobalCounter(QStringLiteral("CPT_SMS"));
            envoye = route == TRouteSms::ExtraPro
                         ? SendSmsThroughGateway(p.Compte.Compte, p.Compte.Login, p.Compte.MotDePasse,
                                                 p.Compte.Acronyme, numero, texte, smsId, erreur)
                         : SendSmsThroughFormGateway(p.Compte.Compte, p.Compte.Login, p.Compte.MotDePasse,
                                                     p.Compte.Acronyme, numero, texte, erreur);
            // Tested before the general failure so that a reminder stops with its own wording.
            if (!envoye && rappelRepas) {
                arreteRappel(erreur);
                return r;
            }
            if (!envoye) {
                // The gateway is unreachable or refuses: the next SMS would fail alike.
                r.Interrompu = true;
                r.Message = (d.Eleve ? d.Eleve->GetNomPrenom() : QString()) +
                            QStringLiteral(" : Impossible d'envoyer le message SMS (") + erreur +
                            QLatin1Char(')');
                return r;
            }
            if (route == TRouteSms::ExtraPro && journal)
                JournalSmsDestinataire(
                    d, [&](auto &qui) { qui.AjouteDocument(texteJournal, tcSms, smsId, p.Date); });
            break;
        }
        case TRouteSms::Ovh: {
            int smsId = 0;
            // The library's account is the CompteSmsOvh deployment setting, while the school's own
            // Compte is passed as the sender shown on the SMS. Swapping the two would still
            // compile, as both are strings.
            envoye = SendSmsThroughLibrary(OptionsOvh(p.Fenetre), SmsDeploymentSetting("CompteSmsOvh"),
                                           p.Compte.Login, p.Compte.MotDePasse, p.Compte.Compte, numero,
                                           texte, smsId, erreur);
            // A disabled service concerns the whole list, so the run ends and the recap goes back
            // to its two heading lines. Any other OVH failure takes one recap line, and the next
            // recipient is tried, unless this is a meal reminder.
            if (!envoye && IsSmsServiceDisabled(erreur)) {
                r.Interrompu = true;
                r.Message = erreur;
                r.Erreurs = EnteteErreursSms(p.Fenetre);
                return r;
            }
            if (envoye && journal)
                JournalSmsDestinataire(
                    d, [&](auto &qui) { qui.AjouteSmsOVH(texteJournal, smsId, d.NumeroStocke, p.Date); });
            break;
        }
        case TRouteSms::Spryng: {
            QString reponse;
            // `reponse` has two meanings: after a success it is logged as the SMS's identifier,
            // after a failure it holds the reason.
            envoye =
                g_appelSpryng ? g_appelSpryng(texte, numero, reponse) : SendSmsTo(texte, numero, reponse);
            if (envoye && journal)
                JournalSmsDestinataire(d,
                                       [&](auto &qui) { qui.AjouteSmsUid(texteJournal, reponse, numero, p.Date); });
            if (!envoye)
                // An empty reply: a box has already told why.
                erreur = reponse.isEmpty() ? QStringLiteral("SMS non envoyé") : reponse;
            break;
        }
        case TRouteSms::Aucune:
            break;
        }
        // Shared end of the roads that did not return above. The callback runs after the log entry
        // was written and only for an SMS that was sent.
        if (envoye) {
            ++r.Envoyes;
            if (p.ApresEnvoi)
                p.ApresEnvoi(d);
        } else if (rappelRepas) {
            arreteRappel(erreur);
            return r;
        } else {
            r.Erreurs << LigneErreurSms(d, d.NumeroStocke, erreur);
        }
    }
    // The returns inside the loop need no disconnection: only AssistantAbsences can get the
    // telephone road, and those returns belong to the meal reminders, the two form gateways or
    // OVH.
    if (modem)
        modem->Deconnecte();
    // Depends on the road and the window, not on the number sent, and is set only when the list
    // was gone through to its end.
    r.DoitDiffuser =
        route != TRouteSms::Telephone && route != TRouteSms::Messenger && p.Fenetre != TFenetreSms::TestEnvoi;
    return r;
}
