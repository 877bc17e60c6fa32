#pragma once

#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TEleve;
class TPersonnel;

// The SMS of the school to the pupils' families: the road each SMS takes
// (school setting SMS_SENDER and the new SMS module), the number and text each
// road wants, one sender per road, the document log and the error list.

// The windows that send SMS; each offers some roads, see SmsRoute.
// RappelRepas: the meal balance reminders, to pupils and staff; a failure
// stops its batch.
// ResultatsDeliberation: the year-end results to the families, through the
// new SMS module only, each SMS logged with the gateway's answer.
enum class TFenetreSms { AssistantAbsences, EnvoiSms, EnvoiSms2, TestEnvoi, RappelRepas, ResultatsDeliberation };

enum class TRouteSms {
    Telephone,            // 0: a GSM phone on a serial port
    PasserelleFormulaire, // 1: second form gateway
    Messenger,            // 2: desktop messenger
    ExtraPro,             // 3: SMS-ExtraPro
    Ovh,                  // 4: OVH through the communication library
    Spryng,               // new SMS module
    Aucune                // the window sends nothing for this setting
};

// One road per SMS: with the new module on, Spryng replaces roads 1, 3 and 4
// wherever the window knows Spryng (never twice the same SMS); 0 and 2 stay.
// TFrmEnvoiSMS2 and the meal reminders send through Spryng whatever
// SMS_SENDER holds while the module is on.
// The family windows and the test window know 3, 4 and Spryng only;
// TFrmEnvoiSMS (opened only while the module is off) knows 3 and 4.
TRouteSms SmsRoute(TFenetreSms fenetre, int smsSender, bool nouveauModule);

// The number as the road wants it, from the stored one (its digits only).
QString FormeNumeroSms(TRouteSms route, const QString &numeroStocke);

// The text handed to the road's sender, from the window's message (the test
// window's already holds its prefix). Route 4 of the absence wizard is
// sanitized by its sender (TOptionsOvh).
QString TexteSms(TFenetreSms fenetre, TRouteSms route, const QString &message, const QString &acronyme);

// A form value: letters, digits and @ ! $ ' ( ) * - . _ kept, space as "+",
// every other byte of the Windows-1252 text as "%" and two lower-case
// hexadecimal digits; a character Windows-1252 lacks is sent as "?".
QByteArray UrlEncodeForm(const QString &text);

// The account values a sender uses: the school settings, or those typed in
// the parameters window for the test window.
struct TCompteSms
{
    QString Compte;     // SMS_CPTCLI
    QString Login;      // SMS_LOGCLI
    QString MotDePasse; // SMS_PASCLI
    QString Acronyme;   // SMS_ACRECO
};
TCompteSms CompteSmsEcole();

// The school settings (PARAM codes) a window's road still lacks, in the order
// the parameters window shows them; empty when it can send. "SMS_SENDER" alone
// when the setting gives the window no road. modemDesigne: the phone's
// serial device is known (GSM_PORT, or the deployment's fixed device).
// The absence wizard asks the three account values of every gateway; the
// family windows only those their sender uses.
QStringList ReglagesSmsManquants(TFenetreSms fenetre, TRouteSms route, const TCompteSms &compte,
                                 bool modemDesigne);

// ---- the senders of roads 1, 3 and 4

// The gateways' addresses are deployment settings (QSettings "Deploiement/"):
// PasserelleSmsFormulaire and PasserelleSmsExtraPro (scheme and host; https
// unless a plain-HTTP host is configured, which the trace notes),
// DomaineSmsExtraPro (added to the SMS-ExtraPro login after "@") and
// CompteSmsOvh (the maker's OVH account name).
QString AdressePasserelleSms(const char *setting, const char *chemin);

// Road 1, direct. Sent only on a 2xx answer (its body goes to the trace).
bool SendSmsThroughFormGateway(const QString &compte, const QString &login, const QString &motDePasse,
                               const QString &originator, const QString &numero, const QString &texte,
                               QString &erreur);
// Road 3; smsId above 0 adds "&Type=1&SmsID=". Through the proxy SMS_PROXY
// (port SMS_PXPORT, 80 when blank; proxy connection "Keep-alive") when it is
// not blank, direct otherwise.
bool SendSmsThroughGateway(const QString &compte, const QString &login, const QString &motDePasse,
                           const QString &signature, const QString &numero, const QString &texte, int smsId,
                           QString &erreur);

// What route 4 does in each window.
struct TOptionsOvh
{
    bool RefuseNumeroVide = false;
    bool ReformeEtNettoie = false; // FormatPhoneInternational again, SanitizeSmsText
    bool VideErreurSiEnvoye = false;
};
TOptionsOvh OptionsOvh(TFenetreSms fenetre);

