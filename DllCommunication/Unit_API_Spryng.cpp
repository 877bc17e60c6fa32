/*
 * Sends SMS messages, creates and lists sub-accounts and looks up messages at the Spryng web
 * service, and asks a relay server for delivery reports. A method builds its URL and body and
 * hands them to Run, which adds the bearer key, executes the request and fills aLastMessage when
 * it fails. The method touches the reply only when Run's Outcome is ok, and those that parse it do
 * so through SpryngObject. The free functions at the end wrap a short-lived TSpryng for one call.
 */
#include "DllCommunication/Unit_API_Spryng.h"

#include "DllCommunication/CommHttp.h"
#include "DllCommunication/CommJsonLimits.h"
#include "DllCommunication/ConvertJsonCallBackToXML.h"

#include <nlohmann/json.hpp>

#include <QUrl>

namespace {
using SpryngJson = nlohmann::ordered_json;

const QString &SpryngCreateFailed()
{
    static const QString text = QStringLiteral("Création de la requète échouée");
    return text;
}
const QString &SpryngCannotRun()
{
    static const QString text = QStringLiteral(
        "Impossible d'éxécuter la requète, vérifier votre connexion internet et réitérer votre demande");
    return text;
}

QString SpryngStatusText(const CommHttpReply &reply)
{
    return QString::number(reply.status) + QLatin1Char(';') + QString::fromUtf8(reply.reason) + QLatin1Char(';') +
           CommReplyText(reply);
}

// The reply as a JSON object, or a discarded value; refusal gets why when the
// reply nests too deeply to be handled at all.
SpryngJson SpryngObject(const QByteArray &body, QString &refusal)
{
    const std::string_view text(body.constData(), size_t(body.size()));
    // The depth check comes before the parse, so a reply that nests too deeply is never built as a
    // value. Callers take an empty refusal to mean bad JSON or a missing member, and report the
    // status text instead.
    if (CommJsonTooDeep(text, &refusal))
        return SpryngJson(SpryngJson::value_t::discarded);
    SpryngJson j = SpryngJson::parse(text.begin(), text.end(), nullptr, false);
    // An array or a number is valid JSON, but callers look members up by name, so [1,2] is
    // discarded just like broken text.
    if (!j.is_discarded() && !j.is_object())
        return SpryngJson(SpryngJson::value_t::discarded);
    return j;
}

QString SpryngStripQuotes(QString text)
{
    return text.remove(QLatin1Char('"'));
}
} // namespace

// What Run hands back. ok stays false on each early exit and turns true only for a received reply
// of status 200.
struct TSpryng::Outcome
{
    bool ok = false;
    CommHttpReply reply;
};

TSpryng::TSpryng(const QString &aKeyApi, const QString &aRelayKey)
    : FSettings(ReadCommSettings()), FKeyApi(aKeyApi), FRelayKey(aRelayKey)
{
}

QString TSpryng::JsonEscaped(const QString &text)
{
    // The library writes the text as a quoted JSON string, and the outer quotes are cut off: a"b
    // is dumped as "a\"b" and comes back as a\"b. An empty text dumps as two quotes, so the length
    // is at least 2.
    const std::string quoted = SpryngJson(text.toStdString()).dump();
    return QString::fromStdString(quoted.substr(1, quoted.size() - 2));
}

