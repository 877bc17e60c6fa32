/*
 * Talks to the meal-reservation service and turns its JSON replies into plain text. Each public
 * request goes through Post, which adds the keys, sends the form and accepts only a 200 reply
 * whose "status" is true; the reservation lookups get there by way of Query, the changes by way of
 * Change. Tables are built by JsonArrayToText. FLastError is shared by all requests and written
 * only when Post fails, so a later success leaves the old text in place. CheckInternetTCP stands
 * apart and only tries a TCP connection.
 */
#include "DllCommunication/Unit_API_LMV.h"

#include "DllCommunication/CommHttp.h"
#include "DllCommunication/CommJsonLimits.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

namespace {
using LmvJson = nlohmann::ordered_json;

// Removes every leading and trailing quote, not just one pair: ""abc" becomes abc. The second loop
// stops at `begin`, so a text made only of quotes ends up empty.
void LmvStripQuotes(std::string &text)
{
    size_t begin = 0;
    while (begin < text.size() && text[begin] == '"')
        ++begin;
    size_t end = text.size();
    while (end > begin && text[end - 1] == '"')
        --end;
    text = text.substr(begin, end - begin);
}

// True when a TCP connection to host:port opens within timeoutMs.
bool LmvTcpOpens(const QString &probe, int timeoutMs)
{
    // "host:443" splits at the last colon; without a colon the whole text is the host and the port
    // is 80.
    const int colon = probe.lastIndexOf(QLatin1Char(':'));
    const QByteArray host = (colon < 0 ? probe : probe.left(colon)).toUtf8();
    const QByteArray port = colon < 0 ? QByteArray("80") : probe.mid(colon + 1).toUtf8();
    addrinfo hints{};
    // Both IPv4 and IPv6 addresses are wanted; the loop below tries them in turn until one
    // connects.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found)
        return false;
    bool opened = false;
    for (addrinfo *a = found; a && !opened; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and poll sets the waiting time instead of
        // the system's own, much longer limit.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            // The socket becomes ready on a refused connection as well as on an opened one, so
            // SO_ERROR has to tell which it was. On a timeout `rc` keeps connect's failure value.
            if (::poll(&p, 1, timeoutMs) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
            }
        }
        opened = rc == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return opened;
}
} // namespace

// Three cases matter to callers: `ok`; not `ok` but `json` an object, when the service answered
// and refused; and `json` null, when no usable reply came.
struct TLmvREST::Reply
{
    bool ok = false; // status 200 and "status" true
    LmvJson json;
};

// The settings are read once here; a later change to them reaches only objects created afterwards.
TLmvREST::TLmvREST(const QString &aAccessKey, const QString &aUrlApi)
    : FSettings(ReadCommSettings()), FAccessKey(aAccessKey), FUrlApi(aUrlApi)
{
}

qint64 TLmvREST::GetPassKey()
{
    return CommDailyPassKey();
}

