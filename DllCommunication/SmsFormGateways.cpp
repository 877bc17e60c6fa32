/*
 * Sends an SMS by posting a web form to one of two gateways. Each public function reads the
 * settings afresh, lists its gateway's fields and hands them to SmsFormPost, which encodes, sends
 * and turns the reply into an outcome. Nothing is kept between calls, so a changed setting applies
 * from the next message on.
 */
#include "DllCommunication/SmsFormGateways.h"

#include "DllCommunication/CommHttp.h"

namespace {
// `host` and `path` are joined as they are, so `path` brings the leading slash. The fields travel
// in the request body, not in the URL.
SmsFormOutcome SmsFormPost(const CommSettings &settings, const QString &host, const char *path,
                           const QList<QPair<QString, QString>> &fields, CommProxy proxy)
{
    CommHttpRequest request;
    request.proxy = proxy;
    request.url = host + QLatin1String(path);
    request.contentType = "application/x-www-form-urlencoded";
    request.body = CommFormBody(fields);
    const CommHttpReply reply = CommHttpExecute(settings, request);
    SmsFormOutcome outcome;
    // The status keeps its initial 1 here; only the text is filled in.
    if (!reply.received) {
        outcome.text = QStringLiteral("Envoi du SMS impossible : %1").arg(reply.error);
        return outcome;
    }
    // An HTTP error page also ends up here with 0, so a caller must read the text before taking
    // the message as sent.
    outcome.status = 0;
    outcome.text = CommReplyText(reply);
    return outcome;
}
} // namespace

SmsFormOutcome EnvoiSmsOVHForm(const QString &account, const QString &login, const QString &password,
                               const QString &sender, const QString &recipients, const QString &message,
                               CommProxy proxy)
{
    const CommSettings settings = ReadCommSettings();
    return SmsFormPost(settings, settings.ovhHost, "/cgi-bin/sms/http2sms.cgi",
                       {{QStringLiteral("account"), account},
                        {QStringLiteral("login"), login},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("noStop"), QStringLiteral("1")},
                        {QStringLiteral("from"), sender},
                        {QStringLiteral("to"), recipients},
                        {QStringLiteral("message"), message}},
                       proxy);
}

// Takes no proxy argument, unlike the OVH form: the direct route is fixed in the call below.
SmsFormOutcome EnvoiSMSExtraProForm(const QString &login, const QString &password, const QString &recipients,
                                    const QString &signature, const QString &message)
{
    const CommSettings settings = ReadCommSettings();
    return SmsFormPost(settings, settings.extraProHost, "/HttpSend/HttpSend.php",
                       {{QStringLiteral("Login"), login},
                        {QStringLiteral("Psw"), password},
                        {QStringLiteral("DestNum"), recipients},
                        {QStringLiteral("Signature"), signature},
                        {QStringLiteral("Message"), message}},
                       CommProxy::Direct);
}