QString TSpryng::RelayDateText(const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // Chained arg calls work here because only numbers go in, so no inserted text can bring a new
    // place marker. No width is given, hence no leading zeros.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

qint64 TSpryng::GetTimeStamp()
{
    return CommDailyPassKey();
}

// The class's single way out to the network. On failure it sets aLastMessage; on success it leaves
// aLastMessage alone, so the caller must fill it.
TSpryng::Outcome TSpryng::Run(const QByteArray &method, const QString &url, const QByteArray &contentType,
                              const QByteArray &body, Kind kind, QString &aLastMessage)
{
    Outcome outcome;
    CommHttpRequest request;
    request.method = method;
    request.url = url;
    request.contentType = contentType;
    request.body = body;
    request.headers.append("Authorization: Bearer " + FKeyApi.toUtf8());
    // A line break would end the Authorization line early and make the rest of the key a header of
    // its own, so such a key stops the request before it is executed.
    if (FKeyApi.contains(QLatin1Char('\n')) || FKeyApi.contains(QLatin1Char('\r'))) {
        aLastMessage = SpryngCreateFailed();
        return outcome;
    }
    outcome.reply = CommHttpExecute(FSettings, request);
    if (!outcome.reply.received) {
        // kind serves this choice alone: a send passes the transport error on, while the other
        // requests give a fixed text and drop the cause.
        aLastMessage = kind == Kind::Send ? QStringLiteral("SendSMS Error : ") + outcome.reply.error
                                          : SpryngCannotRun();
        return outcome;
    }
    // Any other status counts as failure, 201 and 204 included, with the reply's code, reason and
    // body as the message.
    if (outcome.reply.status != 200) {
        aLastMessage = SpryngStatusText(outcome.reply);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

bool TSpryng::SendSms(QString &aLastMessage, const QString &aFrom, const QString &aNum, const QString &aMessage,
                      const QString &aReference)
{
    // The message arrives escaped by the program; the other texts are
    // escaped here, so that each is escaped once.
    QStringList numbers;
    for (const QString &n : aNum.split(QLatin1Char(';')))
        numbers.append(QLatin1Char('"') + JsonEscaped(n) + QLatin1Char('"'));
    // One arg call with four texts fills the places in a single pass, so a message containing %2
    // stays as written; chained calls would replace it with the sender.
    const QString body = QStringLiteral("{\"body\":\"%1\",\"originator\":\"%2\",\"reference\":\"%3\","
                                        "\"recipients\":[%4],\"route\":\"1211\"}")
                             .arg(aMessage, JsonEscaped(aFrom), JsonEscaped(aReference), numbers.join(QLatin1Char(',')));
    const Outcome o = Run("POST", FSettings.spryngHost + QLatin1String("/v1/messages"), "application/json",
                          body.toUtf8(), Kind::Send, aLastMessage);
    if (!o.ok)
        return false;
    QString refusal;
    const SpryngJson reply = SpryngObject(o.reply.body, refusal);
    if (reply.is_discarded()) {
        aLastMessage = refusal.isEmpty() ? SpryngStatusText(o.reply) : refusal;
        return false;
    }
    aLastMessage = QString::fromStdString(reply.dump());
    return true;
}

bool TSpryng::CreateSousCompte(QString &aLastMessage, const QString &aUsername, const QString &aPassword,
                               const QString &aMail)
{
    QString body = QStringLiteral("{\"username\": \"%1\"").arg(JsonEscaped(aUsername));
    // Password and e-mail go in together or not at all: if either is blank, the request holds just
    // the user name.
    if (!aMail.trimmed().isEmpty() && !aPassword.trimmed().isEmpty())
        body += QStringLiteral(",\"password\": \"%1\",\"email\": \"%2\"").arg(JsonEscaped(aPassword), JsonEscaped(aMail));
    body += QLatin1Char('}');
    const Outcome o = Run("POST", FSettings.spryngHost + QLatin1String("/v1/subaccounts?with[]=token"),
                          "application/json", body.toUtf8(), Kind::Other, aLastMessage);
    if (!o.ok)
        return false;
    QString refusal;
    const SpryngJson reply = SpryngObject(o.reply.body, refusal);
    // A reply without a token is a failure even at status 200. The test must precede
    // reply["token"], since a const JSON object can't add a missing key.
    if (reply.is_discarded() || !reply.contains("token")) {
        aLastMessage = refusal.isEmpty() ? SpryngStatusText(o.reply) : refusal;
        return false;
    }
    // The token's JSON is reduced to its bare text by deleting pieces: {"bearer":"abc"} loses its
    // colon, quotes, braces and the word bearer, which leaves abc.
    QString token = QString::fromStdString(reply["token"].dump());
    token.remove(QStringLiteral("\"token\": {\""));
    for (const char *piece : {":", "\"", "}", "{", "bearer"})
        token.remove(QLatin1String(piece));
    // What is left around the token's words is no part of it.
    aLastMessage = token.trimmed();
    return true;
}

bool TSpryng::GetCallBack(QString &aLastMessage, const QString &aReference, const QDateTime &aDateTimeFrom)
{
    const QByteArray body = CommFormBody({{QStringLiteral("api_key"), FRelayKey},
                                          {QStringLiteral("access_key"), FSettings.relayAccessKey},
                                          {QStringLiteral("pass_key"), QString::number(GetTimeStamp())},
                                          {QStringLiteral("reference"), aReference},
                                          {QStringLiteral("date_time"), RelayDateText(aDateTimeFrom)}});
    const Outcome o = Run("POST", FSettings.relayHost + QLatin1String("/spryng/v001/getCallback"),
                          "application/x-www-form-urlencoded", body, Kind::Other, aLastMessage);
    if (!o.ok)
        return false;
    QString refusal;
    const SpryngJson reply = SpryngObject(o.reply.body, refusal);
    if (reply.is_discarded()) {
        aLastMessage = refusal.isEmpty() ? SpryngStatusText(o.reply) : refusal;
        return false;
    }
    aLastMessage = QString::fromStdString(reply.dump());
    return true;
}

// Shared by getStatus and getReason, which differ only in the path and the name of the id field.
// The result joins count and label: {"count":1,"0":{"libelle":"Remis"}} gives 1;Remis.
bool TSpryng::RelayPost(QString &aLastMessage, const char *path, const QString &idName, const QString &id)
{
    const QByteArray body = CommFormBody({{QStringLiteral("api_key"), FRelayKey},
                                          {QStringLiteral("access_key"), FSettings.relayAccessKey},
                                          {QStringLiteral("pass_key"), QString::number(GetTimeStamp())},
                                          {idName, id}});
    const Outcome o = Run("POST", FSettings.relayHost + QLatin1String(path), "application/x-www-form-urlencoded",
                          body, Kind::Other, aLastMessage);
    if (!o.ok)
        return false;
    QString refusal;
    const SpryngJson reply = SpryngObject(o.reply.body, refusal);
    if (reply.is_discarded() || !reply.contains("count")) {
        aLastMessage = refusal.isEmpty() ? SpryngStatusText(o.reply) : refusal;
        return false;
    }
    // Reports are the members "0", "1"... beside "count": never more than that.
    const qint64 count = CommJsonInteger(reply["count"], 0, qint64(reply.size()) - 1).value_or(0);
    // Each match overwrites label, so the last report with a libelle decides. With none, the
    // result ends in a bare semicolon.
    QString label;
    for (qint64 i = 0; i < count; ++i) {
        const auto member = reply.find(std::to_string(i));
        if (member != reply.end() && member->is_object() && member->contains("libelle"))
            label = SpryngStripQuotes(QString::fromStdString((*member)["libelle"].dump()));
    }
    aLastMessage = QString::number(count) + QLatin1Char(';') + label;
    return true;
}

bool TSpryng::getStatus(QString &aLastMessage, const QString &aID)
{
    return RelayPost(aLastMessage, "/spryng/v001/getStatus", QStringLiteral("id_status"), aID);
}

bool TSpryng::getReason(QString &aLastMessage, const QString &aID)
{
    return RelayPost(aLastMessage, "/spryng/v001/getReason", QStringLiteral("id_reason"), aID);
}

bool TSpryng::GetListSms(QString &aLastMessage, const QString &aStatus)
{
    // Encoding keeps an & or = in the status from being read as part of the query's structure.
    // limit=100 matches the upper bound used for total below.
    const QString url = FSettings.spryngHost + QLatin1String("/v1/messages?filters[status]=") +
                        QString::fromUtf8(QUrl::toPercentEncoding(aStatus)) +
                        QLatin1String("&with[]=recipients&limit=100");
    const Outcome o = Run("GET", url, {}, {}, Kind::Other, aLastMessage);
    if (!o.ok)
        return false;
    QString refusal;
    const SpryngJson reply = SpryngObject(o.reply.body, refusal);
    if (reply.is_discarded()) {
        aLastMessage = refusal.isEmpty() ? SpryngStatusText(o.reply) : refusal;
        return false;
    }
    int total = 0;
    if (const auto t = reply.find("total"); t != reply.end())
        total = int(CommJsonInteger(*t, 0, 100).value_or(0));
    QStringList ids;
    // Both bounds are needed, since total and the array's size come from the reply independently:
    // total 3 with two items stops after 2. A numeric id is written as digits, while a text id
    // keeps its JSON quotes.
    if (const auto data = reply.find("data"); data != reply.end() && data->is_array())
        for (int i = 0; i < total && i < int(data->size()); ++i)
            if ((*data)[size_t(i)].is_object() && (*data)[size_t(i)].contains("id"))
                ids.append(QString::fromStdString((*data)[size_t(i)]["id"].dump()));
    aLastMessage = ids.join(QLatin1Char(';'));
    return true;
}

bool TSpryng::GetInfosSms(QString &aLastMessage, const QString &aUID)
{
    const Outcome o = Run("GET",
                          FSettings.spryngHost + QLatin1String("/v1/messages/") +
                              QString::fromUtf8(QUrl::toPercentEncoding(aUID)) + QLatin1String("?with[]=recipients"),
                          {}, {}, Kind::Other, aLastMessage);
    // The reply goes out as text without a JSON check; on failure Run has already set the message.
    if (o.ok)
        aLastMessage = CommReplyText(o.reply);
    return o.ok;
}

bool TSpryng::GetListSousCompte(QString &aLastMessage, const QString &aIsActive)
{
    const Outcome o = Run("GET",
                          FSettings.spryngHost + QLatin1String("/v1/subaccounts?filters[is_active]=") +
                              QString::fromUtf8(QUrl::toPercentEncoding(aIsActive)),
                          {}, {}, Kind::Other, aLastMessage);
    if (o.ok)
        aLastMessage = CommReplyText(o.reply);
    return o.ok;
}

bool SpryngSendSms(const QString &subAccount, const QString &recipients, const QString &message,
                   const QString &apiToken, QString &reply)
{
    TSpryng spryng(apiToken);
    QString last;
    if (!spryng.SendSms(last, subAccount, recipients, message, subAccount)) {
        reply = last;
        return false;
    }
    const SpryngJson answer = CommJsonParse(last.toStdString());
    // A reply without an id leaves reply empty and still returns true. A text id loses its quotes
    // through get, and any other value is written as JSON.
    reply.clear();
    if (const auto id = answer.find("id"); id != answer.end())
        reply = id->is_string() ? QString::fromStdString(id->get<std::string>()) : QString::fromStdString(id->dump());
    return true;
}

bool SpryngCreateSubAccount(const QString &userName, QString &reply)
{
    const CommSettings settings = ReadCommSettings();
    // Checked first so that no request goes out with an empty key; reply then names the missing
    // setting.
    if (settings.spryngMasterToken.isEmpty()) {
        reply = QStringLiteral("Jeton principal Spryng absent des réglages de la bibliothèque (Spryng/JetonMaitre)");
        return false;
    }
    TSpryng spryng(settings.spryngMasterToken);
    return spryng.CreateSousCompte(reply, userName, QString(), QString());
}

// reply does double duty: GetCallBack leaves the JSON in it, the XML writer takes it as input, and
// on success that JSON is what the caller gets.
bool SpryngFetchReports(const QString &reference, const QString &relayKey, const QString &reportFile,
                        const QDateTime &from, QString &reply)
{
    reply.clear();
    TSpryng spryng(QString(), relayKey);
    if (!spryng.GetCallBack(reply, reference, from))
        return false;
    QString why;
    if (!WriteCallbackXmlFile(reply, reportFile, &why)) {
        reply = why;
        return false;
    }
    return true;
}