QString TLmvREST::DateText(const QDate &d)
{
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

// Sends one form and sorts the outcome. Each failure sets FLastError and returns with `ok` false.
TLmvREST::Reply TLmvREST::Post(const QString &base, const char *resource,
                               const QList<QPair<QString, QString>> &fields)
{
    Reply out;
    // The pass key is worked out for each request, so an object kept past the change of day sends
    // the new one.
    QList<QPair<QString, QString>> all = {{QStringLiteral("api_key"), FSettings.mealApiKey},
                                          {QStringLiteral("pass_key"), QString::number(GetPassKey())},
                                          {QStringLiteral("access_key"), FAccessKey}};
    all.append(fields);
    CommHttpRequest request;
    // A slash is added only when `base` lacks one, so the setting may be written either way.
    request.url = base + (base.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                  QLatin1String(resource);
    request.contentType = "application/x-www-form-urlencoded";
    request.body = CommFormBody(all);
    const CommHttpReply reply = CommHttpExecute(FSettings, request);
    if (!reply.received) {
        FLastError = reply.error;
        return out;
    }
    if (reply.status != 200) {
        // A missing page, for instance, gives "404;Not Found".
        FLastError = QStringLiteral("%1;%2").arg(reply.status).arg(QString::fromUtf8(reply.reason));
        return out;
    }
    QString why;
    // A parse failure comes back as a discarded value, and `why` receives the parser's message
    // when there is one.
    out.json = CommJsonParse(std::string_view(reply.body.constData(), size_t(reply.body.size())), &why);
    if (out.json.is_discarded() || !out.json.is_object()) {
        FLastError = QStringLiteral("Réponse du service des repas illisible");
        if (out.json.is_discarded() && !why.isEmpty())
            FLastError += QStringLiteral(" : ") + why;
        // Back to null, so that callers testing is_object() do not take an unreadable reply for a
        // refusal.
        out.json = LmvJson();
        return out;
    }
    const auto status = out.json.find("status");
    // Only the JSON boolean true counts; 1 or "true" is a refusal. The type is tested first
    // because get<bool>() throws on another type.
    out.ok = status != out.json.end() && status->is_boolean() && status->get<bool>();
    if (!out.ok)
        FLastError = QStringLiteral("Demande refusée par le service des repas");
    return out;
}

// The common part of the four reservation lookups. A pupil number of zero or less is sent as an
// empty "id_eleve". Both outputs are cleared first, so no earlier result survives a failure.
bool TLmvREST::Query(const char *resource, int aeleveId, const QDate &aDate, QString &aListReservation,
                     QString &aCount)
{
    aListReservation.clear();
    aCount.clear();
    const Reply r = Post(FUrlApi, resource,
                         {{QStringLiteral("id_eleve"), aeleveId > 0 ? QString::number(aeleveId) : QString()},
                          {QStringLiteral("date_repas"), DateText(aDate)}});
    if (!r.ok) {
        // A refusal by the service gives the count "0", while a lost or unreadable reply leaves it
        // empty; the caller can tell the two apart although both return false.
        if (r.json.is_object())
            aCount = QStringLiteral("0");
        return false;
    }
    if (const auto count = r.json.find("count"); count != r.json.end()) {
        // The count may arrive as a number or a string: 3 and "3" both become 3.
        std::string text = count->dump();
        LmvStripQuotes(text);
        aCount = QString::fromStdString(text);
    }
    if (const auto message = r.json.find("message"); message != r.json.end()) {
        if (message->is_array()) {
            aListReservation = JsonArrayToText(*message);
        } else {
            std::string text = message->dump();
            LmvStripQuotes(text);
            aListReservation = JsonArrayToText(QString::fromStdString(text));
        }
    }
    // A reply with a true status succeeds even without a "count" or "message"; the matching output
    // is then empty.
    return true;
}

// This lookup and the next three differ only in the resource they name; the parameters and results
// are handled alike by Query.
bool TLmvREST::GetReservationEleve(int aeleveId, const QDate &aDate, QString &aListReservation, QString &aCount)
{
    return Query("getAllReservationRepasEleve", aeleveId, aDate, aListReservation, aCount);
}
bool TLmvREST::GetReservationEleveWithID(int aeleveId, const QDate &aDate, QString &aListReservation,
                                         QString &aCount)
{
    return Query("getAllReservationRepasEleveWithID", aeleveId, aDate, aListReservation, aCount);
}
bool TLmvREST::GetReservationDay(int aeleveId, const QDate &aDate, QString &aListReservation, QString &aCount)
{
    return Query("getDayAllReservationRepasEleve", aeleveId, aDate, aListReservation, aCount);
}
bool TLmvREST::GetReservationDayWithID(int aeleveId, const QDate &aDate, QString &aListReservation,
                                       QString &aCount)
{
    return Query("getDayAllReservationRepasEleveWithID", aeleveId, aDate, aListReservation, aCount);
}

// For requests where only acceptance matters: the reply's content is dropped, and the reason for a
// failure stays in FLastError.
bool TLmvREST::Change(const char *resource, const QList<QPair<QString, QString>> &fields)
{
    return Post(FUrlApi, resource, fields).ok;
}

bool TLmvREST::AddReservation(int aeleveId, int aTypeRepas, const QDate &aDate)
{
    return Change("postReservationRepasEleve", {{QStringLiteral("id_eleve"), QString::number(aeleveId)},
                                                {QStringLiteral("date_repas"), DateText(aDate)},
                                                {QStringLiteral("type_repas_id"), QString::number(aTypeRepas)}});
}

bool TLmvREST::DeleteReservation(int aeleveId, int aTypeRepas, const QDate &aDate)
{
    return Change("deleteReservationRepasEleve", {{QStringLiteral("id_eleve"), QString::number(aeleveId)},
                                                  {QStringLiteral("date_repas"), DateText(aDate)},
                                                  {QStringLiteral("type_repas_id"), QString::number(aTypeRepas)}});
}

// The balance is sent as the caller wrote it, with no check or change of its number format.
bool TLmvREST::PutSoldeRepas(int aUserId, int aType_Member, const QString &aSolde)
{
    return Change("putSoldeRepasEleve", {{QStringLiteral("id_user"), QString::number(aUserId)},
                                         {QStringLiteral("type_mbr"), QString::number(aType_Member)},
                                         {QStringLiteral("solde_mbr"), aSolde}});
}

// On a refusal the balance is "0", as the count is in Query; without a usable reply it stays
// empty.
bool TLmvREST::GetSoldeReservation(int aUserId, int aType_Member, QString &aSolde)
{
    aSolde.clear();
    const Reply r = Post(FUrlApi, "getSoldeRepasEleve", {{QStringLiteral("id_user"), QString::number(aUserId)},
                                                         {QStringLiteral("type_mbr"), QString::number(aType_Member)}});
    if (!r.ok) {
        if (r.json.is_object())
            aSolde = QStringLiteral("0");
        return false;
    }
    const auto message = r.json.find("message");
    // An accepted reply without a balance also returns false, but leaves FLastError untouched,
    // since Post had succeeded.
    if (message == r.json.end() || !message->is_object() || !message->contains("montant_solde"))
        return false;
    // This is the value's JSON text: the number 12.5 gives 12.5, while a string keeps its
    // enclosing quotes.
    aSolde = QString::fromStdString((*message)["montant_solde"].dump());
    return true;
}

// Goes to the photo host under "/V001" instead of FUrlApi, but with the same three keys and the
// same reply rules.
bool TLmvREST::GetCmdPhoto(const QString &aMatriculeId, QString &aListCommande)
{
    aListCommande.clear();
    const Reply r = Post(FSettings.photoHost + QLatin1String("/V001"), "getCmdPhoto",
                         {{QStringLiteral("id_matricule"), aMatriculeId}});
    if (!r.ok)
        return false;
    // A "message" that is not an array of objects gives an empty list, and the call still returns
    // true.
    if (const auto message = r.json.find("message"); message != r.json.end())
        aListCommande = JsonArrayToText(*message);
    return true;
}

// Allows 20 seconds for a connection and sends no data. FLastError is not set when it fails.
bool TLmvREST::CheckInternetTCP()
{
    return LmvTcpOpens(FSettings.internetProbe, 20000);
}

// The QString counterpart of LmvStripQuotes, with the same rule: whole runs of quotes go, inner
// ones stay.
QString RemoveQuotes(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && text[begin] == QLatin1Char('"'))
        ++begin;
    qsizetype end = text.size();
    while (end > begin && text[end - 1] == QLatin1Char('"'))
        --end;
    return text.mid(begin, end - begin);
}

// [{"id":1,"nom":"A"},{"id":2,"nom":"B"}] gives the lines id;nom then 1;A then 2;B. The ordered
// JSON type keeps the members as the service sent them; the plain one would sort the columns by
// name. Cells follow each object's own order and are not matched to the header by name, so the
// objects must share one layout.
QString JsonArrayToText(const nlohmann::ordered_json &array)
{
    if (!array.is_array() || array.empty() || !array.front().is_object())
        return QString();
    std::string out;
    out.reserve(array.size() * 64);
    bool first = true;
    for (auto it = array.front().begin(); it != array.front().end(); ++it) {
        std::string name = it.key();
        LmvStripQuotes(name);
        if (!first)
            out += ';';
        out += name;
        first = false;
    }
    out += "\r\n";
    std::string cell;
    for (const auto &element : array) {
        // One element that is not an object discards the whole table, so a caller does not get a
        // partial one.
        if (!element.is_object())
            return QString();
        first = true;
        for (const auto &member : element.items()) {
            if (!first)
                out += ';';
            first = false;
            // A value's JSON text, a string's without its enclosing quotes;
            // a value that cannot be written leaves its cell empty.
            try {
                cell = member.value().dump();
            } catch (const nlohmann::json::exception &) {
                cell.clear();
            }
            LmvStripQuotes(cell);
            out += cell;
        }
        out += "\r\n";
    }
    return QString::fromStdString(out);
}

QString JsonArrayToText(const QString &jsonText)
{
    // The text comes from the service too: the same depth limit.
    const LmvJson array = CommJsonParse(jsonText.toStdString());
    // Unreadable text gives the same empty result as an empty array.
    if (array.is_discarded())
        return QString();
    return JsonArrayToText(array);
}
