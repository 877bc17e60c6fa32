/*
 * Sends text messages, fetches their delivery reports and creates sub-accounts, checking settings
 * or arguments before handing the work to a communication library shared through GlobalVar.
 * Missing settings are found before the library is loaded, so they are reported even where it
 * cannot load. Sending and sub-account creation show these refusals in a box and leave reply
 * empty, while report fetching writes them into reply. The relay key used for the reports has its
 * own path: a PARAM row of the data module's database, enciphered by Secrets.
 */
#include "core/SmsSending.h"

#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"

namespace {
// No full stop at the end: the boxes show the text as it is, and GetSmsReceipts adds its own.
QString SmsLoadFailureText()
{
    return QStringLiteral("Une erreur s'est produite lors du chargement de ") + CommLibraryFileName();
}

// The library of the data module's SMS services, loaded once and kept.
bool SmsLibraryReady()
{
    // A load that gives null is not remembered, so the next call tries again.
    if (!GlobalVar.CommLibrary)
        GlobalVar.CommLibrary = LoadCommLibrary();
    return GlobalVar.CommLibrary != nullptr;
}

TDatabase &SmsSettingsDatabase()
{
    if (!DataModule1 || !DataModule1->DBItm)
        throw Exception(QStringLiteral("La base de données n'est pas connectée."));
    return *DataModule1->DBItm;
}
} // namespace

bool SendSmsTo(const QString &message, const QString &number, QString &reply)
{
    return SendSms(message, QStringList{number}, reply);
}

bool SendSms(const QString &message, const QStringList &numbers, QString &reply)
{
    reply.clear();
    const QString account = GlobalParams.SMS_CPTCLI.trimmed();
    const QString key = GlobalParams.CleSmsNouveauModule.trimmed();
    if (account.isEmpty()) {
        ShowError(QStringLiteral("Le sous compte client n'est pas défini"));
        return false;
    }
    if (key.isEmpty()) {
        ShowError(QStringLiteral("La clé API du sous compte client n'est pas définie"));
        return false;
    }
    if (!SmsLibraryReady()) {
        ShowError(SmsLoadFailureText());
        return false;
    }
    // Blank entries would reach the gateway as empty recipients.
    QStringList recipients;
    for (const QString &number : numbers)
        if (!number.trimmed().isEmpty())
            recipients.append(number.trimmed());
    // With " 111 ", "" and "222" the list holds two entries and joined becomes "111;222". An empty
    // list and a list of blanks both give an empty text, refused below.
    const QString joined = recipients.join(QLatin1Char(';'));
    if (joined.isEmpty()) {
        ShowError(QStringLiteral("Aucun numéro de destinatataire n'est précisé"));
        return false;
    }
    // Callers pass plain text: the escaping happens here, once, and a message escaped beforehand
    // would get its backslashes doubled.
    const bool sent =
        SendSmsSpryngViaComm(GlobalVar.CommLibrary, account, joined, EscapeSmsMessage(message), key, reply);
    // On success reply is the identifier and must stay as received; only a failure text is
    // translated.
    if (!sent)
        reply = TranslateSmsError(reply);
    return sent;
}

bool GetSmsReceipts(const QString &reportFile, QString &reply, TDateTime fromDate)
{
    reply.clear();
    const QString account = GlobalParams.SMS_CPTCLI.trimmed();
    if (account.isEmpty()) {
        reply = QStringLiteral("Le sous compte client n'est pas défini.");
        return false;
    }
    // The API key is only tested for presence here: what goes to the library is the relay key read
    // below.
    if (GlobalParams.CleSmsNouveauModule.trimmed().isEmpty()) {
        reply = QStringLiteral("La clé API du sous compte client n'est pas définie.");
        return false;
    }
    if (reportFile.trimmed().isEmpty()) {
        reply = QStringLiteral("Le fichier de destination n'est pas défini.");
        return false;
    }
    QString relayKey;
    // A key that cannot be deciphered becomes an ordinary refusal with its message in reply. Other
    // exceptions, such as the missing connection raised by SmsSettingsDatabase, go on to the
    // caller.
    try {
        relayKey = SmsRelayKey().trimmed();
    } catch (const Secrets::ESecretError &e) {
        reply = e.Message();
        return false;
    }
    if (relayKey.isEmpty()) {
        reply = QStringLiteral("La clé du relais des accusés de réception SMS n'est pas définie. Veuillez la "
                               "saisir dans les paramètres de l'école (page SMS, « Clé du relais des accusés "
                               "de réception »).");
        return false;
    }
    if (!SmsLibraryReady()) {
        reply = SmsLoadFailureText() + QLatin1Char('.');
        return false;
    }
    return GetSmsReceiptsSpryngViaComm(GlobalVar.CommLibrary, account, relayKey, reportFile, fromDate, reply);
}

bool CreateSmsSubAccount(const QString &name, QString &reply)
{
    reply.clear();
    if (name.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Le sous compte client ne peut pas être vide."));
        return false;
    }
    if (!SmsLibraryReady()) {
        ShowError(SmsLoadFailureText());
        return false;
    }
    return CreateSpryngSubAccountViaComm(GlobalVar.CommLibrary, name, reply);
}

QString TranslateSmsError(const QString &text)
{
    if (text.contains(QLatin1String("User has insufficient credits")))
        return QStringLiteral("Un problème est survenu lors de l'envoi sur la plateforme (Code 13). Veuillez "
                              "contacter le support QUIO.");
    if (text.contains(QLatin1String("is invalid format. Format should look like 3161")))
        return QStringLiteral("Le numéro de téléphone semble invalide.");
    QString plain = text;
    plain.replace(QLatin1Char(';'), QLatin1Char(' '));
    return plain;
}

QString EscapeSmsMessage(const QString &message)
{
    QString out;
    out.reserve(message.size() + message.size() / 8);
    // One pass over the source text: backslashes added to out are never read again, so nothing is
    // escaped twice.
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message.at(i);
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\r':
            // A CR LF pair is one line break.
            if (i + 1 < message.size() && message.at(i + 1) == QLatin1Char('\n')) {
                out += QLatin1String("\\n");
                // Skips the LF already covered by the pair; without this, CR LF would give two
                // line breaks.
                ++i;
            } else {
                out += QLatin1String("\\r");
            }
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString SmsRelayKey()
{
    TQuery q(&SmsSettingsDatabase());
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(kSmsRelayKeyCode);
    q.Open();
    const QString stored = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    q.Close();
    return Secrets::Decrypt(stored);
}

void SetSmsRelayKey(const QString &key)
{
    // Enciphered first: a refused key leaves the stored one as it was.
    const QString stored = Secrets::Encrypt(key.trimmed());
    TDatabase &db = SmsSettingsDatabase();
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sValeur")).SetAsString(stored);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(kSmsRelayKeyCode);
    q.ExecSQL();
    // Update first, insert only when no row had the code: saving the key again changes its row and
    // adds no second one.
    if (q.RowsAffected() > 0)
        return;
    TQuery insert(&db);
    insert.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
    insert.ParamByName(QStringLiteral("sValeur")).SetAsString(stored);
    insert.ParamByName(QStringLiteral("sCode")).SetAsString(kSmsRelayKeyCode);
    insert.ExecSQL();
}