// Judges the OVH gateway's reply: "OK" on the first line is sent, the third
// line the identifier (0 when not a number); otherwise the second line is the
// error. A reply of fewer lines than that is not sent, erreur untouched.
bool JugeReponseOvh(const QString &reponse, int &smsId, QString &erreur);

// The library's OVH export: 0 reply received (reponse holds it), 1 transport
// failure (reponse holds why), -1 nothing called (missing or obsolete library:
// its box has been shown).
using AppelOvh = std::function<int(bool serveur, const QString &compte, const QString &login,
                                   const QString &motDePasse, const QString &expediteur,
                                   const QString &numero, const QString &texte, QString &reponse)>;
// Tests replace the library call; an empty function restores it.
void SetAppelOvhForTests(AppelOvh appel);

bool SendSmsThroughLibrary(const TOptionsOvh &options, const QString &compte, const QString &login,
                           const QString &motDePasse, const QString &expediteur, const QString &numero,
                           const QString &texte, int &smsId, QString &erreur);

// The Spryng road: TDataModule1.SendSmsTo (tests replace it).
using AppelSpryng = std::function<bool(const QString &texte, const QString &numero, QString &reponse)>;
void SetAppelSpryngForTests(AppelSpryng appel);

// ---- roads 0 and 2

// A GSM phone: connected once per run with the connection mode and the
// serial port number (GSM_CONNEX, GSM_PORT), one send per SMS.
class IModemGsm
{
public:
    virtual ~IModemGsm();
    virtual bool Connecte(int mode, int port, QString &erreur) = 0;
    virtual bool EnvoieSms(const QString &numero, const QString &texte, QString &erreur) = 0;
    virtual void Deconnecte() = 0;
};

// The desktop messenger, created once per run.
class IMessenger
{
public:
    virtual ~IMessenger();
    virtual bool SendSMS(const QString &vide, const QString &numero, const QString &texte,
                         QString &erreur) = 0;
};
inline const QString kMessengerAbsent = QStringLiteral("Application PC Messenger non installée.");
// Null, with erreur set, when no messenger answers; by default none does.
using FabriqueMessenger = std::function<std::unique_ptr<IMessenger>(QString &erreur)>;
using FabriqueModem = std::function<std::unique_ptr<IModemGsm>()>;
void SetFabriqueMessenger(FabriqueMessenger fabrique);
void SetFabriqueModem(FabriqueModem fabrique);

// ---- a run of a window

// One SMS to send: the pupil, its class label and the number as stored (the
// pupil's TEL_SMS or the second responsable's).
struct TSmsDestinataire
{
    TEleve *Eleve = nullptr;
    QString Classe;
    QString NumeroStocke;
    bool Responsable2 = false;
    QString Message;
    TPersonnel *Personnel = nullptr; // a staff member instead (meal reminders)
};

// The error list of the recap window: titles, column widths, one line per
// failed SMS of routes 4 and Spryng.
QStringList EnteteErreursSms(TFenetreSms fenetre);
QString LigneErreurSms(const TSmsDestinataire &d, const QString &numero, const QString &erreur);
inline const QString kTitreErreursSms = QStringLiteral("Erreurs lors de l'envoi des SMS");
inline const QString kDescriptionErreursSms =
    QStringLiteral("Des erreurs ont été détectées lors de l'envoi de vos SMS");

struct TResultatEnvoiSms
{
    int Envoyes = 0;
    QStringList Erreurs;     // the heading lines, then a line per failure
    bool Interrompu = false; // service disabled, or a road that stops the run
    QString Message;         // why the run stopped
    // The list is worth showing: more than its heading.
    bool AErreurs() const { return Erreurs.size() > 2; }
    // The run ended normally: the windows then broadcast message 6059
    // (never after roads 0 and 2 or in the test window).
    bool DoitDiffuser = false;
};

struct TParametresEnvoiSms
{
    TFenetreSms Fenetre = TFenetreSms::AssistantAbsences;
    TCompteSms Compte;
    bool Memorise = true; // the family windows' box cbMemorise
    TDateTime Date;       // DATE_ENVOI of the log
    int ModeGsm = 0;      // GSM_CONNEX and GSM_PORT, read by the main window at start
    int PortGsm = 0;
    // Called after each SMS sent and logged (the meal reminders date it).
    std::function<void(const TSmsDestinataire &)> ApresEnvoi;
};

// Sends each SMS by the road of the school's setting, writes the log entries
// the window keeps, collects the error lines. A gateway answer holding
// "is disable" ends the run at once (nothing more sent, no list).
TResultatEnvoiSms EnvoieSms(const TParametresEnvoiSms &p, const QList<TSmsDestinataire> &liste);
