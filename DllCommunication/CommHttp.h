#pragma once

#include "DllCommunication/CommSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP request of the SMS gateways, the relay and the meal service, over
// libcurl with the mail unit's TLS rules: certificates verified (the CA of
// "Tls/CaFile" or the system's), TLS 1.2 at least, plain HTTP only as the
// configured exception. The trace gets the method, the address without its
// query and the status; never a header, a form value or a body.
// A redirect is never followed: it comes back as the reply it is, which every
// caller takes for a failure, so no request leaves for another host or drops
// to plain HTTP. Each request is bounded by "Reseau/DelaiConnexion" and
// "Reseau/DelaiTotal" (CommSettings) and by kCommHttpMaxReply bytes of body.

// System: the system's proxy settings (http_proxy, https_proxy, no_proxy, as
// libcurl reads them); Direct: none, whatever those variables say.
enum class CommProxy { System, Direct };

struct CommHttpRequest
{
    QByteArray method = "POST";
    QString url;
    QList<QByteArray> headers;
    QByteArray contentType;
    QByteArray body;
    bool withBody = true;
    CommProxy proxy = CommProxy::System;
};

// The largest reply body kept: the gateways' and the meal service's answers
// are a few kilobytes; anything past this is refused, not read on.
constexpr qint64 kCommHttpMaxReply = qint64(64) * 1024 * 1024;

struct CommHttpReply
{
    // False: no reply came (refused plain HTTP, connection, TLS, time-out,
    // a body over kCommHttpMaxReply); error then says why.
    bool received = false;
    QString error;
    long status = 0;
    QByteArray reason;
    QByteArray contentType;
    QByteArray body;
};

CommHttpReply CommHttpExecute(const CommSettings &settings, const CommHttpRequest &request);

// Form fields in the given order, names and values percent-encoded as UTF-8.
QByteArray CommFormBody(const QList<QPair<QString, QString>> &fields);
// The reply body decoded with the charset its Content-Type declares (UTF-8
// when none or an unknown one).
QString CommReplyText(const CommHttpReply &reply);

// The library's clock: the time now, or the instant of QUIO_COMM_TEST_NOW
// (ISO 8601, tests only).
QDateTime CommNowUtc();
// The relay's and the meal service's daily pass key: seconds since the epoch
// of today's midnight in Europe/Brussels, whatever the machine's zone.
qint64 CommDailyPassKey();
